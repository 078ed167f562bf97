/*
 * Tests WriteLog, which gathers time-stamped lines in memory and writes them to a log file under
 * txt in the program folder. The first number picks the kind of call. Kind 0 drops the lines
 * gathered so far and starts again with its own line. Kind 1 only adds a line in memory, kind 2
 * adds one and rewrites the whole file in CP1250 with CRLF line ends, and any other kind is
 * ignored. The two switches decide whether the date and the terminal name go into the file name.
 */
#include "RuntimeFixture.h"

#include "platform/Error.h"
#include "platform/text/Cp1250.h"
#include "runtime/Workstation.h"

namespace {

using LogTest = RuntimeFixture;

TEST_F(LogTest, FileNameFollowsTheDateAndTerminalSwitches)
{
    struct Case {
        bool withDate, withTerminal;
        const char* name;
    };
    // With the fixture's clock on 2026.12.10, the date part of the name is 261210 (two-digit year,
    // month, day), and the terminal part is GEP1.
    const Case cases[] = {
        {true, false, "setupLog261210.txt"},
        {false, false, "setupLog.txt"},
        {true, true, "setupLog261210GEP1.txt"},
        {false, true, "setupLogGEP1.txt"},
    };
    for (const Case& c : cases) {
        WriteLog(2, "sor", c.withDate, c.withTerminal);
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("txt/") + c.name))) << c.name;
        // The path is checked both on disk and as LogFilePath computes it from ProgramDir, the txt
        // folder and the platform separator.
        EXPECT_EQ(LogFilePath(c.withDate, c.withTerminal),
                  ProgramDir + "txt" + PlatformSep() + QString::fromLatin1(c.name));
    }
}

TEST_F(LogTest, LinesCarryTheTimeStampAndKindZeroStartsANewLog)
{
    clock.current = QDateTime(QDate(2026, 3, 4), QTime(7, 8, 9, 45));
    WriteLog(1, "régi", true, false);
    WriteLog(0, "első", true, false);
    // Adding 1500 ms turns 09.045 into 10.545, so the milliseconds are always printed as three
    // digits.
    clock.current = clock.current.addMSecs(1500);
    WriteLog(1, "második", true, false);
    // Kinds 7 and -1 add no line.
    WriteLog(7, "semmi", true, false);
    WriteLog(-1, "semmi", true, false);
    EXPECT_EQ(LogLines(),
              QStringList({"2026.03.04 07:08:09.045 első", "2026.03.04 07:08:10.545 második"}));
}

TEST_F(LogTest, KindOneNeverTouchesTheDisk)
{
    WriteLog(0, "a", true, false);
    WriteLog(1, "b", true, false);
    EXPECT_FALSE(QDir(path("txt")).exists());
}

TEST_F(LogTest, AcrossMidnightANewFileStillHoldsTheEarlierLines)
{
    // The file name follows the clock at each kind 2 write, so this write and the next one land in
    // different files.
    clock.current = QDateTime(QDate(2026, 12, 10), QTime(23, 59, 59, 500));
    WriteLog(0, "este", true, false);
    WriteLog(2, "mentés", true, false);
    clock.current = QDateTime(QDate(2026, 12, 11), QTime(0, 0, 1, 0));
    WriteLog(2, "éjfél után", true, false);

    const QByteArray first = readBytes(path("txt/setupLog261210.txt"));
    const QByteArray second = readBytes(path("txt/setupLog261211.txt"));
    EXPECT_EQ(first, platform::toCp1250("2026.12.10 23:59:59.500 este\r\n"
                                        "2026.12.10 23:59:59.500 mentés\r\n"));
    // The change of date does not clear the lines in memory, so the new day's file starts with the
    // whole of the earlier day's content.
    EXPECT_EQ(second, first + platform::toCp1250("2026.12.11 00:00:01.000 éjfél után\r\n"));
}

TEST_F(LogTest, TheFileIsReplacedWholeOnEveryWrite)
{
    // A 10000-byte old file leaves nothing behind, so the write neither appends nor overwrites
    // only the start of the file.
    writeBytes(path("txt/setupLog.txt"), QByteArray(10000, 'x'));
    WriteLog(0, "új", false, false);
    WriteLog(2, "kész", false, false);
    EXPECT_EQ(readBytes(path("txt/setupLog.txt")),
              platform::toCp1250("2026.12.10 09:30:00.000 új\r\n2026.12.10 09:30:00.000 kész\r\n"));
}

TEST_F(LogTest, AnUnwritableFolderReachesTheCaller)
{
    // A plain file named txt stands where the folder would have to be created, so the write has to
    // fail.
    writeBytes(path("txt"), "a file where the folder should be");
    EXPECT_THROW(WriteLog(2, "x", true, false), platform::Error);
    EXPECT_EQ(LogLines().size(), 1); // the line is kept for the next write
}

} // namespace
