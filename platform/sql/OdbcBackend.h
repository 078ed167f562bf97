#pragma once

#include "platform/sql/SqlBackend.h"

namespace platform {

// The production backend: Qt's QODBC driver on the ODBC driver manager, with the SQL Server ODBC
// driver named by a setting. Connections are DSN-less; a named instance is resolved to its TCP
// port through the SQL Server Browser first, within the connection time-out.
class OdbcBackend : public SqlBackend {
public:
    std::unique_ptr<SqlSession> open(const ConnectionSettings& settings) override;

    // The ODBC driver: the environment variable MERKANT_ODBC_DRIVER, or the value set here, or
    // "FreeTDS" (Linux) / on Windows the preferred one of the installed drivers.
    static QString driverName();
    static void setDriverName(const QString& name); // empty: back to the default
    // The SQL Server driver to use among the installed ones: the newest of Microsoft's, down to
    // "SQL Server" (every Windows has it; also the answer when none is known), then FreeTDS.
    static QString preferredDriver(const QStringList& installed);
    // The drivers the ODBC driver manager knows (Windows; empty elsewhere).
    static QStringList installedDrivers();

    // The TDS protocol version FreeTDS speaks, fixed so that the driver never falls back to an
    // older protocol (which would wait without end on a silent server and send the password in
    // clear): the value set here, or "7.2", which SQL Server 2005 and every later version speak.
    static QString tdsVersion();
    static void setTdsVersion(const QString& version); // empty: back to the default

    // UDP port of the SQL Server Browser (tests point it elsewhere).
    void setBrowserPort(quint16 port) { browserPort_ = port; }

    // Where a server setting points: "host", "host\\instance" or "host,port".
    struct Target {
        QString host;
        QString instance;
        quint16 port = 0; // 0: not given
    };
    static Target parseServer(const QString& server);
    // The DSN-less connection string for a host and port; values are quoted with braces.
    static QString connectionString(const QString& driver, const QString& host, quint16 port,
                                    const ConnectionSettings& settings);
    // The Hungarian sentence a failed connection's message begins with: the server, the
    // instance (or the default one) and the port when it is known (0: unknown).
    static QString failureLead(const Target& target, quint16 port);
    // {value} with "}" doubled.
    static QString braced(const QString& value);

private:
    quint16 browserPort_ = 1434;
};

} // namespace platform
