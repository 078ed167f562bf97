/*
 * Builds the database module: it points the ODBC backend at the configured driver and protocol
 * version, creates seven named connections, two trace commands, two scratch queries and two hooked
 * tables, then closes the few connections that are open. Three connections get the design login
 * from the settings file; the rest keep only a database name. The table hooks stamp defaults and
 * audit fields into the rows being inserted or posted.
 */
#include "runtime/uGlobalDB.h"

#include "platform/sql/OdbcBackend.h"
#include "runtime/Connect.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/Settings.h"

TfGlobalDB* fGlobalDB = nullptr;

// Server and password default to empty, the user to "sa", when the settings file lacks the keys.
TfGlobalDB::DesignLogin TfGlobalDB::designLogin()
{
    const QString section = QStringLiteral("GlobalDB");
    return {FamilySetting(section, QStringLiteral("DesignServer"), QString()),
            FamilySetting(section, QStringLiteral("DesignUser"), QStringLiteral("sa")),
            FamilySetting(section, QStringLiteral("DesignPassword"), QString())};
}

TfGlobalDB::TfGlobalDB(QObject* parent) : QObject(parent)
{
    setObjectName("fGlobalDB");
    // Installed before any connection exists.
    InstallSqlDialogs();
    // The SQL Server ODBC driver of this workstation and FreeTDS's protocol version, when
    // settings.ini names them.
    platform::OdbcBackend::setDriverName(
        FamilySetting(QStringLiteral("Sql"), QStringLiteral("OdbcDriver"), QString()));
    platform::OdbcBackend::setTdsVersion(
        FamilySetting(QStringLiteral("Sql"), QStringLiteral("TdsVersion"), QString()));
    // Read once and shared by every connection that uses the design login.
    const DesignLogin login = designLogin();
    // Connections made with designLogin false keep the MsConnection defaults for server, login and
    // authentication.
    auto make = [this, &login](const char* name, const char* database, bool designLogin) {
        auto* c = new platform::MsConnection(this);
        c->setObjectName(name);
        c->setDatabase(QString::fromLatin1(database));
        if (designLogin) {
            c->setServer(login.server);
            c->setAuthentication(platform::Authentication::Server);
            c->setUsername(login.username);
            c->setPassword(login.password);
        }
        return c;
    };
    mscMerkant = make("mscMerkant", "merkant", true);
    mscMaster = make("mscMaster", "merkant", true);
    mscImport = make("mscImport", "master", false);
    mscExport = make("mscExport", "master", false);
    mscHonnan = make("mscHonnan", "master", false);
    mscHova = make("mscHova", "master", false);
    mscBackUp = make("mscBackUp", "merkant", true);

    // Both commands run on mscMerkant with a time-out of 0.
    auto command = [this](const char* name, const char* text) {
        auto* c = new platform::MsCommand(this);
        c->setObjectName(name);
        c->setConnection(mscMerkant);
        c->setCommandText(QString::fromLatin1(text));
        c->setCommandTimeout(0);
        return c;
    };
    MSSQLLogOn = command("MSSQLLogOn", "DBCC TRACEON (1222, -1)");
    MSSQLLogOff = command("MSSQLLogOff", "DBCC TRACEOFF (1222, -1)");

    msqTempHonnan = new platform::MsQuery(this);
    msqTempHonnan->setObjectName("msqTempHonnan");
    msqTempHonnan->setConnection(mscHonnan);
    msqTempHova = new platform::MsQuery(this);
    msqTempHova->setObjectName("msqTempHova");
    msqTempHova->setConnection(mscHova);

    mstUgyfel = new platform::MsTable(this);
    mstUgyfel->setObjectName("mstUgyfel");
    mstUgyfel->setConnection(mscMerkant);
    mstUgyfel->setTableName(QStringLiteral("dbo.UGYFEL"));
    // Hooks are lambdas capturing this; they live as long as the tables, which this module owns.
    mstUgyfel->afterInsert = [this](platform::DataSet& ds) { mstUgyfelAfterInsert(ds); };
    mstUgyfel->beforePost = [this](platform::DataSet& ds, bool inserting) {
        mstUgyfelBeforePost(ds, inserting);
    };

    mstCIKKTORZS = new platform::MsTable(this);
    mstCIKKTORZS->setObjectName("mstCIKKTORZS");
    mstCIKKTORZS->setConnection(mscMerkant);
    mstCIKKTORZS->setTableName(QStringLiteral("dbo.CIKKTORZS"));
    mstCIKKTORZS->beforePost = [this](platform::DataSet& ds, bool inserting) {
        mstCIKKTORZSBeforePost(ds, inserting);
    };

    // Runs after every connection has been created, since it reads three of them.
    FormCreate();
}

void TfGlobalDB::FormCreate()
{
    // Only these three are checked; mscMaster, mscHonnan, mscHova and mscBackUp are left as they
    // are.
    for (platform::MsConnection* c : {mscMerkant, mscImport, mscExport})
        if (c->connected())
            c->close();
}

void TfGlobalDB::mstUgyfelAfterInsert(platform::DataSet& ds)
{
    // Defaults for a newly inserted customer row: country, the program-wide default category and
    // UF_TOROLT "F".
    ds.fieldByName(QStringLiteral("ORSZAG")).setAsString(QStringLiteral("Magyarország"));
    ds.fieldByName(QStringLiteral("KATEGORIA")).setAsString(DefaultCustomerCategory);
    ds.fieldByName(QStringLiteral("UF_TOROLT")).setAsString(QStringLiteral("F"));
}

void TfGlobalDB::mstUgyfelBeforePost(platform::DataSet& ds, bool inserting)
{
    const QDateTime now = services().clock->now();
    if (inserting) {
        ds.fieldByName(QStringLiteral("uf_rogzito")).setAsString(AuditUserName);
        ds.fieldByName(QStringLiteral("uf_rogzdatum")).setAsDateTime(now);
    } else {
        ds.fieldByName(QStringLiteral("uf_modosito")).setAsString(AuditUserName);
        ds.fieldByName(QStringLiteral("uf_moddatum")).setAsDateTime(now);
    }
}

void TfGlobalDB::mstCIKKTORZSBeforePost(platform::DataSet&, bool)
{
    // Articles are saved unchanged.
}
