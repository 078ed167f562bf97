#pragma once

#include "platform/sql/MsQuery.h"

#include <functional>

namespace platform {

// A server table read whole (in the order of its order fields) and edited row by row; every
// append, edit and delete is written back with a parameterised INSERT, UPDATE or DELETE.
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
    // Fields that identify a row in UPDATE and DELETE; when empty, the table's primary key, or
    // every column when the table has none.
    QStringList keyFields() const { return keyFields_; }
    void setKeyFields(const QStringList& fields) { keyFields_ = fields; }

    // The statement open() runs.
    QString selectText() const;

    // Events.
    std::function<void(DataSet&)> afterOpen;
    std::function<void(DataSet&)> afterInsert;
    std::function<void(DataSet&, bool inserting)> beforePost;

    void open(); // reads the rows, then runs afterOpen

    void append() override;
    void insert() override;
    void edit() override;
    void post() override;
    void cancel() override;
    void deleteRecord() override;

private:
    void startInsert(int at);
    QStringList rowKey();
    QString whereClause(const QVariantList& original,
                        std::vector<std::pair<QString, QVariant>>& params);

    QString tableName_;
    QString orderFields_;
    QStringList keyFields_;
    QStringList primaryKey_;
    bool primaryKeyKnown_ = false;
};

} // namespace platform
