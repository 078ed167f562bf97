/*
 * Opens SQL Server connections through Qt's QODBC driver. open parses the server setting into
 * host, instance and port, and asks the SQL Server Browser for the port of a named instance. It
 * then picks the ODBC driver and opens a DSN-less connection string whose values are brace-quoted.
 * The driver name and TDS version are process-wide settings shared by every backend object. A
 * failed open throws SqlError whose text starts with failureLead and ends with the driver's own
 * message.
 */
#include "platform/sql/OdbcBackend.h"

#include "platform/sql/QtSqlSession.h"
#include "platform/sql/SqlBrowser.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h
#include <sql.h>
#include <sqlext.h>
#endif

namespace platform {

namespace {
// Holds what setDriverName stored; a function-local static, so it is created on first use.
QString& configuredDriver()
{
    static QString name;
    return name;
}

QString& configuredTdsVersion()
{
    static QString version;
    return version;
}

// Matches either the driver's registered name or a library name containing "tdsodbc", ignoring
// case.
bool isFreeTds(const QString& driver)
{
    return driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive) ||
           driver.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
}

// Microsoft's ODBC Driver 18 and later encrypt by default and check the server's certificate,
// which a freshly set-up SQL Server Express signs itself.
bool encryptsByDefault(const QString& driver)
{
    // "ODBC Driver 18 for SQL Server" gives 18 and true, and "ODBC Driver 13.1 ..." gives 13 and
    // false. A name not starting with "ODBC Driver", such as "SQL Server", gives false.
    static const QRegularExpression re(QStringLiteral("^ODBC Driver (\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(driver);
    return m.hasMatch() && m.captured(1).toInt() >= 18;
}
} // namespace

QString OdbcBackend::preferredDriver(const QStringList& installed)
{
    // The newest of Microsoft's drivers first, down to the one every Windows carries; FreeTDS
    // where the driver manager has it (Wine, a FreeTDS set-up on Windows).
    static const QStringList order = {
        QStringLiteral("ODBC Driver 18 for SQL Server"),
        QStringLiteral("ODBC Driver 17 for SQL Server"),
        QStringLiteral("ODBC Driver 13.1 for SQL Server"),
        QStringLiteral("ODBC Driver 13 for SQL Server"),
        QStringLiteral("ODBC Driver 11 for SQL Server"),
        QStringLiteral("SQL Server Native Client 11.0"),
        QStringLiteral("SQL Server Native Client 10.0"),
        QStringLiteral("SQL Native Client"),
        QStringLiteral("SQL Server"),
        QStringLiteral("FreeTDS"),
    };
    // The first name in the list that is installed wins, compared without case. With "SQL Server"
    // and "ODBC Driver 17 for SQL Server" installed, the result is driver 17.
    for (const QString& name : order)
        if (installed.contains(name, Qt::CaseInsensitive))
            return name;
    return QStringLiteral("SQL Server");
}

QStringList OdbcBackend::installedDrivers()
{
    QStringList names;
#ifdef Q_OS_WIN
    SQLHENV env = SQL_NULL_HENV;
    // Without an environment handle the list is empty.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The ODBC 3 behaviour is declared on the environment before any driver is listed with it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLWCHAR description[512];
    SQLWCHAR attributes[2048];
    SQLSMALLINT descriptionLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call asks for the first driver and later calls ask for the next one, until the
    // driver manager reports no more.
    while (SQL_SUCCEEDED(SQLDriversW(
        env, direction, description, SQLSMALLINT(std::size(description)), &descriptionLength,
        attributes, SQLSMALLINT(std::size(attributes)), &attributesLength))) {
        names << QString::fromWCharArray(reinterpret_cast<const wchar_t*>(description));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
#endif
    return names;
}

QString OdbcBackend::driverName()
{
    // The environment variable overrides anything set through setDriverName.
    const QString env = qEnvironmentVariable("MERKANT_ODBC_DRIVER");
    if (!env.isEmpty())
        return env;
    if (!configuredDriver().isEmpty())
        return configuredDriver();
#ifdef Q_OS_WIN
    // Enumerated once per process; drivers installed later are not seen until the program
    // restarts.
    static const QString chosen = preferredDriver(installedDrivers());
    return chosen;
#else
    return QStringLiteral("FreeTDS");
#endif
}

void OdbcBackend::setDriverName(const QString& name)
{
    configuredDriver() = name;
}

QString OdbcBackend::tdsVersion()
{
    // An empty setting falls back to "7.2".
    return configuredTdsVersion().isEmpty() ? QStringLiteral("7.2") : configuredTdsVersion();
}

void OdbcBackend::setTdsVersion(const QString& version)
{
    configuredTdsVersion() = version.trimmed();
}

// The port is cut off at the comma before the instance is cut off at the backslash.
// "tcp:db1\\SALES,1500" gives host db1, instance SALES and port 1500. A port that is not a number
// reads as 0, meaning not given. An empty host, "." or "(local)" becomes localhost.
OdbcBackend::Target OdbcBackend::parseServer(const QString& server)
{
    Target t;
    QString s = server.trimmed();
    if (s.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        s = s.mid(4);
    const int comma = s.indexOf(u',');
    if (comma >= 0) {
        t.port = static_cast<quint16>(s.mid(comma + 1).trimmed().toUInt());
        s = s.left(comma);
    }
    const int slash = s.indexOf(u'\\');
    if (slash >= 0) {
        t.instance = s.mid(slash + 1).trimmed();
        s = s.left(slash);
    }
    t.host = s.trimmed();
    if (t.host.isEmpty() || t.host == QLatin1String(".") ||
        t.host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        t.host = QStringLiteral("localhost");
    return t;
}

QString OdbcBackend::braced(const QString& value)
{
    QString v = value;
    // "a}b" becomes "{a}}b}".
    v.replace(u'}', QLatin1String("}}"));
    return u'{' + v + u'}';
}

QString OdbcBackend::connectionString(const QString& driver, const QString& host, quint16 port,
                                      const ConnectionSettings& settings)
{
    QStringList parts;
    parts << QStringLiteral("DRIVER=") + braced(driver);
    // FreeTDS takes host and port as separate keys, with the TDS version pinned and the client
    // character set fixed to UTF-8.
    if (isFreeTds(driver)) {
        parts << QStringLiteral("SERVER=") + braced(host);
        // A port of 0 becomes the default 1433.
        parts << QStringLiteral("PORT=") + QString::number(port ? port : 1433);
        parts << QStringLiteral("TDS_Version=") + tdsVersion();
        parts << QStringLiteral("ClientCharset=UTF-8");
    } else {
        // Microsoft's drivers take the port inside SERVER after a comma, for example "{db1,1500}";
        // with port 0 only the host is sent.
        parts << QStringLiteral("SERVER=") +
                     braced(port ? host + u',' + QString::number(port) : host);
        // TrustServerCertificate lets the encrypted login accept a self-signed server certificate.
        if (encryptsByDefault(driver))
            parts << QStringLiteral("Encrypt=Yes") << QStringLiteral("TrustServerCertificate=Yes");
    }
    if (!settings.database.isEmpty())
        parts << QStringLiteral("DATABASE=") + braced(settings.database);
    // Windows authentication sends neither UID nor PWD.
    if (settings.authentication == Authentication::Windows) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        parts << QStringLiteral("UID=") + braced(settings.username);
        parts << QStringLiteral("PWD=") + braced(settings.password);
    }
    // Every value ends with ";": FreeTDS keeps the closing brace of a braced value that ends the
    // string as part of the value (a password "{x}" would arrive as "x}").
    return parts.join(u';') + u';';
}

// Adds the instance name, or the default-instance wording, and the port only when it is nonzero,
// then ends with a full stop.
QString OdbcBackend::failureLead(const Target& target, quint16 port)
{
    QString text = QStringLiteral("Nem sikerült kapcsolódni a(z) %1 kiszolgáló ").arg(target.host);
    text += target.instance.isEmpty() ? QStringLiteral("alapértelmezett példányához")
                                      : QStringLiteral("%1 példányához").arg(target.instance);
    if (port)
        text += QStringLiteral(" (port: %1)").arg(port);
    return text + u'.';
}

std::unique_ptr<SqlSession> OdbcBackend::open(const ConnectionSettings& settings)
{
    // Started before the port lookup, so that the login time-out gets only what the lookup left.
    QElapsedTimer clock;
    clock.start();
    const Target target = parseServer(settings.server);
    quint16 port = target.port;
    // Only a named instance without an explicit port is looked up; the time-out is converted from
    // seconds to milliseconds.
    if (port == 0 && !target.instance.isEmpty())
        port = SqlBrowser::lookupTcpPort(target.host, target.instance,
                                         settings.connectTimeout * 1000, browserPort_);
    const QString driver = driverName();
    // FreeTDS gets 1433 when no port is known, while Microsoft's drivers are left with the host
    // alone.
    if (port == 0 && isFreeTds(driver))
        port = 1433;

    // Each connection has its own name, so several sessions can live in Qt's connection registry
    // at once.
    const QString name = QtSqlSession::newConnectionName(QStringLiteral("merkant-odbc-"));
    // Created before addDatabase, so that on any throw below, the session's destructor removes the
    // connection name again.
    auto session = std::make_unique<QtSqlSession>(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    if (!db.isValid())
        throw SqlError(QStringLiteral("Az ODBC adatbázis-meghajtó (QODBC) nem érhető el."));
    db.setDatabaseName(connectionString(driver, target.host, port, settings));
    QStringList options{QStringLiteral("SQL_ATTR_ODBC_VERSION=SQL_OV_ODBC3")};
    if (settings.connectTimeout > 0) {
        // The port lookup and the login share one time-out.
        const int left = std::max<qint64>(1, settings.connectTimeout - clock.elapsed() / 1000);
        options << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(left);
        // The connection time-out gets the full setting, not the remainder.
        options << QStringLiteral("SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(settings.connectTimeout);
    }
    db.setConnectOptions(options.join(u';'));
    if (!db.open())
        throw SqlError(failureLead(target, port) + QStringLiteral(" A meghajtó üzenete: ") +
                       QtSqlSession::errorText(db.lastError()));
    return session;
}

} // namespace platform
