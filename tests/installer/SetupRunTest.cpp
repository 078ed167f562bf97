// The install and removal steps run for real through RunCommand against a stand-in setup program
// that writes down the arguments it received; and the first step against a machine without any
// SQL Server, through the real connection backend.
#include "StandInSetup.h"
#include "installer/InstallWizard.h"
#include "installer/InstallerSettings.h"
#include "runtime/Globals.h"
#include "runtime/uGlobalDB.h"
#include "support/AppFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class SetupRunTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        wizard = std::make_unique<InstallWizard>(*fGlobalDB->mscMaster, *fGlobalDB->mscMerkant);
        wizard->FormShow(QCoreApplication::applicationFilePath());
    }
    void TearDown() override
    {
        wizard.reset();
        AppFixture::TearDown();
    }

    // Puts the stand-in setup program at path.
    static void placeSetup(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::copy(standInSetupSource(), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }

    // The arguments the stand-in received, one per line; empty when it wrote nothing (yet).
    static QStringList received(const QString& path)
    {
        QFile f(path + ".args");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    std::unique_ptr<InstallWizard> wizard;
};

TEST_F(SetupRunTest, InstallOf2005WithDefaultsReachesTheSetupSwitchBySwitch)
{
    const QString setup = wizard->fields().edtSQLEXPREXE; // the program folder's install folder
    placeSetup(setup);
    wizard->btnInstallClick();
    // The stand-in writes its file only when it ends: the step waited for it.
    EXPECT_EQ(received(setup),
              QStringList({"/qb", "PIDKEY=" + InstallerSettings::productKey(), "ADDLOCAL=All",
                           "INSTANCENAME=SQLEXPRESSKQ", "SECURITYMODE=SQL",
                           "SAPWD=" + InstallerSettings::defaultSaPassword(),
                           "DISABLENETWORKPROTOCOLS=0"}));
    EXPECT_TRUE(dialogs.records.empty());
    EXPECT_EQ(wizard->statusLines().mid(1, 1), QStringList{"MSSQL telepítés befejezve!"});
}

TEST_F(SetupRunTest, ValuesWithBlanksAndQuotesArriveWhole)
{
    QTemporaryDir dir(QDir::tempPath() + "/merkant program XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString setup = dir.filePath("install/SQLEXPR2019_x64_ENU.EXE");
    placeSetup(setup);
    WizardFields& f = wizard->fields();
    f.CblDataBaseTyp = 2;
    f.edtSQLEXPREXE = setup;
    f.edtSAPWD = "Ti tok\"9\\";
    f.edtINSTANCENAME = "KQ";
    wizard->btnInstallClick();
    EXPECT_EQ(received(setup),
              QStringList({"/QS", "/ACTION=Install", "/FEATURES=SQL", "/INSTANCENAME=KQ",
                           "/IACCEPTSQLSERVERLICENSETERMS",
                           "/AGTSVCACCOUNT=NT AUTHORITY\\Network Service", "/ERRORREPORTING=1",
                           "/AGTSVCSTARTUPTYPE=Automatic", "/BROWSERSVCSTARTUPTYPE=Automatic",
                           "/SAPWD=Ti tok\"9\\", "/SECURITYMODE=SQL", "/NPENABLED=1",
                           "/TCPENABLED=1", "/SQLCOLLATION=Hungarian_CI_AS"}));
    EXPECT_TRUE(dialogs.records.empty());

    QFile::remove(setup + ".args");
    wizard->btnRemoveClick();
    EXPECT_EQ(received(setup), QStringList({"/QS", "/Action=Uninstall",
                                            "/FEATURES=SQL,AS,RS,IS,Tools", "/INSTANCENAME=KQ"}));
}

// Metacharacters of the command interpreter in the SA password or in the setup folder: the
// program still starts, is waited for, and receives the password whole.
TEST_F(SetupRunTest, InterpreterMetacharactersArriveWhole)
{
    const struct {
        int entry;
        const char* folder;
        const char* password;
        const char* passwordSwitch;
    } cases[] = {
        {0, "merkant-XXXXXX", "a&b", "SAPWD="},
        {2, "R&D (x86) XXXXXX", "x|y<z>w^v(u)", "/SAPWD="},
        {1, "merkant-XXXXXX", "q\"&r", "/SAPWD="},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir(QDir::tempPath() + "/" + QString::fromUtf8(c.folder));
        ASSERT_TRUE(dir.isValid());
        const QString setup = dir.filePath("install/SQLEXPR.EXE");
        placeSetup(setup);
        WizardFields& f = wizard->fields();
        f.CblDataBaseTyp = c.entry;
        f.edtSQLEXPREXE = setup;
        f.edtSAPWD = QString::fromUtf8(c.password);
        wizard->btnInstallClick();
        const QStringList args = received(setup);
        EXPECT_EQ(args.size(), c.entry == 0 ? 7 : 14) << c.password;
        EXPECT_TRUE(args.contains(QString::fromUtf8(c.passwordSwitch) + f.edtSAPWD))
            << c.password << ": " << args.join(u'|').toStdString();
        EXPECT_TRUE(dialogs.records.empty()) << c.password;
    }
}

// The command interpreter would put a variable's value in place of "%PATH%": such a value is
// refused with a message before anything runs (no setup, no connection, no status line).
TEST_F(SetupRunTest, PercentSignInASetupValueIsRefusedBeforeAnythingRuns)
{
    const QString setup = wizard->fields().edtSQLEXPREXE;
    placeSetup(setup);
    const struct {
        const char* field;
        std::function<void(WizardFields&)> set;
        std::function<void(InstallWizard&)> step;
    } cases[] = {
        {"SAPWD", [](WizardFields& f) { f.edtSAPWD = "Ti%PATH%tok"; },
         [](InstallWizard& w) { w.btnTovabbMssqlClick(); }},
        {"INSTANCENAME", [](WizardFields& f) { f.edtINSTANCENAME = "KQ%"; },
         [](InstallWizard& w) { w.btnInstallClick(); }},
        {"REMOVE", [](WizardFields& f) { f.edtREMOVE = "%ALL%"; },
         [](InstallWizard& w) { w.btnRemoveClick(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        wizard->FormShow(QCoreApplication::applicationFilePath());
        dialogs.records.clear();
        c.set(wizard->fields());
        c.step(*wizard);
        EXPECT_EQ(received(setup), QStringList()); // the setup program never ran
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("A(z) ") + c.field +
                                                     " mező értéke nem tartalmazhat %-jelet"))
            << dialogs.messages()[0].toStdString();
        EXPECT_EQ(wizard->statusLines(), QStringList());
        EXPECT_EQ(wizard->page(), InstallWizard::tsUdv);
    }
    // Fixed, the same step runs.
    wizard->FormShow(QCoreApplication::applicationFilePath());
    wizard->fields().edtSAPWD = "Titok";
    wizard->btnInstallClick();
    EXPECT_TRUE(received(setup).contains("SAPWD=Titok"));
}

TEST_F(SetupRunTest, RemovalOf2005)
{
    const QString setup = wizard->fields().edtSQLEXPREXE;
    placeSetup(setup);
    wizard->btnRemoveClick();
    EXPECT_EQ(received(setup), QStringList({"/qb", "REMOVE=ALL", "INSTANCENAME=SQLEXPRESSKQ"}));
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit);
}

TEST_F(SetupRunTest, MissingSetupProgramIsReportedAndTheStepCarriesOn)
{
    wizard->btnInstallClick();
    EXPECT_EQ(dialogs.texts(platform::FakeDialogs::Kind::Box), QStringList{"GetLastError 2"});
    EXPECT_EQ(wizard->statusLines(),
              QStringList({"MSSQL telepítés indítása ...", "MSSQL telepítés befejezve!", ""}));
}

// No SQL Server on this machine: the first "Tovább" gives up within the connection time-out and
// shows the setup page; the second finds no setup program and stays there.
TEST_F(SetupRunTest, WithoutAnyServerTheWizardWalksThroughPagesZeroAndOne)
{
    QFile settings(ProgramDir + "settings.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Installer]\r\nConnectTimeout=2\r\n");
    settings.close();
    wizard->btnTovabbUdvClick();
    EXPECT_EQ(fGlobalDB->mscMaster->connectTimeout(), 2);
    EXPECT_FALSE(wizard->MasterOnline());
    EXPECT_EQ(wizard->page(), InstallWizard::tsMssql);
    EXPECT_TRUE(wizard->statusLines().contains("Sikertelen master adatbázis kapcsolat!"));
    EXPECT_TRUE(dialogs.records.empty());

    // Page 1 without a setup program in the install folder: the start fails, the instance still
    // does not answer, and the wizard stays on the setup page.
    const int before = wizard->statusLines().size();
    wizard->btnTovabbMssqlClick();
    EXPECT_EQ(dialogs.texts(platform::FakeDialogs::Kind::Box), QStringList{"GetLastError 2"});
    EXPECT_EQ(wizard->statusLines().mid(before),
              QStringList({"MSSQL telepítés indítása ...", "MSSQL telepítés befejezve!", "",
                           "Sikertelen master adatbázis kapcsolat!",
                           "Kérem kattintson a Tovább gombra!", ""}));
    EXPECT_EQ(wizard->page(), InstallWizard::tsMssql);
}

} // namespace
