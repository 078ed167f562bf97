/*
 * Tests the TfGlobalDB database module against a SQLite fixture. Insert and edit on the customer
 * table fill defaults and audit stamps, the article table saves rows as given, and debug
 * statements show through the dialogs seam. Setup tests check the designed connections, commands
 * and tables, the driver and design login read from settings.ini beside the program, and
 * TfDataModule. SetUp seeds one customer before the module is built and its main connection
 * opened. TearDown destroys the module before the globals and services are reset.
 */
#include "platform/os/TestSeams.h"
#include "platform/sql/OdbcBackend.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/uDataModule.h"
#include "runtime/uGlobalDB.h"
#include "support/FileBytes.h"
#include "support/SqlFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class DatabaseModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        setServices({&waiter, &keys, &dialogs, &clock});
        ResetGlobals();
        // Customer 1 has creation values only; the edit test checks that those survive, and the
        // delete test checks that it remains.
        db.exec("INSERT INTO UGYFEL (UF_ID, NEV, ORSZAG, KATEGORIA, UF_TOROLT, uf_rogzito, "
                "uf_rogzdatum) VALUES (1, 'Régi Kft.', 'Ausztria', 'B', 'F', 'anna', "
                "'2020-01-02T03:04:05.000')");
        module = std::make_unique<TfGlobalDB>();
        module->mscMerkant->open();
    }
    void TearDown() override
    {
        module.reset();
        ResetGlobals();
        setServices({});
    }
    // The column order fixes the indexes the tests use, from 0 for ORSZAG to 7 for NEV. A missing
    // row gives an empty list, which the delete test relies on.
    QVariantList customer(int id)
    {
        const auto rows = db.rows("SELECT ORSZAG, KATEGORIA, UF_TOROLT, uf_rogzito, uf_rogzdatum, "
                                  "uf_modosito, uf_moddatum, NEV FROM UGYFEL WHERE UF_ID = :id",
                                  {{"id", id}});
        return rows.empty() ? QVariantList() : rows[0];
    }
    // The backend may return a stamp as a date-time or as ISO text with milliseconds, so both are
    // turned into QDateTime before comparing.
    static QDateTime stamp(const QVariant& v)
    {
        return v.metaType().id() == QMetaType::QDateTime
                   ? v.toDateTime()
                   : QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    }

    FakeWaiter waiter;
    FakeKeys keys;
    FakeDialogs dialogs;
    FakeClock clock;
    SqliteFixture db;
    std::unique_ptr<TfGlobalDB> module;
};

} // namespace

// A new row gets the default country, the category from DefaultCustomerCategory, the deleted flag
// "F", and AuditUserName with the fake clock's time as its creator stamp. The modifier columns
// stay null.
TEST_F(DatabaseModule, NewCustomerGetsDefaultsAndTheCreatedStampOnly)
{
    AuditUserName = "kezelo";
    DefaultCustomerCategory = "KISKER";
    MsTable& t = *module->mstUgyfel;
    t.open();
    t.append();
    t.fieldByName("UF_ID").setAsInteger(2);
    t.post();

    const QVariantList c = customer(2);
    ASSERT_FALSE(c.isEmpty());
    EXPECT_EQ(c[0].toString(), "Magyarország");
    EXPECT_EQ(c[1].toString(), "KISKER");
    EXPECT_EQ(c[2].toString(), "F");
    EXPECT_EQ(c[3].toString(), "kezelo");
    EXPECT_EQ(stamp(c[4]), clock.current);
    EXPECT_FALSE(c[5].isValid());
    EXPECT_FALSE(c[6].isValid());
}

// An edit sets only the modifier name and time. The creator, the creation time and the country
// keep their stored values.
TEST_F(DatabaseModule, EditedCustomerGetsTheChangedStampAndKeepsTheCreatedOne)
{
    AuditUserName = "bela";
    MsTable& t = *module->mstUgyfel;
    t.open();
    ASSERT_TRUE(t.locate({"UF_ID"}, {1}));
    t.edit();
    t.fieldByName("NEV").setAsString("Új Kft.");
    t.post();

    const QVariantList c = customer(1);
    EXPECT_EQ(c[0].toString(), "Ausztria"); // no insert defaults on edit
    EXPECT_EQ(c[3].toString(), "anna");
    EXPECT_EQ(stamp(c[4]), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(c[5].toString(), "bela");
    EXPECT_EQ(stamp(c[6]), clock.current);
    EXPECT_EQ(c[7].toString(), "Új Kft.");
}

// With no audit user set, the creator stays empty but the time is still stamped, and the category
// is empty because no default was given.
TEST_F(DatabaseModule, EmptyAuditUserStillStampsTheTime)
{
    MsTable& t = *module->mstUgyfel;
    t.open();
    t.append();
    t.fieldByName("UF_ID").setAsInteger(3);
    t.post();
    const QVariantList c = customer(3);
    EXPECT_TRUE(c[3].toString().isEmpty());
    EXPECT_EQ(stamp(c[4]), clock.current);
    EXPECT_TRUE(c[1].toString().isEmpty()); // no default category set
}

// Columns not set on an article stay null, so no defaults are applied to this table.
TEST_F(DatabaseModule, ArticlesAreSavedUnchanged)
{
    MsTable& t = *module->mstCIKKTORZS;
    t.open();
    t.append();
    t.fieldByName("CIKK_ID").setAsInteger(1);
    t.fieldByName("CIKKSZAM").setAsString("A-1");
    t.post();
    const auto rows = db.rows("SELECT CIKKSZAM, MEGNEV, EGYSEGAR FROM CIKKTORZS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), "A-1");
    EXPECT_FALSE(rows[0][1].isValid());
    EXPECT_FALSE(rows[0][2].isValid());
}

// With debug on, the statement reaches the dialogs seam verbatim, its trailing "\r" included.
TEST_F(DatabaseModule, StatementDisplayOfItsConnectionsUsesTheDialogsSeam)
{
    MsQuery q;
    q.setConnection(module->mscMerkant);
    q.setDebug(true);
    q.setSQL("SELECT 1\r");
    q.execSQL();
    EXPECT_EQ(dialogs.texts(FakeDialogs::Kind::Statement), QStringList({"SELECT 1\r"}));
}

TEST(DatabaseModuleSetup, ConnectionsCommandsAndTablesAsDesigned)
{
    // Gives the module's connections a scripted backend, so the log-on commands below run without
    // a server.
    ScriptedFixture sql;
    TfGlobalDB m;
    struct Case {
        MsConnection* c;
        const char* name;
        const char* database;
    } cases[] = {{m.mscMerkant, "mscMerkant", "merkant"}, {m.mscMaster, "mscMaster", "merkant"},
                 {m.mscImport, "mscImport", "master"},    {m.mscExport, "mscExport", "master"},
                 {m.mscHonnan, "mscHonnan", "master"},    {m.mscHova, "mscHova", "master"},
                 {m.mscBackUp, "mscBackUp", "merkant"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.c->objectName(), c.name);
        EXPECT_EQ(c.c->database(), c.database) << c.name;
        EXPECT_FALSE(c.c->connected()) << c.name;
        // No connection is open or prompts for a login until code opens it.
        EXPECT_FALSE(c.c->loginPrompt());
    }
    EXPECT_EQ(m.mscMerkant->username(), "sa");
    EXPECT_EQ(m.msqTempHonnan->connection(), m.mscHonnan);
    EXPECT_EQ(m.msqTempHova->connection(), m.mscHova);
    EXPECT_EQ(m.mstUgyfel->selectText(), "SELECT * FROM [dbo].[UGYFEL]");
    EXPECT_EQ(m.mstCIKKTORZS->selectText(), "SELECT * FROM [dbo].[CIKKTORZS]");

    EXPECT_EQ(m.MSSQLLogOn->commandTimeout(), 0);
    EXPECT_EQ(m.MSSQLLogOn->connection(), m.mscMerkant);
    // The log-on and log-off commands turn trace flag 1222 on and off in that order, with no
    // command timeout.
    m.MSSQLLogOn->execute();
    m.MSSQLLogOff->execute();
    EXPECT_EQ(sql.backend->statementTexts(),
              QStringList({"DBCC TRACEON (1222, -1)", "DBCC TRACEOFF (1222, -1)"}));
}

// The maker's values come from settings.ini beside the program, not from the code.
TEST(DatabaseModuleSetup, DriverAndDesignLoginComeFromTheSettingsFile)
{
    // The environment variable would override the file's driver, so the test cannot check the file
    // then.
    if (qEnvironmentVariableIsSet("MERKANT_ODBC_DRIVER"))
        GTEST_SKIP() << "MERKANT_ODBC_DRIVER overrides the setting";
    // Clearing the driver name makes driverName() report the default, which is kept to compare
    // after the file is gone.
    platform::OdbcBackend::setDriverName({});
    const QString defaultDriver = platform::OdbcBackend::driverName();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString savedDir = ProgramDir;
    ProgramDir = dir.path() + "/";
    putFile(ProgramDir + "settings.ini",
            "[Sql]\r\nOdbcDriver=ODBC Driver 18 for SQL Server\r\n"
            "[GlobalDB]\r\nDesignServer=KQGEP\\SQLEXPRESSKQ\r\nDesignPassword=titok\r\n");
    {
        TfGlobalDB m;
        EXPECT_EQ(platform::OdbcBackend::driverName(), "ODBC Driver 18 for SQL Server");
        EXPECT_EQ(m.mscMerkant->server(), "KQGEP\\SQLEXPRESSKQ");
        EXPECT_EQ(m.mscBackUp->password(), "titok");
        // The design server from the file reaches mscMerkant, while mscImport keeps an empty
        // server.
        EXPECT_EQ(m.mscImport->server(), "");
    }
    // Each new module reads the file again, so after removing it the driver goes back to the
    // default and the server is empty.
    QFile::remove(ProgramDir + "settings.ini");
    {
        TfGlobalDB m;
        EXPECT_EQ(platform::OdbcBackend::driverName(), defaultDriver);
        EXPECT_EQ(m.mscMerkant->server(), "");
    }
    // ProgramDir is a global, so it is restored for the tests that follow.
    ProgramDir = savedDir;
}

TEST(DataModuleSetup, MscAndItsTables)
{
    TfDataModule dm;
    EXPECT_EQ(dm.MSC->database(), "pultrix");
    EXPECT_EQ(dm.MSC->authentication(), Authentication::Windows);
    EXPECT_EQ(dm.MSC->connectTimeout(), 10);
    EXPECT_FALSE(dm.MSC->loginPrompt());
    EXPECT_EQ(dm.msqTemp->connection(), dm.MSC);
    EXPECT_EQ(
        dm.tblFelhasznalo->selectText(),
        "SELECT * FROM [dbo].[FELHASZNALO] ORDER BY [FELH_PROG_ID], [FELH_CSOP_ID], [FELH_ID]");
    EXPECT_EQ(dm.tblKeszlet->selectText(), "SELECT * FROM [dbo].[KESZLET] ORDER BY [KE_ID]");
    EXPECT_EQ(dm.tblGrids->selectText(), "SELECT * FROM [dbo].[GRIDS] ORDER BY [GRD_ID]");
    EXPECT_EQ(dm.tblGrids->connection(), dm.MSC);
}

// A customer posted without a key gets the next one, 2 after the seeded row. The same open table
// can then edit and delete it without reopening, and the delete leaves customer 1 in place.
TEST_F(DatabaseModule, CustomerAddedWithoutKeyCanBeEditedAndDeletedInTheSameSession)
{
    MsTable& t = *module->mstUgyfel;
    t.open();
    t.append();
    t.fieldByName("NEV").setAsString("Friss Bt.");
    t.post();
    const int id = t.fieldByName("UF_ID").asInteger();
    EXPECT_EQ(id, 2);
    t.edit();
    t.fieldByName("NEV").setAsString("Friss és Társa Bt.");
    t.post();
    EXPECT_EQ(customer(id).value(7).toString(), "Friss és Társa Bt.");
    EXPECT_EQ(customer(id).value(0).toString(), "Magyarország");
    t.deleteRecord();
    EXPECT_TRUE(customer(id).isEmpty());
    EXPECT_FALSE(customer(1).isEmpty());
}
