// The wizard end to end through the real driver path (Qt's ODBC driver, the driver manager and
// FreeTDS) against a TDS stand-in on loopback that answers the SQL Server Browser for the named
// instance: the statements the server receives, byte for byte, and what the wizard makes of the
// server's answers.
#include "installer/CreateScript.h"
#include "installer/InstallWizard.h"
#include "installer/RestoreScript.h"
#include "platform/os/IniFile.h"
#include "platform/sql/MsTable.h"
#include "platform/sql/OdbcBackend.h"
#include "runtime/Connect.h"
#include "runtime/Globals.h"
#include "runtime/Workstation.h"
#include "runtime/Params.h"
#include "runtime/uGlobalDB.h"
#include "runtime/uGlobalRutins.h"
#include "support/AppFixture.h"
#include "support/TdsStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kPassword = QStringLiteral("Titok-2019");

class TdsWizardTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(server.running()) << server.errors().toStdString();
        auto odbc = std::make_shared<platform::OdbcBackend>();
        odbc->setBrowserPort(server.browserPort());
        previous = platform::SqlBackend::defaultBackend();
        platform::SqlBackend::setDefaultBackend(odbc);

        // This computer is the loopback address; the instance is found through the Browser.
        TerminalName = QStringLiteral("127.0.0.1");
        QFile settings(ProgramDir + "settings.ini");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Installer]\r\nConnectTimeout=5\r\n");
        settings.close();

        wizard = std::make_unique<InstallWizard>(*fGlobalDB->mscMaster, *fGlobalDB->mscMerkant);
        wizard->FormShow(QCoreApplication::applicationFilePath());
        wizard->fields().edtSAPWD = kPassword;
    }
    void TearDown() override
    {
        wizard.reset();
        EXPECT_EQ(server.unexpected(), QStringList{});
        EXPECT_EQ(server.errors(), "");
        AppFixture::TearDown();
        platform::SqlBackend::setDefaultBackend(previous);
    }

    QString folder() const
    {
        QString f = wizard->fields().edtMdf;
        AddTrailingSep(f);
        return f;
    }

    // Rules for the whole path of page 2 for database db: every creation statement, the last
    // one bringing the database into being, and the restore with the backup's file list.
    QJsonArray pageTwoRules(const QString& db, int failingStatement = -1,
                            const QString& failure = {}) const
    {
        QJsonArray rules;
        const QStringList create = CreateScript::statements(db, folder(), 0);
        for (int i = 0; i < create.size(); ++i) {
            QJsonObject rule = i == failingStatement
                                   ? TdsStandIn::exact(create[i], {TdsStandIn::error(15048, 16,
                                                                                     failure)})
                                   : TdsStandIn::exact(create[i]);
            if (i == 0)
                rule["creates_database"] = db;
            rules.append(rule);
        }
        const QString bak = wizard->fields().edtBak;
        rules.append(TdsStandIn::exact(RestoreScript::useMaster(),
                                       {TdsStandIn::message(5701, "Changed database context to "
                                                                  "'master'.")}));
        rules.append(TdsStandIn::exact(
            RestoreScript::fileList(bak),
            {TdsStandIn::rows({{"LogicalName", "nvarchar"},
                               {"PhysicalName", "nvarchar"},
                               {"Type", "nvarchar"},
                               {"Size", "numeric"}},
                              {QJsonArray{"alap_adat", "C:\\Program Files\\alap.mdf", "D", 8192},
                               QJsonArray{"alap_naplo", "C:\\Program Files\\alap_log.ldf", "L",
                                          1024}})}));
        rules.append(TdsStandIn::exact(
            RestoreScript::restore(db, bak, folder(), "alap_adat", "alap_naplo"),
            {TdsStandIn::message(4035, "Processed 352 pages for database '" + db + "'."),
             TdsStandIn::message(3014, "RESTORE DATABASE successfully processed 354 pages.")}));
        return rules;
    }

    QStringList expectedPageTwo(const QString& db) const
    {
        const QString bak = wizard->fields().edtBak;
        return CreateScript::statements(db, folder(), 0)
               << RestoreScript::useMaster() << RestoreScript::fileList(bak)
               << RestoreScript::restore(db, bak, folder(), "alap_adat", "alap_naplo");
    }

    TdsStandIn server{"sa", kPassword, "SQLEXPRESSKQ"};
    std::shared_ptr<platform::SqlBackend> previous;
    std::unique_ptr<InstallWizard> wizard;
};

// Page 0 finds the named instance through the Browser and goes to page 2; page 2 creates the
// database, restores the backup with the file names read from the server, records the
// connection and reaches page 3.
TEST_F(TdsWizardTest, MainPathSendsEveryStatementExactlyAndRecordsTheConnection)
{
    server.setScript(pageTwoRules("merkant"), {{"databases", QJsonArray{"master"}}});
    wizard->btnTovabbUdvClick();
    ASSERT_EQ(wizard->page(), InstallWizard::tsDb) << wizard->statusLines().join('|').toStdString();
    EXPECT_TRUE(wizard->MasterOnline());

    wizard->btnTovabbDbClick();
    EXPECT_EQ(server.texts(), expectedPageTwo("merkant"));
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit)
        << wizard->statusLines().join('|').toStdString();
    EXPECT_TRUE(dialogs.records.empty()) << dialogs.messages().join('|').toStdString();
    EXPECT_TRUE(wizard->statusLines().contains("A(z) merkant adatbázis visszaállítva!"));
    // master at page 0 and at creation; the application database refused, then accepted.
    EXPECT_EQ(server.logins(),
              QStringList({"sa@master", "sa@merkant", "sa@merkant"}));

    platform::IniFile ini(ProgramDir + "config.ini");
    EXPECT_EQ(ini.readString("MSSQL", "PARAM0", {}), "127.0.0.1\\SQLEXPRESSKQ");
    EXPECT_EQ(ini.readString("MSSQL", "PARAM1", {}), "merkant");
    EXPECT_EQ(ini.readString("MSSQL", "PARAM3", {}), "sa");
}

// A database name with Hungarian letters reaches the server as the same UTF-16 text.
TEST_F(TdsWizardTest, HungarianDatabaseNameArrivesByteForByte)
{
    const QString db = QStringLiteral("Főkönyv_ÁRVÍZTŰRŐ");
    wizard->fields().edtDataBase = db;
    server.setScript(pageTwoRules(db), {{"databases", QJsonArray{"master"}}});
    wizard->btnTovabbUdvClick();
    wizard->btnTovabbDbClick();
    const auto received = server.statements();
    const QStringList expected = expectedPageTwo(db);
    ASSERT_EQ(received.size(), size_t(expected.size()));
    for (size_t i = 0; i < received.size(); ++i) {
        const QString& e = expected[int(i)];
        EXPECT_EQ(received[i].utf16,
                  QByteArray(reinterpret_cast<const char*>(e.utf16()), e.size() * 2))
            << e.toStdString();
    }
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit);
}

// The server refuses the third creation statement: its text reaches the operator under the
// family's sentence, and nothing after it is sent.
TEST_F(TdsWizardTest, ServerErrorDuringCreationShowsTheServersText)
{
    const QString failure =
        QStringLiteral("Valid values of the database compatibility level are 100, 110, or 120.");
    server.setScript(pageTwoRules("merkant", 2, failure), {{"databases", QJsonArray{"master"}}});
    wizard->btnTovabbUdvClick();
    wizard->btnTovabbDbClick();
    EXPECT_EQ(server.texts(), CreateScript::statements("merkant", folder(), 0).mid(0, 3));
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Hiba a CREATE alatt!\rEredeti hiba: ")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(failure)) << shown[0].toStdString();
    EXPECT_TRUE(wizard->statusLines().contains("Sikertelen adatbázis kapcsolat!"));
    EXPECT_FALSE(wizard->statusLines().contains("A(z) merkant adatbázis visszaállítva!"));
}

// A wrong SA password: the wizard stays off page 2, and the connection routine with its
// messages on shows the server's login error.
TEST_F(TdsWizardTest, WrongSaPasswordShowsTheLoginError)
{
    wizard->fields().edtSAPWD = QStringLiteral("rossz-jelszo");
    wizard->btnTovabbUdvClick();
    EXPECT_FALSE(wizard->MasterOnline());
    EXPECT_EQ(wizard->page(), InstallWizard::tsMssql);
    EXPECT_TRUE(wizard->statusLines().contains("Sikertelen master adatbázis kapcsolat!"));

    EXPECT_FALSE(ConnectDB(*fGlobalDB->mscMaster, "127.0.0.1\\SQLEXPRESSKQ", "master", "AUSERVER",
                           "sa", "rossz-jelszo", true));
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Hiba az adatbázishoz való kapcsolódás során!\n\rEredeti hiba: "))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("Login failed for user 'sa'.")) << shown[0].toStdString();
}

// The parameters table through the driver: Hungarian letters in national and in code-page
// columns come back exactly, and the loader takes them over.
TEST_F(TdsWizardTest, ParametersTableKeepsHungarianLetters)
{
    const QString interface = QStringLiteral("ÉRINTŐ árvíztűrő tükörfúrógép");
    const QString hidden = QStringLiteral("Ő");
    platform::MsTable& params = *fGlobalRutins->tblParams;
    server.setScript({TdsStandIn::exact(
        params.selectText(),
        {TdsStandIn::rows({{"PA_KOD", "varchar"}, {"PA_PARAMETER", "nvarchar"}},
                          {QJsonArray{"LOGBEKAPCS", "igen"},
                           QJsonArray{"ZELORFELULET", interface},
                           QJsonArray{"ZELORREJTALLAPOT", hidden}})})});
    ASSERT_TRUE(ConnectDB(*fGlobalDB->mscMerkant, "127.0.0.1\\SQLEXPRESSKQ", "merkant", "AUSERVER",
                          "sa", kPassword, true))
        << dialogs.messages().join('|').toStdString();
    params.open();
    EXPECT_EQ(ZELORFELULET, interface);
    EXPECT_EQ(ZELORREJTALLAPOT, hidden);
    EXPECT_TRUE(LOGBEKAPCS);
    params.close();
}

} // namespace
