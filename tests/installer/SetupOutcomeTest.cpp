// How the setup and removal steps report the setup program's outcome: the stand-in setup program
// runs for real and ends with the chosen exit code after writing a summary log where the vendor's
// setup writes it; codes that need more than the eight bits a process exit carries here come from
// a runner that reports them.
#include "installer/SetupOutcome.h"
#include "ScopedEnv.h"
#include "StandInSetup.h"
#include "installer/InstallWizard.h"
#include "runtime/Globals.h"
#include "runtime/uGlobalDB.h"
#include "support/AppFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

// Lets GoogleTest print QString values in failure messages as quoted UTF-8 text rather than as raw
// object bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using platform::FakeDialogs;

namespace {

// Indexed by the server type entry (0, 1, 2), each tail relative to a program files folder;
// summaryOf and the candidate test index it the same way, so its order must follow the entry
// numbers.
const char* const kLogTails[] = {
    "Microsoft SQL Server/90/Setup Bootstrap/LOG/Summary.txt",
    "Microsoft SQL Server/120/Setup Bootstrap/Log/Summary.txt",
    "Microsoft SQL Server/150/Setup Bootstrap/Log/Summary.txt",
};

// Each test gets a fresh wizard and an environment in which the only program files folder lies
// under the test's program directory, so summary logs are written and looked for where the test
// controls them.
class SetupOutcomeTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        programFiles = programDir() + "/Program Files";
        // The native form is used because the expected messages compare against summaryOf, which
        // also uses native separators.
        env.set("ProgramFiles", QDir::toNativeSeparators(programFiles).toLocal8Bit());
        // With ProgramW6432 set, its folder would be the first candidate (see the candidate test),
        // and the message would name a path other than summaryOf's.
        env.unset("ProgramW6432");
        env.unset("ProgramFiles(x86)");
        env.unset("FAKE_SETUP_EXIT");
        env.unset("FAKE_SETUP_SUMMARY");
        env.unset("FAKE_SETUP_SUMMARY_TEXT");
        env.unset("FAKE_SETUP_MARKER");
        // The wizard takes the master and merkant connections by reference, so it is built after
        // the base fixture set them up.
        wizard = std::make_unique<InstallWizard>(*fGlobalDB->mscMaster, *fGlobalDB->mscMerkant);
        wizard->FormShow(QCoreApplication::applicationFilePath());
    }
    void TearDown() override
    {
        // The wizard is destroyed first, while the connections it refers to still exist under the
        // base fixture.
        wizard.reset();
        AppFixture::TearDown();
    }

    // The stand-in setup program at the setup path of a server type entry.
    void placeSetup(int entry)
    {
        wizard->fields().CblDataBaseTyp = entry;
        wizard->CblDataBaseTypChange();
        const QString path = wizard->fields().edtSQLEXPREXE;
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(standInSetupSource(), path));
        // Adding the owner execute bit lets the copy be started where the file system keeps such a
        // bit.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }

    // Where the summary log of an entry is expected under the single program files folder, in the
    // separator form the message shows.
    QString summaryOf(int entry) const
    {
        return QDir::toNativeSeparators(programFiles + "/" + kLogTails[entry]);
    }

    QString programFiles;
    ScopedEnv env;
    std::unique_ptr<InstallWizard> wizard;
};

// Fourteen lines, of which the message shows the last ten.
const char kSummaryText[] = "Overall summary:\\n"
                            "  Final result:                  Failed: see details below\\n"
                            "  Exit code (Decimal):           1\\n"
                            "\\n"
                            "  Start time:                    2026-12-12 10:00:00\\n"
                            "  End time:                      2026-12-12 10:05:00\\n"
                            "  Requested action:              Install\\n"
                            "Rule check result:\\n"
                            "  Rule name:                     SqlUnsupportedProductBlocker\\n"
                            "  Rule result:                   Failed\\n"
                            "  Rule name:                     RebootRequiredCheck\\n"
                            "  Rule result:                   Passed\\n"
                            "  Rule name:                     FacetWOW64PlatformCheck\\n"
                            "  Rule result:                   Passed\\n"
                            "  Message: The password does not meet the requirements.\\n";

// The last ten lines of kSummaryText; the blank line in the summary is not counted, since
// lastLines drops blank lines, as the UTF-16 test shows.
const QStringList kLastTen = {
    "  End time:                      2026-12-12 10:05:00",
    "  Requested action:              Install",
    "Rule check result:",
    "  Rule name:                     SqlUnsupportedProductBlocker",
    "  Rule result:                   Failed",
    "  Rule name:                     RebootRequiredCheck",
    "  Rule result:                   Passed",
    "  Rule name:                     FacetWOW64PlatformCheck",
    "  Rule result:                   Passed",
    "  Message: The password does not meet the requirements.",
};

// The real process path: the exit code travels from the stand-in through the runner to the step.
TEST_F(SetupOutcomeTest, ExitCodeOfTheStandInDecidesTheInstallStepsReport)
{
    // The case {0, 67, false} checks the message for a missing log; entry 0 appears twice, once
    // with and once without a summary.
    const struct {
        int entry;
        int exitCode;
        bool summary;
    } cases[] = {{0, 0, true}, {2, 1, true}, {0, 67, false}, {1, 2, true}};
    for (const auto& c : cases) {
        // Marks failures with the exit code of the case, since all cases share one test body.
        SCOPED_TRACE(c.exitCode);
        placeSetup(c.entry);
        // The first case writes entry 0's log; without this removal the third case, also entry 0,
        // would find that log and get the wrong message.
        QFile::remove(summaryOf(c.entry));
        env.set("FAKE_SETUP_EXIT", QByteArray::number(c.exitCode));
        if (c.summary) {
            env.set("FAKE_SETUP_SUMMARY", summaryOf(c.entry).toLocal8Bit());
            env.set("FAKE_SETUP_SUMMARY_TEXT", kSummaryText);
        } else {
            env.unset("FAKE_SETUP_SUMMARY");
        }
        dialogs.records.clear();
        // Status lines accumulate across clicks, so only the lines added after this count belong
        // to the case.
        const int before = wizard->statusLines().size();
        wizard->btnInstallClick();

        EXPECT_TRUE(wizard->lastSetupOutcome().started);
        EXPECT_EQ(wizard->lastSetupOutcome().exitCode, c.exitCode);
        const QStringList lines = wizard->statusLines().mid(before);
        // Success gives a start line, a done line and a blank line, and no message; continue skips
        // the failure checks.
        if (c.exitCode == 0) {
            EXPECT_EQ(lines, QStringList({"MSSQL telepítés indítása ...",
                                          "MSSQL telepítés befejezve!", ""}));
            EXPECT_TRUE(dialogs.records.empty());
            continue;
        }
        EXPECT_EQ(lines, QStringList({"MSSQL telepítés indítása ...",
                                      "MSSQL telepítés sikertelen! Kilépési kód: " +
                                          QString::number(c.exitCode),
                                      ""}));
        ASSERT_EQ(dialogs.messages().size(), 1);
        // Message parts are separated by '\r'; with a log, its path, an empty line and its last
        // ten lines follow; without one, the path is marked as not found and nothing follows it.
        const QString expected =
            c.summary ? "Hiba az MSSQL telepítés alatt!\rA telepítő kilépési kódja: " +
                            QString::number(c.exitCode) +
                            "\rA telepítő összegző naplója: " + summaryOf(c.entry) +
                            "\r\rA napló utolsó sorai:\r" + kLastTen.join('\r')
                      : "Hiba az MSSQL telepítés alatt!\rA telepítő kilépési kódja: " +
                            QString::number(c.exitCode) +
                            "\rA telepítő összegző naplója (nem található): " + summaryOf(c.entry);
        EXPECT_EQ(dialogs.messages()[0], expected);
    }
}

// A failed removal is reported like a failed install, yet the wizard still moves to the exit page.
TEST_F(SetupOutcomeTest, FailedRemovalIsReportedAndStillShowsTheFinishPage)
{
    placeSetup(1);
    env.set("FAKE_SETUP_EXIT", "5");
    env.set("FAKE_SETUP_SUMMARY", summaryOf(1).toLocal8Bit());
    // Two lines, fewer than ten, so the message shows the whole log.
    env.set("FAKE_SETUP_SUMMARY_TEXT", "Overall summary:\\n  Final result: Failed\\n");
    wizard->btnRemoveClick();
    // The removal's first status line names the setup program's path.
    EXPECT_EQ(wizard->statusLines(),
              QStringList({"A(z) " + wizard->fields().edtSQLEXPREXE + " eltávolítása...",
                           "Eltávolítás sikertelen! Kilépési kód: 5", ""}));
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Hiba az MSSQL eltávolítás alatt!\rA telepítő kilépési kódja: 5\rA "
                          "telepítő összegző naplója: " +
                          summaryOf(1) +
                          "\r\rA napló utolsó sorai:\rOverall summary:\r  Final result: Failed"});
    EXPECT_EQ(wizard->page(), InstallWizard::tsExit);
    // The exit button is checked as disabled on the exit page after the failed removal.
    EXPECT_FALSE(wizard->isEnabled("btnKilep"));

    // A removal that ends well keeps the family's texts.
    env.set("FAKE_SETUP_EXIT", "0");
    dialogs.records.clear();
    const int before = wizard->statusLines().size();
    wizard->btnRemoveClick();
    // before + 1 skips the line naming the path, which the earlier assertion already checked.
    EXPECT_EQ(wizard->statusLines().mid(before + 1), QStringList({"Eltávolítás befejeze!", ""}));
    EXPECT_TRUE(dialogs.records.empty());
}

// Codes wider than a process exit carries here (Windows Installer codes, 3010, HRESULTs of the
// newer setups) reported by the runner.
TEST_F(SetupOutcomeTest, WideExitCodesWithTheirDocumentedMeaning)
{
    // A null meaning means the run succeeds and no message appears; an empty meaning means no
    // meaning line, so the third part is the summary log line.
    const struct {
        bool remove;
        int entry;
        int exitCode;
        QStringList lines;   // status lines after the first
        const char* meaning; // second line of the message; null: no message
    } cases[] = {
        {false,
         2,
         3010,
         {"MSSQL telepítés befejezve!", "A befejezéshez a számítógépet újra kell indítani!", ""},
         nullptr},
        {true,
         0,
         3010,
         {"Eltávolítás befejeze!", "A befejezéshez a számítógépet újra kell indítani!", ""},
         nullptr},
        {false,
         0,
         1603,
         {"MSSQL telepítés sikertelen! Kilépési kód: 1603", ""},
         "Végzetes hiba történt a telepítés közben (például a jelszó nem felel meg a "
         "házirendnek, vagy hiányzik egy előfeltétel)."},
        {false,
         0,
         1618,
         {"MSSQL telepítés sikertelen! Kilépési kód: 1618", ""},
         "Egy másik telepítés már folyamatban van."},
        {true,
         0,
         1602,
         {"Eltávolítás sikertelen! Kilépési kód: 1602", ""},
         "A telepítést megszakították."},
        // The newer setups are not Windows Installer packages: no meaning is made up for them.
        {false, 1, 1603, {"MSSQL telepítés sikertelen! Kilépési kód: 1603", ""}, ""},
        {false,
         2,
         -2068578303,
         {"MSSQL telepítés sikertelen! Kilépési kód: -2068578303 (0x84B40001)", ""},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        wizard->fields().CblDataBaseTyp = c.entry;
        // The injected runner ignores the command and reports a started process with the case's
        // code, so codes wider than eight bits reach the step unchanged.
        wizard->setCommandRunner(
            [&c](const QString&, bool, bool, bool) { return CommandOutcome(true, c.exitCode); });
        dialogs.records.clear();
        const int before = wizard->statusLines().size();
        if (c.remove)
            wizard->btnRemoveClick();
        else
            wizard->btnInstallClick();
        // Skips the start line, which is the same in every case.
        EXPECT_EQ(wizard->statusLines().mid(before + 1), c.lines);
        if (!c.meaning) {
            EXPECT_TRUE(dialogs.records.empty());
            continue;
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        // After splitting, part 0 is the heading, part 1 the exit code and part 2 the meaning or
        // the summary log line.
        const QStringList parts = dialogs.messages()[0].split('\r');
        ASSERT_GE(parts.size(), 3);
        // codeText builds the expected code text, so its exact form is pinned by the status lines
        // in cases instead, for example the hex suffix shown for -2068578303.
        EXPECT_EQ(parts[1], "A telepítő kilépési kódja: " + SetupOutcome::codeText(c.exitCode));
        if (*c.meaning)
            EXPECT_EQ(parts[2], QString::fromUtf8(c.meaning));
        else
            EXPECT_TRUE(parts[2].startsWith("A telepítő összegző naplója"))
                << parts[2].toStdString();
    }
}

// A setup program that cannot be started keeps the family's report: the runner's message and
// "MSSQL telepítés befejezve!".
TEST_F(SetupOutcomeTest, SetupThatDidNotStartKeepsTheFamilysReport)
{
    wizard->btnInstallClick();
    EXPECT_FALSE(wizard->lastSetupOutcome().started);
    EXPECT_EQ(dialogs.texts(FakeDialogs::Kind::Box), QStringList{"GetLastError 2"});
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(wizard->statusLines(),
              QStringList({"MSSQL telepítés indítása ...", "MSSQL telepítés befejezve!", ""}));
}

// The 64-bit folder comes first, then ProgramFiles; the path returned is the first one that
// exists, or else the first candidate.
TEST_F(SetupOutcomeTest, SummaryLogIsLookedForUnderEveryProgramFilesFolder)
{
    const QString native64 = programDir() + "/pf64";
    const QString x86 = programDir() + "/pf86";
    env.set("ProgramW6432", QDir::toNativeSeparators(native64).toLocal8Bit());
    env.set("ProgramFiles", QDir::toNativeSeparators(x86).toLocal8Bit());
    // Each entry has its own tail, so the file created for one entry does not affect the next.
    for (int entry = 0; entry < 3; ++entry) {
        const QStringList c = SetupOutcome::summaryLogCandidates(entry);
        EXPECT_EQ(c, QStringList({QDir::toNativeSeparators(native64 + "/" + kLogTails[entry]),
                                  QDir::toNativeSeparators(x86 + "/" + kLogTails[entry])}));
        // None exists: the most likely place is named.
        EXPECT_EQ(SetupOutcome::summaryLogPath(entry), c[0]);
        // The one that exists is taken.
        QDir().mkpath(QFileInfo(c[1]).path());
        QFile f(c[1]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        EXPECT_EQ(SetupOutcome::summaryLogPath(entry), c[1]);
    }
    // An entry outside the table yields no candidates.
    EXPECT_TRUE(SetupOutcome::summaryLogCandidates(-1).isEmpty());

    // With neither variable set, the candidate keeps the unexpanded %ProgramFiles% text.
    env.unset("ProgramW6432");
    env.unset("ProgramFiles");
    EXPECT_EQ(SetupOutcome::summaryLogCandidates(0),
              QStringList{QDir::toNativeSeparators("%ProgramFiles%/" + QString(kLogTails[0]))});
}

#ifdef Q_OS_WIN
// The program folders as the system itself names them (Wine as Windows): a 64-bit program sees
// the same folder as ProgramW6432 and ProgramFiles, named once, the 64-bit one first.
TEST(SetupOutcomeOnWindows, SummaryLogUnderTheSystemsOwnProgramFolders)
{
    const QString native64 = qEnvironmentVariable("ProgramW6432");
    const QString x86 = qEnvironmentVariable("ProgramFiles(x86)");
    ASSERT_FALSE(native64.isEmpty());
    ASSERT_FALSE(x86.isEmpty());
    // Compared case-insensitively because Windows paths ignore case; equal folders must appear
    // only once in the list.
    EXPECT_EQ(native64.compare(qEnvironmentVariable("ProgramFiles"), Qt::CaseInsensitive), 0);
    EXPECT_TRUE(QFileInfo(native64).isDir()) << native64.toStdString();
    EXPECT_TRUE(QFileInfo(x86).isDir()) << x86.toStdString();
    const QStringList c = SetupOutcome::summaryLogCandidates(2);
    ASSERT_EQ(c.size(), 2) << c.join(" | ").toStdString();
    EXPECT_EQ(c[0], QDir::toNativeSeparators(native64 + "/" + kLogTails[2]));
    EXPECT_EQ(c[1], QDir::toNativeSeparators(x86 + "/" + kLogTails[2]));
    // Nothing exists in the real folders, so the 64-bit candidate is named.
    EXPECT_EQ(SetupOutcome::summaryLogPath(2), c[0]); // none exists: the likeliest is named
}
#endif

// The older setup writes its logs in UTF-16 with a byte order mark.
TEST_F(SetupOutcomeTest, LastLinesOfAUtf16SummaryLog)
{
    const QString path = programDir() + "/Summary.txt";
    // Writes UTF-16LE with a byte order mark, so lastLines has to detect the encoding from the
    // mark.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The CRLF endings, blank lines and trailing blanks show from the expectations below that
    // blank lines are dropped and trailing spaces trimmed.
    QByteArray bytes = utf16(QStringLiteral("első\r\n\r\nmásodik sor  \r\nharmadik: ő ű\r\n\r\n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // A count larger than the number of non-blank lines returns all three lines in file order.
    EXPECT_EQ(SetupOutcome::lastLines(path, 2), QStringList({"második sor", "harmadik: ő ű"}));
    EXPECT_EQ(SetupOutcome::lastLines(path, 10),
              QStringList({"első", "második sor", "harmadik: ő ű"}));
    // A missing file gives an empty list; the count is left at its default.
    EXPECT_TRUE(SetupOutcome::lastLines(programDir() + "/nincs.txt").isEmpty());
}

} // namespace
