/*
 * Checks RunCommand, which starts a command line and returns whether the program ran. A program
 * that does not exist gives false and, only when the third argument is true, exactly one plain box
 * with the error number. With the second argument true the call returns only after the program has
 * ended; with it false the call returns while the program still runs. The fixture routes dialogs
 * to a recording fake for each test and clears every service afterwards.
 */
#include "runtime/RunCommand.h"

#include "platform/os/Process.h"
#include "platform/os/TestSeams.h"
#include "runtime/Services.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::FakeDialogs;

namespace {

class RunCommandTest : public ::testing::Test {
protected:
    // Only the dialogs slot is filled, so any box RunCommand raises lands in dialogs.records;
    // TearDown puts back the empty set so no later test sees this fake.
    void SetUp() override { setServices({nullptr, nullptr, &dialogs, nullptr}); }
    void TearDown() override { setServices({}); }

    FakeDialogs dialogs;
    // A fresh empty folder for each test: paths inside it name programs that do not exist, and the
    // shell scripts write their marker files there.
    QTemporaryDir dir;
};

TEST_F(RunCommandTest, MissingProgramShowsErrorNumberTwoWhenShown)
{
    const QString missing = dir.filePath("SQLEXPR.EXE");
    // Both values of the fourth argument must report the same way, so the records are cleared each
    // round and exactly one box is required each time.
    for (const bool asPath : {false, true}) {
        dialogs.records.clear();
        EXPECT_FALSE(RunCommand(missing, true, true, asPath));
        ASSERT_EQ(dialogs.records.size(), 1u);
        EXPECT_EQ(dialogs.records[0].kind, FakeDialogs::Kind::Box);
        EXPECT_EQ(dialogs.records[0].boxKind, platform::BoxKind::Plain);
        EXPECT_EQ(dialogs.records[0].text, "GetLastError 2");
    }
    // Through the command interpreter prefix the same.
    dialogs.records.clear();
    // A missing program behind the command interpreter prefix and its trailing switch must still
    // give one box with the same text.
    EXPECT_FALSE(RunCommand("cmd.exe /c Start /wait " + missing + " /qb", true, true, false));
    EXPECT_EQ(dialogs.texts(FakeDialogs::Kind::Box), QStringList{"GetLastError 2"});
}

TEST_F(RunCommandTest, MissingProgramIsSilentWhenHidden)
{
    EXPECT_FALSE(RunCommand(dir.filePath("SQLEXPR.EXE"), true, false, false));
    EXPECT_FALSE(RunCommand(dir.filePath("SQLEXPR.EXE"), false, false, true));
    EXPECT_TRUE(dialogs.records.empty());
}

#ifdef Q_OS_WIN
// On Windows the shell-driven tests end at once as skipped; elsewhere the macro expands to a no-op
// expression, so the call site still needs its semicolon.
#define SKIP_THE_SHELL_ON_WINDOWS()                                                                \
    GTEST_SKIP()                                                                                   \
        << "the program is the POSIX shell; on Windows the real programs are the stand-in "        \
           "setup program (installer_setup_run_test, installer_alive_window_test)"
#else
#define SKIP_THE_SHELL_ON_WINDOWS() static_cast<void>(0)
#endif

TEST_F(RunCommandTest, WaitsForARealProgramToEnd)
{
    SKIP_THE_SHELL_ON_WINDOWS();
    // The file appears only after the program's pause: with Wait it is there on return.
    const QString marker = dir.filePath("ended");
    // The 0.3 second sleep puts the marker's creation well after the start, so finding the marker
    // on return shows the call really waited.
    const QString script = "sleep 0.3; echo x > " + marker;
    EXPECT_TRUE(
        RunCommand("cmd.exe /c Start /wait sh -c " + platform::Process::quoteArgument(script), true,
                   true, false));
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_TRUE(dialogs.records.empty());
}

TEST_F(RunCommandTest, WithoutWaitReturnsWhileTheProgramRuns)
{
    SKIP_THE_SHELL_ON_WINDOWS();
    // The program waits for a file the test creates only after RunCommand has returned.
    const QString go = dir.filePath("go");
    const QString done = dir.filePath("done");
    // The script polls every 0.05 seconds for at most 100 rounds, about 5 seconds, then writes the
    // done file whether or not go appeared. A call that wrongly waits therefore returns after the
    // loop with done present and fails the check below instead of hanging.
    const QString script = QString("i=0; while [ ! -f %1 ] && [ $i -lt 100 ]; do sleep 0.05; "
                                   "i=$((i+1)); done; echo x > %2")
                               .arg(go, done);
    EXPECT_TRUE(
        RunCommand("sh -c " + platform::Process::quoteArgument(script), false, false, false));
    EXPECT_FALSE(QFile::exists(done));
    // Creating go lets the background script finish early instead of polling out its full 5
    // seconds.
    QFile(go).open(QIODevice::WriteOnly);
}

} // namespace
