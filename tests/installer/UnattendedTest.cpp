// The unattended mode: the options and their checks, and whole runs of the wizard's steps
// against the scripted backend and the stand-in setup program, one per exit code.
#include "ScopedEnv.h"
#include "ScriptedWizardFixture.h"
#include "StandInSetup.h"
#include "installer/SaPasswordPolicy.h"
#include "installer/UnattendedOptions.h"
#include "installer/UnattendedSetup.h"
#include "runtime/Config.h"
#include "runtime/Globals.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

const char* const kProgram = "merkant-install";

// Prepends kProgram so each test case lists only the options. For example, args({"--instance",
// "KQ2"}) gives {"merkant-install", "--instance", "KQ2"}.
QStringList args(std::initializer_list<const char*> list)
{
    QStringList out = {kProgram};
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}

class UnattendedTest : public ScriptedWizardFixture {
protected:
    void SetUp() override
    {
        ScriptedWizardFixture::SetUp();
        for (const char* name : {"FAKE_SETUP_EXIT", "FAKE_SETUP_SUMMARY", "FAKE_SETUP_MARKER"})
            env.unset(name);
        // ProgramFiles is pointed at a folder inside the test's own directory and ProgramW6432 is
        // removed. Anything the run derives from these variables then stays inside the test
        // folder.
        env.set("ProgramFiles", QDir::toNativeSeparators(programDir() + "/pf").toLocal8Bit());
        env.unset("ProgramW6432");
        passwordFile = programDir() + "/sa.txt";
        writeFile(passwordFile, "\xEF\xBB\xBFJo-Jelszo1\r\nmasodik sor\r\n");
        marker = programDir() + "/instance-installed";
    }

    // The master database counts as reachable if the test says so or if a setup run has left the
    // marker. This is how a successful install makes the instance answer on the wizard's next
    // connection attempt.
    bool masterUp() const override { return masterAnswers || QFile::exists(marker); }

    // A failed open ends only this helper, because ASSERT returns from the enclosing void
    // function. The failure is still recorded, and the calling test carries on.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The stand-in setup program where the wizard looks for the 2005 setup; it brings the
    // instance up when installs is true.
    void placeSetup(bool installs)
    {
        const QString path = ProgramDir + "install" + QDir::separator() + "SQLEXPR.EXE";
        setupPath = path;
        QDir().mkpath(QFileInfo(path).path());
        // QFile::copy does not overwrite an existing file, so any copy left by an earlier call is
        // removed first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(standInSetupSource(), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        // Without the marker variable the setup still runs and exits, but it leaves no marker. The
        // instance then stays down unless masterAnswers is set, which is the "setupDoesNotHelp"
        // case.
        if (installs)
            env.set("FAKE_SETUP_MARKER", marker.toLocal8Bit());
    }

    bool setupRan() const { return QFile::exists(setupPath + ".args"); }

    // Runs the unattended mode with a command line; the printed lines land in out and err.
    int run(const QStringList& arguments, InstallWizard::CommandRunner runner = {})
    {
        // Both texts are cleared on each run, so loops that call run several times check only the
        // latest run's output.
        outText.clear();
        errText.clear();
        QTextStream out(&outText);
        QTextStream err(&errText);
        // A new UnattendedSetup is built on each run, writing into the two strings. When a test
        // gives no runner, an empty one is passed and the setup is started by a real process;
        // SetupThatCannotBeStarted relies on this.
        UnattendedSetup setup(*fGlobalDB->mscMaster, *fGlobalDB->mscMerkant, out, err,
                              std::move(runner));
        // run receives the parsed options even when parsing recorded an error. A bad command line
        // therefore ends through the same exit-code path and prints the same final result line.
        return setup.run(UnattendedOptions::parse(arguments), programDir() + "/merkant-install");
    }

    QStringList outLines() const
    {
        // Every printed line ends with '\n', which leaves one empty element after the split; only
        // that trailing element is dropped. For example, "a\n\nb\n" becomes {"a", "", "b", ""} and
        // then {"a", "", "b"}, so blank separator lines inside the output stay.
        QStringList l = outText.split('\n');
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }

    ScopedEnv env;
    QString passwordFile;
    QString marker;
    QString setupPath;
    QString outText;
    QString errText;
};

TEST_F(UnattendedTest, ExistingInstanceAndDatabaseAreRestoredAndRecorded)
{
    // The instance and the database both answer, so the run connects to both and goes straight to
    // the restore. No install or creation line appears in the expected output.
    masterAnswers = true;
    dbUp = true;
    const int rc = run(QStringList{kProgram, "--unattended", "--sa-password-file", passwordFile});
    EXPECT_EQ(rc, UnattendedSetup::Done) << errText.toStdString();
    EXPECT_EQ(
        outLines(),
        QStringList({"Kapcsolódás a(z) SQLEXPRESSKQ master adatbázisához ...",
                     "Sikeres master adatbázis kapcsolat!", "Kérem kattintson a Tovább gombra!", "",
                     "Kapcsolódás a(z) SQLEXPRESSKQ merkant adatbázisához ...",
                     "Sikeres adatbázis kapcsolat!", "Kérem kattintson a Tovább gombra!", "",
                     "A(z) merkant adatbázis visszaállítása ...",
                     "A(z) merkant adatbázis visszaállítva!", "", "Kilépési kód: 0 (kész)"}));
    EXPECT_TRUE(errText.isEmpty()) << errText.toStdString();
    // The first line of the password file, without its byte order mark and line end.
    ASSERT_FALSE(backend->opens().empty());
    // The first connection opened carries the password from the file's first line.
    EXPECT_EQ(backend->opens()[0].settings.password, "Jo-Jelszo1");
    ConfigRead("MSSQL");
    // The recorded connection combines this computer's name with the default instance, the default
    // database, the password read from the file, and "AUSERVER" and "sa".
    EXPECT_EQ(
        QStringList({Param0, Param1, Param2, Param3, Param4}),
        QStringList({TerminalName + "\\SQLEXPRESSKQ", "merkant", "AUSERVER", "sa", "Jo-Jelszo1"}));
    // No window, no dialog of the program's own.
    EXPECT_TRUE(dialogs.records.empty());
}

// From nothing: the stand-in setup installs the instance, the database is created and restored,
// with every option of the command line in its place.
TEST_F(UnattendedTest, InstallCreateAndRestoreWithTheOptionsGiven)
{
    placeSetup(true);
    answerOnceCreated();
    const QString backup = programDir() + "/alap.bak";
    writeFile(backup, "x");
    const QString folder = programDir() + "/adat";
    // The password comes from the variable named on the command line. It must reach both the
    // setup's SAPWD argument and the saved connection.
    env.set("MERKANT_SA", "Masik-Jelszo2");
    const int rc =
        run(QStringList{kProgram, "--unattended", "--server-type", "2005", "--instance", "KQ2",
                        "--database", "bolt", "--db-folder", folder, "--backup", backup, "--setup",
                        setupPath, "--sa-password-env", "MERKANT_SA"});
    EXPECT_EQ(rc, UnattendedSetup::Done) << errText.toStdString();
    const QStringList lines = outLines();
    for (const QString& l :
         {"MSSQL telepítés indítása ...", "MSSQL telepítés befejezve!",
          "Sikeres master adatbázis kapcsolat!", "A(z) bolt adatbázis létrehozása ...",
          "A(z) bolt adatbázis létrehozva!", "A(z) bolt adatbázis visszaállítva!"})
        EXPECT_TRUE(lines.contains(l)) << l.toStdString();
    // The steps in the wizard's order.
    EXPECT_LT(lines.indexOf("MSSQL telepítés befejezve!"),
              lines.indexOf("A(z) bolt adatbázis létrehozva!"));
    // Taken with the check above, this fixes the order install, then create, then restore.
    EXPECT_LT(lines.indexOf("A(z) bolt adatbázis létrehozva!"),
              lines.indexOf("A(z) bolt adatbázis visszaállítva!"));
    QFile received(setupPath + ".args");
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    const QString argsText = QString::fromUtf8(received.readAll());
    // The trailing "\n" makes the match stop at the end of the argument, so a longer instance name
    // that merely starts with KQ2 would not pass.
    EXPECT_TRUE(argsText.contains("INSTANCENAME=KQ2\n"));
    EXPECT_TRUE(argsText.contains("SAPWD=Masik-Jelszo2\n"));
    const QStringList sent = backend->statementTexts();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const QString& t) {
        // The creation statement begins with a space, and it places the data file in the
        // --db-folder folder, written with native separators and named after the database.
        return t.startsWith(" CREATE DATABASE [bolt]") &&
               t.contains(QDir::toNativeSeparators(folder) + QDir::separator() + "bolt.mdf");
    }));
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const QString& t) {
        return t.startsWith("RESTORE FILELISTONLY FROM DISK = N'" + backup + "'");
    }));
    EXPECT_TRUE(QDir(folder).exists());
    ConfigRead("MSSQL");
    EXPECT_EQ(Param0, TerminalName + "\\KQ2");
    EXPECT_EQ(Param1, "bolt");
    EXPECT_EQ(Param4, "Masik-Jelszo2");
}

// Each way a run can end, with the exit code and the lines that say why.
TEST_F(UnattendedTest, EveryOutcomeHasItsExitCode)
{
    // Each case names a way to end the run, the exit code expected for it, a status line that must
    // be printed, and an optional piece of the error output. An empty errText skips the error
    // check.
    const struct {
        const char* name;
        int rc;
        const char* outLine; // a status line printed on the way
        const char* errText; // part of the error output; empty: none
    } cases[] = {
        {"setupFails", UnattendedSetup::ServerUnreachable,
         "MSSQL telepítés sikertelen! Kilépési kód: 1", "Hiba az MSSQL telepítés alatt!"},
        {"setupDoesNotHelp", UnattendedSetup::ServerUnreachable, "MSSQL telepítés befejezve!", ""},
        {"creationFails", UnattendedSetup::CreationFailed, "Sikertelen adatbázis kapcsolat!",
         "Hiba a CREATE alatt!\nEredeti hiba: Database 'merkant' already exists."},
        {"restoreFails", UnattendedSetup::RestoreFailed,
         "A(z) merkant adatbázis visszaállítása ...",
         "Hiba a RESTORE alatt!\nEredeti hiba: Cannot open backup device."},
        {"databaseInUse", UnattendedSetup::RestoreFailed,
         "A(z) merkant adatbázis visszaállítása ...",
         "Nem; a --close-sessions kapcsolóval lezárja őket."},
        {"databaseInUseClosed", UnattendedSetup::Done,
         "A(z) merkant adatbázis többi kapcsolatának lezárása ...", "Igen (--close-sessions)."},
        {"configNotWritten", UnattendedSetup::ConfigNotWritten,
         "A(z) merkant adatbázis visszaállítva!", "Hiba a RESTORE alatt!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // Fresh state for each case.
        backend->clearRecords();
        QFile::remove(marker);
        QFile::remove(ConfigFilePath());
        QDir(ConfigFilePath()).removeRecursively();
        env.unset("FAKE_SETUP_EXIT");
        env.unset("FAKE_SETUP_MARKER");
        // rfind with position 0 is a prefix test. In cases whose names start with "setup" the
        // master database does not answer, so the run has to start the setup; in every other case
        // the instance is already up.
        masterAnswers = name.rfind("setup", 0) != 0;
        // Only creationFails finds the application database down, so only that case goes through
        // CREATE DATABASE. The others restore over an existing database.
        dbUp = name != "creationFails";
        backend->on([](const QString&) { return false; }, Reply::none()); // no-op rule
        QStringList extra;
        if (name == "setupFails") {
            placeSetup(true);
            env.unset("FAKE_SETUP_MARKER"); // the failed setup installs nothing
            env.set("FAKE_SETUP_EXIT", "1");
        } else if (name == "setupDoesNotHelp") {
            placeSetup(false);
        }
        auto armed = std::make_shared<bool>(true);
        if (name == "creationFails")
            backend->on(
                [armed](const QString& t) { return *armed && t.startsWith(" CREATE DATABASE"); },
                Reply::failure("Database 'merkant' already exists."));
        if (name == "restoreFails")
            backend->on(
                [armed](const QString& t) { return *armed && t.startsWith(" RESTORE DATABASE"); },
                Reply::failure("Cannot open backup device.", {3201}));
        if (name.rfind("databaseInUse", 0) == 0) {
            // The post-decrement makes only the first matching restore fail. The counter goes 1 >
            // 0 (true) and becomes 0, then 0 > 0 is false. Without --close-sessions the run stops
            // at RestoreFailed; with it, the sessions are closed and the second restore succeeds.
            auto once = std::make_shared<int>(1);
            backend->on(
                [armed, once](const QString& t) {
                    return *armed && t.startsWith(" RESTORE DATABASE") && (*once)-- > 0;
                },
                Reply::failure("Exclusive access could not be obtained because the database is "
                               "in use.",
                               {3101}));
            if (name == "databaseInUseClosed")
                extra << "--close-sessions";
        }
        if (name == "configNotWritten")
            QDir().mkpath(ConfigFilePath()); // a folder where the file should go

        const int rc =
            run(QStringList{kProgram, "--unattended", "--sa-password-file", passwordFile} + extra);
        *armed = false;
        EXPECT_EQ(rc, c.rc) << outText.toStdString() << errText.toStdString();
        EXPECT_TRUE(outLines().contains(QString::fromUtf8(c.outLine))) << outText.toStdString();
        // Whatever the outcome, the last printed line is the result line for the exit code.
        EXPECT_EQ(outLines().last(), UnattendedSetup::resultLine(c.rc));
        if (*c.errText)
            EXPECT_TRUE(errText.contains(QString::fromUtf8(c.errText))) << errText.toStdString();
        // isFile is false for the folder made in configNotWritten. So a config file counts as
        // recorded only when the run ends with Done.
        const bool recorded = QFileInfo(ConfigFilePath()).isFile();
        EXPECT_EQ(recorded, c.rc == UnattendedSetup::Done);
    }
    // Removes the folder that the last case, configNotWritten, leaves at the config path.
    QDir(ConfigFilePath()).removeRecursively();
}

// A setup program that is missing or does not start ends the run with one line that says so and
// its own exit code: the wizard would report "MSSQL telepítés befejezve!" for a setup that never
// ran, and the run would end as if the server did not answer after it.
TEST_F(UnattendedTest, SetupMissingOrNotStartedEndsTheRunWithOneLine)
{
    // This matches the path placeSetup writes to, so the expected error lines name the exact file.
    const QString path = ProgramDir + "install" + QDir::separator() + "SQLEXPR.EXE";
    int runs = 0;
    // This runner starts no process. It counts its calls and reports a failed start, which
    // separates "never tried" (a missing file, 0 calls) from "tried and refused" (1 call).
    const InstallWizard::CommandRunner refused = [&](const QString&, bool, bool, bool) {
        ++runs;
        return CommandOutcome(false);
    };
    const struct {
        const char* name;
        bool placed;
        InstallWizard::CommandRunner runner;
        int rc;
        QString errLine;
        int runs;
    } cases[] = {
        {"missing", false, refused, UnattendedSetup::BadOptions,
         "Az MSSQL telepítő programja nem található: " + path, 0},
        {"notStarted", true, refused, UnattendedSetup::SetupNotStarted,
         "Az MSSQL telepítő programja nem indítható: " + path, 1},
    };
    // Each case first removes the file. The missing case then runs without a setup, while the
    // notStarted case places one that the refusing runner will not start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (c.placed)
            placeSetup(true);
        runs = 0;
        const int rc = run(
            QStringList{kProgram, "--unattended", "--sa-password-file", passwordFile}, c.runner);
        EXPECT_EQ(rc, c.rc) << outText.toStdString();
        // The error output must be exactly one line, with no further report after it.
        EXPECT_EQ(errText, c.errLine + "\n");
        EXPECT_EQ(runs, c.runs);
        EXPECT_FALSE(outLines().contains("MSSQL telepítés befejezve!")) << outText.toStdString();
        EXPECT_EQ(outLines().last(), UnattendedSetup::resultLine(c.rc));
        EXPECT_FALSE(QFile::exists(ConfigFilePath()));
        EXPECT_FALSE(setupRan());
    }
}

// The same through the real process start: a file that the system refuses to start.
TEST_F(UnattendedTest, SetupThatCannotBeStartedEndsTheRunWithOneLine)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows starts the setup through cmd.exe's start command, which opens any "
                    "file by its type: there is no file that the interpreter refuses to start "
                    "while the interpreter itself starts (covered with a refusing runner above)";
#endif
    placeSetup(true);
    // Only owner read and write are left, so the system refuses to execute the file while it still
    // exists.
    QFile::setPermissions(setupPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const int rc = run(QStringList{kProgram, "--unattended", "--sa-password-file", passwordFile});
    EXPECT_EQ(rc, UnattendedSetup::SetupNotStarted) << outText.toStdString();
    EXPECT_EQ(errText, "Az MSSQL telepítő programja nem indítható: " + setupPath + "\n");
    EXPECT_FALSE(outLines().contains("MSSQL telepítés befejezve!")) << outText.toStdString();
    EXPECT_FALSE(setupRan());
}

// A password that the server's policy refuses stops the run before the setup starts, unless the
// command line accepts it.
TEST_F(UnattendedTest, WeakPasswordStopsBeforeTheSetup)
{
    placeSetup(true);
    writeFile(passwordFile, "titok\n");
    int rc = run(QStringList{kProgram, "--unattended", "--sa-password-file", passwordFile});
    EXPECT_EQ(rc, UnattendedSetup::BadOptions);
    EXPECT_FALSE(setupRan());
    // The policy's message separates its lines with '\r'. The unattended output prints them with
    // '\n', so the expected text is converted the same way before it is searched for.
    EXPECT_TRUE(errText.contains(SaPasswordPolicy::missing("titok").replace('\r', '\n')));
    EXPECT_TRUE(errText.contains("--weak-password-ok"));
    EXPECT_FALSE(QFile::exists(ConfigFilePath()));

    answerOnceCreated();
    // The same weak password passes once --weak-password-ok is given, and the setup then starts.
    rc = run(QStringList{kProgram, "--unattended", "--sa-password-file", passwordFile,
                         "--weak-password-ok"});
    EXPECT_EQ(rc, UnattendedSetup::Done) << errText.toStdString();
    EXPECT_TRUE(setupRan());
}

// Wrong command lines: a clear sentence, exit code 2, and nothing touched (no connection, no
// setup, no file).
TEST_F(UnattendedTest, BadOptionsChangeNothing)
{
    placeSetup(true);
    env.set("MERKANT_SA", "Jo-Jelszo1");
    // The variable is removed for sure, so the case that names it always finds it missing.
    env.unset("NINCS_ILYEN_VALTOZO");
    const QString missingFile = programDir() + "/nincs.txt";
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {args({"--unattended", "--server-type", "2017"}),
         "Ismeretlen szerver változat: 2017 (2005, 2014 vagy 2019 lehet)."},
        {args({"--unattended", "--sa-password", "Titok-123"}),
         "Az SA jelszó nem adható meg a parancssorban"},
        {args({"--unattended", "--sapwd=Titok-123"}),
         "--sa-password-file vagy a --sa-password-env"},
        {args({"--unattended", "--sa-password-env", "NINCS_ILYEN_VALTOZO"}),
         "A(z) NINCS_ILYEN_VALTOZO környezeti változó nincs beállítva vagy üres."},
        {QStringList{kProgram, "--unattended", "--sa-password-file", missingFile},
         "Az SA jelszó fájlja nem olvasható: "},
        {QStringList{kProgram, "--unattended", "--sa-password-file", passwordFile,
                     "--sa-password-env", "MERKANT_SA"},
         "nem mindkettőből"},
        {QStringList{kProgram, "--unattended", "--backup", missingFile},
         "A mentés fájlja nem található: "},
        {QStringList{kProgram, "--unattended", "--setup", missingFile},
         "Az MSSQL telepítő programja nem található: "},
        {args({"--unattended", "--instance", "rossz nev"}), "Érvénytelen példánynév: rossz nev"},
        {args({"--unattended", "--instance", "TIZENHETKARAKTERES"}), "Érvénytelen példánynév"},
        {args({"--unattended", "--database", " "}), "Az adatbázis neve üres"},
        {args({"--unattended", "--db-folder", ""}), "Az adatbázis fájljainak helye"},
        {args({"--unattended", "--bogus"}), "Unknown option 'bogus'."},
        {args({"--unattended", "--instance"}), "Missing value after '--instance'."},
        {args({"--unattended", "valami"}), "Ismeretlen paraméter: valami"},
        {args({"--server-type", "2005"}), "csak a --unattended kapcsolóval együtt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const int rc = run(c.arguments);
        EXPECT_EQ(rc, UnattendedSetup::BadOptions);
        EXPECT_TRUE(errText.contains(QString::fromUtf8(c.error))) << errText.toStdString();
        // A password given on the command line must never be echoed back in the error output.
        EXPECT_FALSE(errText.contains("Titok-123"));
        // For a bad command line, the standard output holds only the result line.
        EXPECT_EQ(outLines(),
                  QStringList{UnattendedSetup::resultLine(UnattendedSetup::BadOptions)});
    }
    // After all cases, no connection has been opened, the setup has not started, and no config
    // file or database folder has been made.
    EXPECT_TRUE(backend->opens().empty());
    EXPECT_FALSE(setupRan());
    EXPECT_FALSE(QFile::exists(ConfigFilePath()));
    EXPECT_FALSE(QDir(ProgramDir + "db").exists());
}

TEST(UnattendedOptionsTest, ModeHelpAndValues)
{
    EXPECT_TRUE(UnattendedOptions::requested(args({"--unattended"})));
    EXPECT_TRUE(UnattendedOptions::requested(args({"--help"})));
    EXPECT_TRUE(UnattendedOptions::requested(args({"-h"})));
    EXPECT_FALSE(UnattendedOptions::requested(args({})));
    EXPECT_FALSE(UnattendedOptions::requested(args({"cdsGlobalFtp.cds"})));
    // The first element is taken as the program, so "--unattended" in that position selects
    // nothing.
    EXPECT_FALSE(UnattendedOptions::requested(QStringList{"--unattended"})); // the program itself
    // Every spelling the parser accepts selects the mode (one dash used to start the wizard).
    for (const char* a : {"-unattended", "-help"}) {
        EXPECT_TRUE(UnattendedOptions::requested(args({a}))) << a;
        const UnattendedOptions parsed = UnattendedOptions::parse(args({a}));
        EXPECT_TRUE(parsed.error.isEmpty()) << a;
    }
    EXPECT_FALSE(UnattendedOptions::requested(args({"unattended"})));

    const UnattendedOptions help = UnattendedOptions::parse(args({"--help"}));
    EXPECT_TRUE(help.help);
    EXPECT_TRUE(help.error.isEmpty());
    const QString text = UnattendedOptions::helpText();
    for (const char* option :
         {"--unattended", "--server-type <változat>", "--instance <név>", "--database <név>",
          "--db-folder <mappa>", "--backup <fájl>", "--setup <fájl>", "--sa-password-file <fájl>",
          "--sa-password-env <változó>", "--weak-password-ok", "--close-sessions", "-h, --help"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(option))) << option;
    // The help text lists every exit code from 0 to 7, each with two spaces on both sides.
    for (int rc = 0; rc <= 7; ++rc)
        EXPECT_TRUE(text.contains(QString("  %1  ").arg(rc))) << rc;

    const UnattendedOptions o = UnattendedOptions::parse(
        args({"--unattended", "--server-type", "2019", "--instance", "KQ_1$", "--database", "uj",
              "--close-sessions", "--weak-password-ok"}));
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(o.serverType, 2);
    EXPECT_EQ(o.instance, "KQ_1$");
    EXPECT_EQ(o.database, "uj");
    // No password option was given; parsing still succeeds, and the flag stays false.
    EXPECT_FALSE(o.hasSaPassword);
    EXPECT_TRUE(o.closeSessions);
    EXPECT_TRUE(o.weakPasswordOk);
    EXPECT_EQ(UnattendedOptions::parse(args({"--unattended"})).serverType, -1);
}

// The program itself, started without any display: the help and a bad option need none.
TEST(UnattendedProgramTest, RunsWithoutADisplay)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // With the display variables removed, --help and a bad option must still work without a
    // graphical platform.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        e.remove(name);
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(MERKANT_INSTALL_PROGRAM, {"--help"});
    // The process gets up to 20 seconds to finish; if it does not, the test stops here.
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(help.contains("--sa-password-file <fájl>")) << help.toStdString();

    p.start(MERKANT_INSTALL_PROGRAM, {"--unattended", "--server-type", "1999"});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), UnattendedSetup::BadOptions);
    // The rejected version is named in the error output, and the standard output holds only the
    // result line.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("1999"));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              UnattendedSetup::resultLine(UnattendedSetup::BadOptions));
}

} // namespace
