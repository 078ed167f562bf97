#pragma once

#include "platform/sql/MsQuery.h"

#include <functional>

namespace platform {

// A server table read whole (in the order of its order fields) and edited row by row: an
// editable query of "SELECT * FROM" the table, written back with parameterised INSERT, UPDATE
// and DELETE statements.
class MsTable : public MsQuery {
    Q_OBJECT
public:
    explicit MsTable(QObject* parent = nullptr);
    ~MsTable() override;

    QString tableName() const { return tableName_; }
    void setTableName(const QString& name);
    // Comma- or semicolon-separated field names the rows are ordered by.
    QString orderFields() const { return orderFields_; }
    void setOrderFields(const QString& fields);

    // The statement open() runs.
    QString selectText() const;

    std::function<void(DataSet&)> afterOpen;

    void open(); // reads the rows, then runs afterOpen

private:
    QString tableName_;
    QString orderFields_;
};

} // namespace platform
