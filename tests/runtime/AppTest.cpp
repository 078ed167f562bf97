#include "support/AppFixture.h"

#include "app/ProgramName.h"

#include "installer/uMerkantInstall.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

namespace {

const QString binary = QStringLiteral(MERKANT_INSTALL_BINARY);
// The program's file name in the test's program folder, as the system names programs.
#ifdef Q_OS_WIN
const QString programFile = QStringLiteral("merkant-install.exe");
#else
const QString programFile = QStringLiteral("merkant-install");
#endif
const QString expectedVersion = QStringLiteral("Ver.:%1.%2.%3.%4.")
                                    .arg(MERKANT_VERSION_MAJOR)
                                    .arg(MERKANT_VERSION_MINOR)
                                    .arg(MERKANT_VERSION_RELEASE, 2, 10, QChar('0'))
                                    .arg(MERKANT_VERSION_BUILD, 2, 10, QChar('0'));

TEST(Program, WithoutADisplayItSaysHowToRunItAndStops)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows always has its window system: there is no start without a display";
#endif
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(binary, {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains("no display")) << err.toStdString();
    EXPECT_TRUE(err.contains("xvfb-run")) << err.toStdString();
    EXPECT_TRUE(err.contains("QT_QPA_PLATFORM=vnc")) << err.toStdString();
}

TEST(Program, ItsNameIsNeverAppendedToTheCaptions)
{
    const QString before = QCoreApplication::applicationName();
    NameTheProgram();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Merkant telepítő");
    // The display name still follows the application name, so none of its own was set: Qt would
    // append such a name to every caption ("ÜZENET - Merkant telepítő").
    QCoreApplication::setApplicationName("más");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "más");
    QCoreApplication::setApplicationName(before);
}

// The real program file placed in the test's program folder: its embedded version shows in the
// main window's caption once the window is shown.
class ProgramWindow : public AppFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tempDir.isValid());
        ASSERT_TRUE(QFile::copy(binary, tempDir.path() + "/" + programFile));
        setServices({&waiter, &keys, &dialogs, &clock});
        CreateFamilyObjects(tempDir.path() + "/" + programFile);
    }
};

TEST_F(ProgramWindow, TheProgramCarriesItsVersion)
{
    EXPECT_EQ(ProgramName, "merkant-install");
    EXPECT_EQ(GetVersionString(ProgramDir + programFile), expectedVersion);
    EXPECT_EQ(VersionCode, VersionToCode(expectedVersion));
}

// The window's caption names the running program's version; this test program carries none, so
// the caption ends after the dash.
TEST_F(ProgramWindow, ShowingTheMainWindowSetsItsCaption)
{
    fMerkantInstall->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(fMerkantInstall->windowTitle(),
              "Merkant telepítő - " + GetVersionString(QCoreApplication::applicationFilePath()));
    EXPECT_TRUE(fMerkantInstall->windowTitle().startsWith("Merkant telepítő - "));
    fMerkantInstall->close();
}

} // namespace
