#pragma once

#include "platform/sql/SqlBackend.h"

#include <QHash>
#include <QSqlDatabase>

namespace platform {

// A session over one Qt Sql database connection (QODBC or QSQLITE). Every session owns a
// connection name of its own, removed when the session ends.
class QtSqlSession : public SqlSession {
public:
    // Takes an opened database; the connection name is removed on destruction.
    explicit QtSqlSession(const QString& connectionName);
    ~QtSqlSession() override;

    SqlResultSet execute(const QString& sql, const SqlParamList& params, bool wantRows) override;
    // SQLite: the INSERT with RETURNING *; ODBC: as every SQL Server session.
    SqlResultSet insertRow(const QString& insert, const RowSelect& reselect,
                           const SqlParamList& params) override;
    QStringList primaryKey(const QString& table) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;

    QSqlDatabase database() const;
    // A fresh, unique connection name with the prefix.
    static QString newConnectionName(const QString& prefix);
    // The server's text of a Qt Sql error (the driver's text when the server gave none).
    static QString errorText(const QSqlError& error);

private:
    // Declared type of a table's column (SQLite), cached per table.
    QString declaredType(const QString& table, const QString& column);

    QString name_;
    QHash<QString, QHash<QString, QString>> declaredTypes_;
};

} // namespace platform
