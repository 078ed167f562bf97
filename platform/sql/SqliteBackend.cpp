/*
 * Opens each session as a new QSQLITE connection to one file, which is also attached as dbo. For
 * ":memory:" the file sits in a temporary directory the backend owns.
 */
#include "platform/sql/SqliteBackend.h"

#include "platform/sql/QtSqlSession.h"

#include <QSqlError>
#include <QSqlQuery>

namespace platform {

SqliteBackend::SqliteBackend(const QString& path)
{
    if (path == QLatin1String(":memory:")) {
        temp_ = std::make_unique<QTemporaryDir>();
        path_ = temp_->filePath(QStringLiteral("memory.sqlite"));
    } else {
        path_ = path;
    }
}

SqliteBackend::~SqliteBackend() = default;

std::unique_ptr<SqlSession> SqliteBackend::open(const ConnectionSettings&)
{
    const QString name = QtSqlSession::newConnectionName(QStringLiteral("merkant-sqlite-"));
    auto session = std::make_unique<QtSqlSession>(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path_);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw SqlError(QtSqlSession::errorText(db.lastError()));
    QSqlQuery q(db);
    QString quoted = path_;
    // Single quotes in the path are doubled so that it fits inside the ATTACH literal.
    quoted.replace(u'\'', QLatin1String("''"));
    if (!q.exec(QStringLiteral("ATTACH DATABASE '%1' AS dbo").arg(quoted)))
        throw SqlError(QtSqlSession::errorText(q.lastError()));
    if (!durable_) {
        // The main schema and dbo each keep their own setting, so both are turned off.
        q.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        q.exec(QStringLiteral("PRAGMA dbo.synchronous = OFF"));
    }
    return session;
}

} // namespace platform
