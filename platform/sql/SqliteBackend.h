#pragma once

#include "platform/sql/SqlBackend.h"

#include <QTemporaryDir>
#include <memory>

namespace platform {

// SQLite through QSQLITE, for tests and for a program's embedded database: one database file (or
// a private temporary one standing in for memory) that every session opens, with the same file
// attached a second time as "dbo" so that "dbo.PARAMS" and "PARAMS" name the same table. The
// database setting of a connection is not used: every connection reaches the same data.
class SqliteBackend : public SqlBackend {
public:
    // path: a database file, or ":memory:" for a private database that lives as long as the
    // backend.
    explicit SqliteBackend(const QString& path = QStringLiteral(":memory:"));
    ~SqliteBackend() override;

    std::unique_ptr<SqlSession> open(const ConnectionSettings& settings) override;
    SqlDialect dialect() const override { return SqlDialect::Sqlite; }

    QString path() const { return path_; }

    // Durable: a committed change is on the disk before the statement returns (a program's data).
    // Off by default: tests do without the waits for the disk.
    void setDurable(bool on) { durable_ = on; }

private:
    std::unique_ptr<QTemporaryDir> temp_;
    QString path_;
    bool durable_ = false;
};

} // namespace platform
