// The wizard's page flows and steps against the scripted SQL backend, without a window.
#include "installer/CreateScript.h"
#include "installer/InstallWizard.h"
#include "installer/InstallerSettings.h"
#include "installer/SetupCommands.h"
#include "platform/Error.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/ScriptedBackend.h"
#include "runtime/Config.h"
#include "runtime/Connect.h"
#include "runtime/Globals.h"
#include "runtime/uGlobalDB.h"
#include "support/AppFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

// Lets GoogleTest print QString values in failure messages as quoted UTF-8 text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using platform::FakeDialogs;
using platform::ScriptedBackend;
using Reply = platform::ScriptedBackend::Reply;

namespace {

// The status line written when the master connection starts with the default instance name.
const QString kMasterText = "Kapcsolódás a(z) SQLEXPRESSKQ master adatbázisához ...";

// Drives InstallWizard without a window against both global connections. Opens are answered by
// masterUp and dbUp, and the command runner records each command.
class WizardTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        backend = std::make_shared<ScriptedBackend>();
        backend->setOpenCheck([this](const platform::ConnectionSettings& s) -> QString {
            if (s.database == "master")
                return masterUp ? QString() : QStringLiteral("Server does not exist");
            // Failures on other databases carry the database name in quotes.
            return dbUp ? QString() : "Cannot open database \"" + s.database + "\"";
        });
        // The file-list query answers with one data file and one log file, and the restore
        // statement then moves KQ_Data and KQ_Naplo by these logical names.
        backend->on([](const QString& t) { return t.startsWith("RESTORE FILELISTONLY"); },
                    Reply::table({"LogicalName", "PhysicalName", "Type"},
                                 {{"KQ_Data", "C:\\x\\kq.mdf", "D"},
                                  {"KQ_Naplo", "C:\\x\\kq_log.ldf", "L"}}));
        fGlobalDB->mscMaster->setBackend(backend);
        fGlobalDB->mscMerkant->setBackend(backend);
        wizard = std::make_unique<InstallWizard>(
            *fGlobalDB->mscMaster, *fGlobalDB->mscMerkant,
            [this](const QString& c, bool wait, bool show, bool asPath) {
                commands << c;
                EXPECT_TRUE(wait && show && !asPath);
                if (onRun)
                    onRun();
                return true;
            });
        // A page is added only when it differs from the last one recorded, so repeated
        // stateChanged signals on one page collapse and the list shows the path taken.
        QObject::connect(wizard.get(), &InstallWizard::stateChanged, [this] {
            if (pagesSeen.isEmpty() || pagesSeen.last() != wizard->page())
                pagesSeen << wizard->page();
        });
    }

    void TearDown() override
    {
        // The wizard holds references to fGlobalDB's connections, so it is destroyed before
        // AppFixture tears the globals down.
        wizard.reset();
        AppFixture::TearDown();
    }

    // FormShow is the opening step and fills the fields. Calling it again reloads them, which the
    // stored-settings test relies on.
    void open() { wizard->FormShow(QCoreApplication::applicationFilePath()); }

    // Page 0 "Tovább" with an instance that answers.
    void reachDatabasePage()
    {
        masterUp = true;
        wizard->btnTovabbUdvClick();
        ASSERT_EQ(wizard->page(), InstallWizard::tsDb);
    }

    // The database answers once its CREATE DATABASE statement has been sent.
    void answerOnceCreated()
    {
        // The predicate sets dbUp as a side effect and always returns false. The rule therefore
        // never matches, and only watches the statement texts.
        backend->on(
            [this](const QString& t) {
                // Statements of the creation script start with a space, so the prefix includes it.
                if (t.startsWith(" CREATE DATABASE"))
                    dbUp = true;
                return false;
            },
            Reply::none());
    }

    // The backend's statement log filtered by the database of the sending connection, in the order
    // sent.
    QStringList statementsOn(const QString& database) const
    {
        QStringList out;
        for (const auto& s : backend->statements())
            if (s.database == database)
                out << s.text;
        return out;
    }

    // The native separator as a string, so expected paths match the wizard's on any platform.
    QString sep() const { return QDir::separator(); }

    // "Tovább" on pages 0 and 2 against an instance and a database that both answer.
    void restoreOverExistingDatabase()
    {
        open();
        reachDatabasePage();
        dbUp = true;
        wizard->btnTovabbDbClick();
        // An empty dialog record means neither creation nor restore reported an error.
        ASSERT_TRUE(dialogs.records.empty());
    }

    // PARAM0 to PARAM4 as the installer records them with the defaults.
    static QStringList installerValues()
    {
        // The server is the terminal name and the default instance joined by a backslash, for
        // example GEP\SQLEXPRESSKQ for terminal GEP.
        return {TerminalName + "\\SQLEXPRESSKQ", "merkant", "AUSERVER", "sa",
                InstallerSettings::defaultSaPassword()};
    }

    // PARAM0 to PARAM9 of a section of "config.ini".
    static QStringList section(const QString& name)
    {
        // ConfigRead fills the globals Param0 to Param9. For a section that does not exist they
        // come back empty, as the MSSQL-only test shows.
        ConfigRead(name);
        return {Param0, Param1, Param2, Param3, Param4, Param5, Param6, Param7, Param8, Param9};
    }

    std::shared_ptr<ScriptedBackend> backend;
    std::unique_ptr<InstallWizard> wizard;
    bool masterUp = false;
    bool dbUp = false;
    QStringList commands;
    std::function<void()> onRun;
    QList<int> pagesSeen;
};

TEST_F(WizardTest, OpeningWithoutConfigUsesTheDefaults)
{
    open();
    const WizardFields& f = wizard->fields();
    EXPECT_EQ(f.edtDataBase, "merkant");
    EXPECT_EQ(ConnUsername, "sa");
    EXPECT_EQ(ConnAuthentication, "AUSERVER");
    EXPECT_EQ(f.edtSAPWD, InstallerSettings::defaultSaPassword());
    EXPECT_EQ(f.edtSAPWD.size(), 2);
    EXPECT_EQ(f.edtPIDKEY, InstallerSettings::productKey());
    EXPECT_EQ(f.edtADDLOCAL, "All");
    EXPECT_EQ(f.edtINSTANCENAME, "SQLEXPRESSKQ");
    EXPECT_EQ(f.edtSECURITYMODE, "SQL");
    EXPECT_EQ(f.cmbDISABLENETWORKPROTOCOLS, "0");
    EXPECT_EQ(f.edtREMOVE, "ALL");
    EXPECT_EQ(f.edtTERMINAL, TerminalName);
    EXPECT_FALSE(TerminalName.isEmpty());
    EXPECT_EQ(f.edtSQLEXPREXE, ProgramDir + "install" + sep() + "SQLEXPR.EXE");
    EXPECT_EQ(f.edtMdf, ProgramDir + "db" + sep());
    EXPECT_EQ(f.edtBak, ProgramDir + "bak" + sep() + "merkant_alap.bak");
    EXPECT_TRUE(wizard->caption().startsWith("Merkant telepítő - "));
    EXPECT_EQ(wizard->page(), InstallWizard::tsUdv);
    EXPECT_TRUE(wizard->statusLines().isEmpty());
    // Neither connection counts as online until a step has connected it.
    EXPECT_FALSE(wizard->MasterOnline());
    EXPECT_FALSE(wizard->DbOnline());
    // Locks and unusable buttons at the start.
    for (const char* name :
         {"edtTERMINAL", "edtPIDKEY", "edtADDLOCAL", "edtSECURITYMODE",
          "cmbDISABLENETWORKPROTOCOLS", "edtREMOVE", "btnRemove", "btnTovabbDb", "btnKilep",
          "btnInstall", "btnConnectMaster", "btnCreate", "btnRestore", "btnConnect"})
        EXPECT_FALSE(wizard->isEnabled(name)) << name;
    for (const char* name : {"edtSAPWD", "edtINSTANCENAME", "edtDataBase", "edtMdf", "edtBak",
                             "btnTovabbUdv", "btnTovabbMssql"})
        EXPECT_TRUE(wizard->isEnabled(name)) << name;
    EXPECT_TRUE(wizard->passwordMasked());
    // Opening connects to nothing; the first open happens on the welcome page's forward click.
    EXPECT_TRUE(backend->opens().empty()); // no connection at opening
}

TEST_F(WizardTest, OpeningTakesStoredSettingsAndTheSingleBaseBackup)
{
    // Section MSSQL gets server, database, authentication, user and password as PARAM0 to PARAM4.
    ConfigWrite("MSSQL", "GEP\\X", "ceg", "AUWINDOWS", "operator", "Jelszo9");
    QDir(ProgramDir).mkpath("bak");
    // Opening a QFile for writing creates an empty file, and the temporary closes it at once.
    // notes.txt is not a backup, so ceg_alap.bak is the only candidate.
    QFile(ProgramDir + "bak" + sep() + "ceg_alap.bak").open(QIODevice::WriteOnly);
    QFile(ProgramDir + "bak" + sep() + "notes.txt").open(QIODevice::WriteOnly);
    open();
    EXPECT_EQ(wizard->fields().edtDataBase, "ceg");
    EXPECT_EQ(ConnAuthentication, "AUWINDOWS");
    EXPECT_EQ(ConnUsername, "operator");
    EXPECT_EQ(wizard->fields().edtSAPWD, "Jelszo9");
    EXPECT_EQ(wizard->fields().edtBak, ProgramDir + "bak" + sep() + "ceg_alap.bak");

    // A second candidate: the default path stays.
    QFile(ProgramDir + "bak" + sep() + "masik_alap.bak").open(QIODevice::WriteOnly);
    open();
    EXPECT_EQ(wizard->fields().edtBak, ProgramDir + "bak" + sep() + "merkant_alap.bak");
}

TEST_F(WizardTest, ServerTypeChoosesTheSetupProgram)
{
    open();
    const QString install = ProgramDir + "install" + sep();
    // Entry 0 comes last, to show the path switches back to the plain setup name.
    const struct {
        int entry;
        QString file;
    } cases[] = {
        {1, "SQLEXPR2014_x64_ENU.EXE"}, {2, "SQLEXPR2019_x64_ENU.EXE"}, {0, "SQLEXPR.EXE"}};
    for (const auto& c : cases) {
        // The index is written into the fields, and then the change handler is called by hand, as
        // the combo box would call it.
        wizard->fields().CblDataBaseTyp = c.entry;
        wizard->CblDataBaseTypChange();
        EXPECT_EQ(wizard->fields().edtSQLEXPREXE, install + c.file) << c.entry;
    }
}

TEST_F(WizardTest, InstanceThatAnswersLeadsStraightToTheDatabasePage)
{
    open();
    reachDatabasePage();
    EXPECT_TRUE(wizard->MasterOnline());
    // Each connection attempt writes three lines followed by an empty separator.
    EXPECT_EQ(wizard->statusLines(),
              QStringList({kMasterText, "Sikeres master adatbázis kapcsolat!",
                           "Kérem kattintson a Tovább gombra!", ""}));
    // One wait of 500 follows the master attempt.
    EXPECT_EQ(waiter.waits, std::vector<int>{500});
    EXPECT_TRUE(wizard->isEnabled("btnRemove"));
    EXPECT_TRUE(wizard->isEnabled("btnTovabbDb"));
    EXPECT_FALSE(wizard->isEnabled("btnTovabbMssql"));
    // The server page is skipped, not passed through on the way.
    EXPECT_FALSE(pagesSeen.contains(InstallWizard::tsMssql));
    // Exactly one open, to master; the database is not tried from the welcome page.
    ASSERT_EQ(backend->opens().size(), 1u);
    const auto& s = backend->opens()[0].settings;
    EXPECT_EQ(s.server, TerminalName + "\\SQLEXPRESSKQ");
    EXPECT_EQ(s.database, "master");
    EXPECT_EQ(s.username, "sa");
    EXPECT_EQ(s.password, InstallerSettings::defaultSaPassword());
    EXPECT_EQ(s.connectTimeout, InstallerSettings::connectTimeout());
    EXPECT_TRUE(dialogs.records.empty()); // connection steps show nothing
}

TEST_F(WizardTest, MissingInstanceIsInstalledThenConnected)
{
    open();
    wizard->btnTovabbUdvClick();
    EXPECT_EQ(wizard->page(), InstallWizard::tsMssql);
    EXPECT_FALSE(wizard->MasterOnline());
    // mid(1) skips the first line, the connecting text.
    EXPECT_EQ(wizard->statusLines().mid(1), QStringList({"Sikertelen master adatbázis kapcsolat!",
                                                         "Kérem kattintson a Tovább gombra!", ""}));

    // The setup brings the instance up.
    onRun = [this] { masterUp = true; };
    const int before = wizard->statusLines().size();
    wizard->btnTovabbMssqlClick();
    ASSERT_EQ(commands.size(), 1);
    // The expected command is built by SetupCommands::install from the wizard's own fields. The
    // test thus checks how fields map to setup fields, not the command syntax.
    EXPECT_EQ(commands[0], SetupCommands::install([this] {
                  SetupFields f;
                  const WizardFields& w = wizard->fields();
                  f.setupPath = w.edtSQLEXPREXE;
                  f.productKey = w.edtPIDKEY;
                  f.addLocal = w.edtADDLOCAL;
                  f.instanceName = w.edtINSTANCENAME;
                  f.securityMode = w.edtSECURITYMODE;
                  f.saPassword = w.edtSAPWD;
                  f.protocols = w.cmbDISABLENETWORKPROTOCOLS;
                  return f;
              }()));
    EXPECT_TRUE(wizard->MasterOnline());
    EXPECT_EQ(wizard->page(), InstallWizard::tsDb);
    // After setup the wizard reconnects to master and then tries the still-missing database. Each
    // attempt adds a wait of 500, three in all counting the first from the welcome page.
    EXPECT_EQ(
        wizard->statusLines().mid(before),
        QStringList({"MSSQL telepítés indítása ...", "MSSQL telepítés befejezve!", "",
                     "Sikeres master adatbázis kapcsolat!", "Kérem kattintson a Tovább gombra!", "",
                     "Sikertelen adatbázis kapcsolat!", "Kérem kattintson a Tovább gombra!", ""}));
    EXPECT_EQ(waiter.waits, (std::vector<int>{500, 500, 500}));
}

TEST_F(WizardTest, InstallThatDoesNotHelpStaysOnTheSetupPage)
{
    open();
    wizard->btnTovabbUdvClick();
    // masterUp stays false and onRun is unset, so the instance never answers.
    wizard->btnTovabbMssqlClick();
    EXPECT_EQ(commands.size(), 1);
    EXPECT_FALSE(wizard->MasterOnline());
    EXPECT_EQ(wizard->page(), InstallWizard::tsMssql);
    EXPECT_EQ(wizard->statusLines().mid(wizard->statusLines().size() - 3),
              QStringList({"Sikertelen master adatbázis kapcsolat!",
                           "Kérem kattintson a Tovább gombra!", ""}));
    EXPECT_FALSE(wizard->isEnabled("btnTovabbDb"));
}

TEST_F(WizardTest, ExistingDatabaseIsRestoredOverWithoutCreation)
{
    open();
    reachDatabasePage();
    dbUp = true;
    // Drops the master attempt's wait, so only the database step's waits remain: 500 after
    // connecting and 2000 after restoring.
    waiter.waits.clear();
    wizard->btnTovabbDbClick();
    EXPECT_TRUE(wizard->DbOnline());
    // The database already answers, so no CREATE DATABASE may be sent.
    for (const QString& t : backend->statementTexts())
        EXPECT_FALSE(t.contains("CREATE DATABASE"));
    const QString bak = ProgramDir + "bak" + sep() + "merkant_alap.bak";
    const QString db = ProgramDir + "db" + sep();
    // On the database connection: a switch to master, the file-list query, then the restore. The
    // restore moves the data file to merkant.mdf and the log file to merkant_log.ldf in the db
    // folder, with its lines joined by a bare CR.
    EXPECT_EQ(statementsOn("merkant"),
              QStringList({"USE [master]",
                           "RESTORE FILELISTONLY FROM DISK = N'" + bak + "' WITH FILE = 1",
                           " RESTORE DATABASE [merkant]\r FROM DISK = N'" + bak +
                               "'\r WITH FILE = 1,\r MOVE N'KQ_Data' TO N'" + db +
                               "merkant.mdf',\r MOVE N'KQ_Naplo' TO N'" + db +
                               "merkant_log.ldf',\r KEEP_REPLICATION,  NOUNLOAD,  REPLACE,  "
                               "STATS = 10"}));
    const QStringList status = wizard->statusLines();
    EXPECT_TRUE(status.contains("Kapcsolódás a(z) SQLEXPRESSKQ merkant adatbázisához ..."));
    EXPECT_TRUE(status.contains("Sikeres adatbázis kapcsolat!"));
    EXPECT_TRUE(status.contains("A(z) merkant adatbázis visszaállítása ..."));
    EXPECT_TRUE(status.contains("A(z) merkant adatbázis visszaállítva!"));
    EXPECT_FALSE(status.contains("A(z) merkant adatbázis létrehozása ..."));
    EXPECT_EQ(waiter.waits, (std::vector<int>{500, 2000}));
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit);
    EXPECT_TRUE(wizard->isEnabled("btnKilep"));
    EXPECT_FALSE(wizard->isEnabled("btnTovabbDb"));
    EXPECT_TRUE(dialogs.records.empty());

    // The connection is recorded: section MSSQL only, as no file existed.
    ConfigRead("MSSQL");
    EXPECT_EQ(Param0, TerminalName + "\\SQLEXPRESSKQ");
    EXPECT_EQ(Param1, "merkant");
    EXPECT_EQ(Param2, "AUSERVER");
    EXPECT_EQ(Param3, "sa");
    EXPECT_EQ(Param4, InstallerSettings::defaultSaPassword());
    // SERVERDB1 stays empty, because no such section existed to rewrite.
    ConfigRead("SERVERDB1");
    EXPECT_TRUE(Param0.isEmpty());
}

TEST_F(WizardTest, MissingDatabaseIsCreatedInANewFolderThenRestored)
{
    open();
    reachDatabasePage();
    const QString folder = ProgramDir + "adat" + sep() + "uj" + sep() + "db"; // no trailing sep
    wizard->fields().edtMdf = folder;
    // The database answers once it has been created.
    answerOnceCreated();
    wizard->btnTovabbDbClick();

    // The step creates the missing folder tree adat/uj/db before sending the creation script.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const QStringList onMaster = statementsOn("master");
    // The script is sent on master with the folder plus one separator, so the missing trailing
    // separator is added.
    EXPECT_EQ(onMaster, CreateScript::statements("merkant", folder + sep(), 0));
    // After creating the database, the step closes the master connection and clears its online
    // flag.
    EXPECT_FALSE(fGlobalDB->mscMaster->connected());
    EXPECT_FALSE(wizard->MasterOnline());
    EXPECT_TRUE(wizard->DbOnline());
    const QStringList status = wizard->statusLines();
    // Around the created line come the creating line before it, then an empty separator, then the
    // database connection's success line.
    const int created = status.indexOf("A(z) merkant adatbázis létrehozva!");
    ASSERT_GE(created, 0);
    EXPECT_EQ(status[created - 1], "A(z) merkant adatbázis létrehozása ...");
    EXPECT_EQ(status[created + 1], "");
    EXPECT_EQ(status[created + 2], "Sikeres adatbázis kapcsolat!");
    // Three statements on the new database: the switch, the file list and the restore. The restore
    // moves the files into the created folder.
    EXPECT_EQ(statementsOn("merkant").size(), 3);
    EXPECT_TRUE(statementsOn("merkant").last().contains("TO N'" + folder + sep() + "merkant.mdf'"));
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit);
    EXPECT_TRUE(dialogs.records.empty());
}

TEST_F(WizardTest, CreationStopsAtTheFailingStatement)
{
    open();
    reachDatabasePage();
    const QString serverText = "Valid values of the database compatibility level are 100, 110";
    // The server refuses only the sp_dbcmptlevel statement.
    backend->on([](const QString& t) { return t.contains("sp_dbcmptlevel"); },
                Reply::failure(serverText));
    waiter.waits.clear();
    wizard->btnTovabbDbClick();

    const QStringList onMaster = statementsOn("master");
    // Creation stops at the refused statement: two were sent before it, and none after it.
    ASSERT_EQ(onMaster.size(), 3);
    EXPECT_TRUE(onMaster[2].contains("sp_dbcmptlevel"));
    // The message joins a fixed prefix, a CR and the server's own text.
    EXPECT_EQ(dialogs.messages(), QStringList{"Hiba a CREATE alatt!\rEredeti hiba: " + serverText});
    EXPECT_TRUE(fGlobalDB->mscMaster->connected()); // left open
    EXPECT_TRUE(wizard->MasterOnline());
    EXPECT_FALSE(wizard->DbOnline());
    for (const QString& line : wizard->statusLines())
        EXPECT_FALSE(line.contains("létrehozva"));
    EXPECT_TRUE(statementsOn("merkant").isEmpty()); // no restore
    EXPECT_EQ(
        wizard->statusLines().mid(wizard->statusLines().size() - 3),
        QStringList({"Sikertelen adatbázis kapcsolat!", "Kérem kattintson a Tovább gombra!", ""}));
    // The same two waits, 500 then 2000, are recorded as in a successful restore.
    EXPECT_EQ(waiter.waits, (std::vector<int>{500, 2000}));
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit);
    EXPECT_TRUE(wizard->isEnabled("btnKilep"));
    // After a failed creation the connection settings keep the name from the name field.
    EXPECT_EQ(ConnDataBase, "merkant");
}

TEST_F(WizardTest, FailedConnectionAfterCreationSkipsTheRestore)
{
    open();
    reachDatabasePage();
    wizard->btnTovabbDbClick(); // the database never answers
    // 27 statements, the whole creation script sent on master; the Shift+Ctrl test counts the
    // same.
    EXPECT_EQ(statementsOn("master").size(), 27);
    EXPECT_FALSE(wizard->DbOnline());
    EXPECT_TRUE(statementsOn("merkant").isEmpty());
    const QStringList status = wizard->statusLines();
    EXPECT_TRUE(status.contains("A(z) merkant adatbázis létrehozva!"));
    EXPECT_EQ(
        status.mid(status.size() - 3),
        QStringList({"Sikertelen adatbázis kapcsolat!", "Kérem kattintson a Tovább gombra!", ""}));
    EXPECT_EQ(waiter.waits.back(), 2000);
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit);
    EXPECT_TRUE(wizard->isEnabled("btnKilep"));
    // No configuration file is written when the restore does not run.
    EXPECT_FALSE(QFile::exists(ConfigFilePath()));
}

TEST_F(WizardTest, FailedRestoreShowsTheServerTextAndWritesNoConfig)
{
    open();
    reachDatabasePage();
    dbUp = true;
    // Only the restore statement is refused; connecting and the file list both succeed.
    backend->on([](const QString& t) { return t.startsWith(" RESTORE DATABASE"); },
                Reply::failure("Exclusive access could not be obtained"));
    wizard->btnTovabbDbClick();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Hiba a RESTORE alatt!\rEredeti hiba: Exclusive access could not be "
                          "obtained"});
    EXPECT_FALSE(wizard->statusLines().contains("A(z) merkant adatbázis visszaállítva!"));
    EXPECT_FALSE(QFile::exists(ConfigFilePath()));
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit);
    EXPECT_TRUE(wizard->isEnabled("btnKilep"));
}

TEST_F(WizardTest, RestoreRewritesOnlyTheMarkedServerSections)
{
    // SERVERDB1 and SERVERDB9 carry the accented placeholder, in different letter cases, and get
    // rewritten. SERVERDB2 names another server, and SERVERDB3 lacks the accents.
    ConfigWrite("SERVERDB1", "gépnév\\SQLEXPRESS", "regi", "AUWINDOWS", "x", "y", "P5", "P6", "P7",
                "P8", "P9");
    ConfigWrite("SERVERDB2", "MASIKGEP\\SQL", "masik", "AUSERVER", "u", "p");
    ConfigWrite("SERVERDB3", "GEPNEV\\SQL", "ekezet", "AUSERVER", "u", "p"); // without accents
    ConfigWrite("SERVERDB9", "GÉPNÉV", "utolso");
    restoreOverExistingDatabase();
    const QStringList installer = installerValues();
    // A rewrite replaces PARAM0 to PARAM4 and keeps PARAM5 to PARAM9.
    EXPECT_EQ(section("SERVERDB1"), installer + QStringList({"P5", "P6", "P7", "P8", "P9"}));
    EXPECT_EQ(section("SERVERDB2"),
              QStringList({"MASIKGEP\\SQL", "masik", "AUSERVER", "u", "p", "", "", "", "", ""}));
    EXPECT_EQ(section("SERVERDB3").first(), "GEPNEV\\SQL");
    // SERVERDB9 held only two values and now holds the installer's five.
    EXPECT_EQ(section("SERVERDB9").mid(0, 5), installer);
    EXPECT_EQ(section("MSSQL").mid(0, 5), installer);
}

// "Tovább" on page 2 locks "Kilépés" while its steps run and releases it at the end, whichever
// way the steps go. A first complete run leaves it usable, so the second run shows the locking.
struct KilepPath {
    const char* name;
    bool dbExists;       // the database answers before creation
    bool dbAfterCreate;  // it answers once created
    const char* failing; // start of the statement the server refuses (empty: none)
    bool connectThrows;  // an error escapes the connection step
};

// Test listings name the path instead of dumping the bytes of the case.
void PrintTo(const KilepPath& p, std::ostream* os)
{
    *os << p.name;
}

// Runs the fixture once per KilepPath value.
class KilepTest : public WizardTest, public ::testing::WithParamInterface<KilepPath> {};

TEST_P(KilepTest, KilepIsLockedWhileTheDatabaseStepsRun)
{
    const KilepPath& c = GetParam();
    open();
    reachDatabasePage();
    dbUp = true;
    wizard->btnTovabbDbClick();
    ASSERT_TRUE(wizard->isEnabled("btnKilep"));
    // Clears the first run's dialog records, so the final check sees only the second run.
    dialogs.records.clear();

    // The steps of the second run see the button's state at every connection and statement.
    QList<bool> kilepDuringSteps;
    // A copy of the flag, read each time the connector runs.
    bool throwNow = c.connectThrows;
    // Wraps the real ConnectDB. It records btnKilep's state before each connection and can throw
    // platform::Error, to show the lock is also released when an error escapes.
    wizard->setConnector([&](platform::MsConnection& conn, const QString& server,
                             const QString& database, const QString& auth, const QString& user,
                             const QString& password, bool show) {
        kilepDuringSteps << wizard->isEnabled("btnKilep");
        if (throwNow)
            throw platform::Error(QStringLiteral("Váratlan hiba"));
        return ConnectDB(conn, server, database, auth, user, password, show);
    });
    // Records btnKilep's state before each statement, brings the database up after its creation
    // when the path says so, and matches only the path's failing statement; an empty failing text
    // matches none.
    backend->on(
        [&](const QString& t) {
            kilepDuringSteps << wizard->isEnabled("btnKilep");
            if (t.startsWith(" CREATE DATABASE") && c.dbAfterCreate)
                dbUp = true;
            return *c.failing && t.startsWith(QString::fromUtf8(c.failing));
        },
        Reply::failure("A kiszolgáló hibája"));
    // Set only after the first run, so the second run starts from the path's own database state.
    dbUp = c.dbExists;
    wizard->btnTovabbDbClick();

    ASSERT_FALSE(kilepDuringSteps.isEmpty());
    // No recorded state may be enabled: the button is locked for every connection and statement of
    // the run.
    EXPECT_FALSE(kilepDuringSteps.contains(true)) << c.name;
    EXPECT_TRUE(wizard->isEnabled("btnKilep")) << c.name;
    // Dialogs appear exactly when a statement is refused or an error escapes.
    EXPECT_EQ(dialogs.records.empty(), !*c.failing && !c.connectThrows) << c.name;
    if (c.connectThrows) {
        // The escaping error's text is shown once, as a plain message box.
        EXPECT_EQ(dialogs.texts(FakeDialogs::Kind::Box), QStringList{"Váratlan hiba"});
    }
}

// The last argument names each instance after its path, for example existing or neverAnswers.
INSTANTIATE_TEST_SUITE_P(
    Paths, KilepTest,
    ::testing::Values(KilepPath{"existing", true, true, "", false},
                      KilepPath{"created", false, true, "", false},
                      KilepPath{"creationFails", false, true, " EXEC dbo.sp_dbcmptlevel", false},
                      KilepPath{"neverAnswers", false, false, "", false},
                      KilepPath{"restoreFails", true, true, " RESTORE DATABASE", false},
                      KilepPath{"errorEscapes", true, true, "", true}),
    [](const ::testing::TestParamInfo<KilepPath>& info) { return info.param.name; });

// The database name of the connection settings follows the name field after the creation step,
// whether the creation succeeded or failed.
TEST_F(WizardTest, CreationLeavesTheDatabaseNameOfTheField)
{
    // Both runs share one fixture. ConnDataBase is set to another name first, so the check shows
    // that the creation step wrote it.
    for (const bool fails : {false, true}) {
        open();
        reachDatabasePage();
        // With fails set, only the CREATE DATABASE statement is refused.
        backend->on([fails](const QString& t) { return fails && t.startsWith(" CREATE DATABASE"); },
                    Reply::failure("Database 'uj' already exists."));
        wizard->fields().edtDataBase = "uj";
        ConnDataBase = "regi";
        dialogs.records.clear();
        wizard->btnCreateClick();
        EXPECT_EQ(ConnDataBase, "uj") << fails;
        // One error message on the failing run, none on the other.
        EXPECT_EQ(dialogs.messages().size(), fails ? 1 : 0);
    }
}

// A "config.ini" written by the family's programs, in their code page: the accented placeholder
// in any letter case marks a section, the placeholder without accents does not, and every other
// key and section stays as it was.
TEST_F(WizardTest, RestoreRecognisesThePlaceholderInTheFamilysConfigFile)
{
    // The fixture path comes from a compile-time definition. Its bytes are copied unchanged, so
    // the wizard reads the file in the family's code page.
    QFile fixture(MERKANT_INSTALLER_FIXTURES "/config-cp1250.ini");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray original = fixture.readAll();
    QFile config(ConfigFilePath());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(original);
    config.close();

    restoreOverExistingDatabase();
    const QStringList installer = installerValues();
    // SERVERDB1 keeps its PARAM5 value and gets the installer's first five; SERVERDB2 had nothing
    // beyond them.
    EXPECT_EQ(section("SERVERDB1"), installer + QStringList({"Számla", "", "", "", ""}));
    EXPECT_EQ(section("SERVERDB2"), installer + QStringList({"", "", "", "", ""}));
    // The placeholder without accents is left alone.
    EXPECT_EQ(section("SERVERDB3").mid(0, 2), QStringList({"GEPNEV\\SQL", "ékezet nélkül"}));
    // A section outside the server sections keeps its value, although it contains the placeholder.
    EXPECT_EQ(section("DATABASE").first(), "gépnév\\marad");
    EXPECT_EQ(section("MSSQL").mid(0, 5), installer);
}

TEST_F(WizardTest, BackButtons)
{
    open();
    wizard->btnTovabbUdvClick();
    ASSERT_EQ(wizard->page(), InstallWizard::tsMssql);
    // From page 1, back returns to page 0.
    wizard->btnVisszaMssqlClick();
    EXPECT_EQ(wizard->page(), InstallWizard::tsUdv);
    // Page 2 leads back to page 1 while the master connection is down ...
    wizard->btnVisszaDbClick();
    EXPECT_EQ(wizard->page(), InstallWizard::tsMssql);
    // ... and to page 0 once it is up.
    reachDatabasePage();
    wizard->btnVisszaDbClick();
    EXPECT_EQ(wizard->page(), InstallWizard::tsUdv);
}

TEST_F(WizardTest, ChangedTerminalRedirectsOnlyTheMasterConnection)
{
    open();
    // Only the master connection uses the terminal field; the database connection and the recorded
    // server keep the local terminal name.
    wizard->fields().edtTERMINAL = "MASIKGEP";
    masterUp = true;
    dbUp = true;
    wizard->btnTovabbUdvClick();
    wizard->btnTovabbDbClick();
    // At least two opens: master first, then the database.
    ASSERT_GE(backend->opens().size(), 2u);
    EXPECT_EQ(backend->opens()[0].settings.server, "MASIKGEP\\SQLEXPRESSKQ");
    EXPECT_EQ(backend->opens()[1].settings.server, TerminalName + "\\SQLEXPRESSKQ");
    ConfigRead("MSSQL");
    EXPECT_EQ(Param0, TerminalName + "\\SQLEXPRESSKQ");
}

TEST_F(WizardTest, ShiftShowsTheInstallCommandWithTheMaskedPassword)
{
    open();
    // With Shift held, the install button shows the command before running it.
    wizard->fields().edtSAPWD = "Titkos99";
    keys.shiftHeld = true;
    wizard->btnInstallClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString shown = dialogs.messages()[0];
    EXPECT_FALSE(shown.contains("Titkos99"));
    // The shown text carries the mask in place of the password, while the command that is run
    // carries the real one.
    EXPECT_TRUE(shown.contains("SAPWD=" + SetupCommands::passwordMask()));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands[0].contains(" SAPWD=Titkos99 "));
    EXPECT_EQ(wizard->statusLines(),
              QStringList({"MSSQL telepítés indítása ...", "MSSQL telepítés befejezve!", ""}));

    // Without Shift nothing is shown.
    keys.shiftHeld = false;
    wizard->btnInstallClick();
    // Still one message: without Shift nothing new is shown.
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(WizardTest, RemovalRunsTheRemovalCommandAndShowsTheFinishPage)
{
    open();
    reachDatabasePage();
    keys.shiftHeld = true;
    // With Shift held, the removal command is also shown, identical to the one that is run.
    wizard->btnRemoveClick();
    ASSERT_EQ(commands.size(), 1);
    // Built from the setup path, the REMOVE field and the instance name.
    EXPECT_EQ(commands[0], "cmd.exe /c Start /wait " + wizard->fields().edtSQLEXPREXE +
                               " /qb REMOVE=ALL INSTANCENAME=SQLEXPRESSKQ");
    EXPECT_EQ(dialogs.messages(), QStringList{commands[0]});
    // mid(4) skips the four lines written by the master connection in reachDatabasePage.
    EXPECT_EQ(wizard->statusLines().mid(4),
              QStringList({"A(z) " + wizard->fields().edtSQLEXPREXE + " eltávolítása...",
                           "Eltávolítás befejeze!", ""}));
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit);
    // Unlike the database step, removal leaves btnKilep disabled on the finish page.
    EXPECT_FALSE(wizard->isEnabled("btnKilep"));
}

TEST_F(WizardTest, ShiftCtrlShowsEveryStatementBeforeItIsSent)
{
    open();
    reachDatabasePage();
    keys.shiftHeld = true;
    keys.ctrlHeld = true;
    // Shift with Ctrl turns on the master query's debug mode, which shows each statement in a
    // dialog before it is sent.
    wizard->btnCreateClick();
    const QStringList shown = dialogs.texts(FakeDialogs::Kind::Statement);
    // The shown texts equal the sent ones, in the same order.
    EXPECT_EQ(shown, statementsOn("master"));
    EXPECT_EQ(shown.size(), 27);
    // Switched off afterwards.
    EXPECT_FALSE(wizard->msqMaster().debug());
}

// A label caption and the object name of the field its Shift double-click toggles.
struct LabelCase {
    const char* caption;
    const char* field;
};

TEST_F(WizardTest, ShiftDoubleClickOnALabelTogglesItsField)
{
    open();
    const LabelCase cases[] = {
        {"Az SQLEXPR.EXE indítási helye:", "edtPIDKEY"},
        {"ADDLOCAL:", "edtADDLOCAL"},
        {"PROT:", "cmbDISABLENETWORKPROTOCOLS"},
        {"SEC.MODE", "edtSECURITYMODE"},
        {"INSTANCENAME:", "edtINSTANCENAME"},
        {"REMOVE:", "edtREMOVE"},
        {"TERMINAL:", "edtTERMINAL"},
        {"Adatbázis neve:", "edtDataBase"},
        {"Adatbázs fájlok (mdf+log) helye (.\\db):", "edtMdf"},
        {"Mentés helye + fájl neve (.\\bak\\merkant_alap.bak):", "edtBak"},
        {"SAPWD:", "edtSAPWD"},
    };
    for (const auto& c : cases) {
        // The check runs from the current state, so it covers fields that start locked and fields
        // that start unlocked.
        const bool before = wizard->isEnabled(c.field);
        keys.shiftHeld = false;
        // One handler serves every label and picks the field from the caption it is given.
        wizard->lblSQLEXPREXEDblClick(QString::fromUtf8(c.caption));
        EXPECT_EQ(wizard->isEnabled(c.field), before) << c.caption;
        keys.shiftHeld = true;
        wizard->lblSQLEXPREXEDblClick(QString::fromUtf8(c.caption));
        EXPECT_EQ(wizard->isEnabled(c.field), !before) << c.caption;
    }
    // Labels that toggle nothing.
    for (const char* caption : {"PIDKEY:", "Adatbázis tipusa:"})
        EXPECT_TRUE(InstallWizard::fieldOfLabel(QString::fromUtf8(caption)).isEmpty());
}

TEST_F(WizardTest, PasswordFieldIsMaskedWhileLocked)
{
    open();
    keys.shiftHeld = true;
    ASSERT_TRUE(wizard->isEnabled("edtSAPWD"));
    wizard->lblSQLEXPREXEDblClick("SAPWD:");
    EXPECT_FALSE(wizard->isEnabled("edtSAPWD"));
    EXPECT_TRUE(wizard->passwordMasked());
    wizard->lblSQLEXPREXEDblClick("SAPWD:");
    EXPECT_TRUE(wizard->isEnabled("edtSAPWD"));
    EXPECT_FALSE(wizard->passwordMasked());
}

TEST_F(WizardTest, PictureDoubleClickOpensTheHiddenPageOnlyWithShiftAndCtrl)
{
    open();
    reachDatabasePage();
    keys.shiftHeld = true;
    // Shift alone returns to the welcome page, even from the database page.
    wizard->imgWsInstallDblClick();
    EXPECT_EQ(wizard->page(), InstallWizard::tsUdv);
    keys.ctrlHeld = true;
    wizard->imgWsInstallDblClick();
    EXPECT_EQ(wizard->page(), InstallWizard::tsAdat);
}

TEST_F(WizardTest, KeyPictureReplacesThePasswordUnlessRefused)
{
    open();
    const QString typed = wizard->fields().edtSAPWD;
    // Answer 2 refuses the replacement; the question's text and buttons are still recorded.
    dialogs.answers = {2};
    wizard->imgKeyDblClick();
    EXPECT_EQ(wizard->fields().edtSAPWD, typed);
    ASSERT_EQ(dialogs.records.size(), 1u);
    EXPECT_EQ(dialogs.records[0].text, "Biztsoan lecsréli a jelszót?");
    // The buttons are one string separated by semicolons, with & before each accelerator letter.
    EXPECT_EQ(dialogs.records[0].buttons, "&Igen;&Nem");

    // Each server type entry has its own 11-character password, and entries 0 and 2 differ.
    for (const int entry : {0, 1, 2}) {
        wizard->fields().CblDataBaseTyp = entry;
        dialogs.answers = {1};
        wizard->imgKeyDblClick();
        EXPECT_EQ(wizard->fields().edtSAPWD, InstallerSettings::versionSaPassword(entry));
        EXPECT_EQ(wizard->fields().edtSAPWD.size(), 11);
    }
    EXPECT_NE(InstallerSettings::versionSaPassword(0), InstallerSettings::versionSaPassword(2));
    // With no server type chosen (index -1), the password stays even when the replacement is
    // accepted.
    wizard->fields().CblDataBaseTyp = -1;
    wizard->fields().edtSAPWD = "sajat";
    dialogs.answers = {1};
    wizard->imgKeyDblClick();
    EXPECT_EQ(wizard->fields().edtSAPWD, "sajat");
}

TEST_F(WizardTest, BrowseButtons)
{
    open();
    const QString exe = wizard->fields().edtSQLEXPREXE;
    // The file dialog has one answer; the next call gets none and counts as cancelled.
    dialogs.fileAnswers = {"/media/cd/SQLEXPR2019_x64_ENU.EXE"};
    wizard->bbtnTallozMssqlClick();
    ASSERT_EQ(dialogs.records.size(), 1u);
    // For the file dialog, the record's buttons field holds the start folder, the folder of the
    // current setup path.
    EXPECT_EQ(dialogs.records[0].buttons, QFileInfo(exe).path()); // start folder
    // fromNativeSeparators makes the check independent of the separator the wizard stores.
    EXPECT_EQ(QDir::fromNativeSeparators(wizard->fields().edtSQLEXPREXE),
              "/media/cd/SQLEXPR2019_x64_ENU.EXE");
    wizard->bbtnTallozMssqlClick(); // cancelled
    EXPECT_EQ(QDir::fromNativeSeparators(wizard->fields().edtSQLEXPREXE),
              "/media/cd/SQLEXPR2019_x64_ENU.EXE");

    const QString mdf = wizard->fields().edtMdf;
    // The answer of spaces leaves the folder unchanged; the second answer is stored with native
    // separators.
    dialogs.folderAnswers = {"   ", "/srv/adat"};
    wizard->bbtnTallozDbClick();
    EXPECT_EQ(wizard->fields().edtMdf, mdf);
    wizard->bbtnTallozDbClick();
    EXPECT_EQ(wizard->fields().edtMdf, QDir::toNativeSeparators("/srv/adat"));
    const auto browse = dialogs.texts(FakeDialogs::Kind::BrowseFolder);
    EXPECT_EQ(browse, QStringList({"Adatbázs fájlok helye:", "Adatbázs fájlok helye:"}));
}

TEST_F(WizardTest, HostileDatabaseNameIsQuotedInEveryStatement)
{
    open();
    reachDatabasePage();
    // A name holding both ] and ' exercises both quoting forms: identifiers double ] inside
    // brackets, and string literals double '.
    wizard->fields().edtDataBase = "x]'y";
    answerOnceCreated();
    wizard->btnTovabbDbClick();
    const QStringList all = backend->statementTexts();
    ASSERT_FALSE(all.isEmpty());
    // For example, x]'y becomes [x]]'y] as an identifier and N'x]''y' as a literal.
    EXPECT_TRUE(all.contains(" USE [x]]'y]\r"));
    EXPECT_TRUE(all.contains(" EXEC dbo.sp_dbcmptlevel @dbname=N'x]''y', @new_cmptlevel=90\r"));
    // The restore is the last statement sent, and it uses the bracketed name too.
    EXPECT_TRUE(all.last().startsWith(" RESTORE DATABASE [x]]'y]\r"));
}

} // namespace
