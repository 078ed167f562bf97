#pragma once

#include "platform/memtable/Field.h"
#include "platform/sql/MsConnection.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// Everything a backend needs to open a session.
struct ConnectionSettings {
    QString server;
    QString database;
    Authentication authentication = Authentication::Server;
    QString username;
    QString password;
    int connectTimeout = 15; // seconds
};

// Parameter values by name (without the colon), in order of first appearance in the text.
using SqlParamList = std::vector<std::pair<QString, QVariant>>;

// What one statement returned: the columns and rows of its (first) result set, if any.
struct SqlResultSet {
    bool hasRows = false; // the statement produced a result set (possibly empty)
    std::vector<FieldDef> columns;
    std::vector<QVariantList> rows; // NULL is an invalid QVariant
    int rowsAffected = -1;
};

// One open connection of a backend.
class SqlSession {
public:
    virtual ~SqlSession() = default;
    // Sends the statement text as it stands, with :name parameters bound by name. When wantRows
    // is true the first result set is read; every further result and message is read to its end
    // so that the statement completes. Raises SqlError with the server's text.
    virtual SqlResultSet execute(const QString& sql, const SqlParamList& params, bool wantRows) = 0;
    // A SELECT of one row, given the expression of the identity value an INSERT assigned.
    using RowSelect = std::function<QString(const QString& identity)>;
    // Runs an INSERT and returns the row it stored as the server has it (identity, defaults and
    // computed columns included); no rows when it cannot be found again. reselect (may be empty)
    // selects that row. SQL Server: one batch, the SELECT with SCOPE_IDENTITY(), so that the
    // identity is the one of this INSERT whatever other sessions or triggers insert meanwhile.
    virtual SqlResultSet insertRow(const QString& insert, const RowSelect& reselect,
                                   const SqlParamList& params);
    // Primary key columns of a table, empty when unknown.
    virtual QStringList primaryKey(const QString& table) { return {}; }
    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

// The SQL a backend's server understands: SQL Server's T-SQL, or SQLite's dialect (an embedded
// database file). Statements that have no portable form are chosen by it.
enum class SqlDialect { SqlServer, Sqlite };

// Opens sessions; one per kind of server access (ODBC, SQLite, scripted).
class SqlBackend {
public:
    virtual ~SqlBackend() = default;
    // Raises SqlError with the server's or driver's text when the open fails.
    virtual std::unique_ptr<SqlSession> open(const ConnectionSettings& settings) = 0;
    virtual SqlDialect dialect() const { return SqlDialect::SqlServer; }

    // The process-wide default used by connections without a backend of their own.
    // Until one is set, it is the ODBC backend.
    static std::shared_ptr<SqlBackend> defaultBackend();
    static void setDefaultBackend(std::shared_ptr<SqlBackend> backend); // nullptr: ODBC again
};

} // namespace platform
