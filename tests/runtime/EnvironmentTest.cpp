/*
 * Tests the environment helpers. These read a program's version into text and into the
 * VersionCode, VersionMajor and VersionRelease globals, convert between version codes and text,
 * and name OS versions. Others browse for folders, list or delete files by wildcard, open targets
 * through the shell, and parse or format number text. Dialog answers come from the fixture's fake
 * dialogs, which also record every question. ShellTest routes shell requests into a file-level
 * list and removes the handler in TearDown. FileListTest builds a folder whose names separate
 * matching by case, hidden files, folders and suffixes.
 */
#include "RuntimeFixture.h"

#include "platform/memtable/MemTable.h"
#include "platform/os/FileVersion.h"
#include "runtime/Environment.h"

#include <cmath>

namespace {

using EnvironmentTest = RuntimeFixture;

// File-level so that the free function recordShell can reach it; ShellTest empties it before each
// test.
std::vector<ShellRequest> shellRequests;
// Returning true reports each request as handled, and nothing is actually opened.
bool recordShell(const ShellRequest& r)
{
    shellRequests.push_back(r);
    return true;
}

class ShellTest : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        shellRequests.clear();
        SetShellHandler(recordShell);
    }
    void TearDown() override
    {
        // The handler is removed so that later tests do not record into this list.
        SetShellHandler(nullptr);
        RuntimeFixture::TearDown();
    }
};

// The versions below are written as the block that other systems link into a program.
[[maybe_unused]] constexpr const char* kBlockNotOnWindows =
    "Windows reads the version resource (fileversion_test and program_tests read real programs "
    "there), not the block written here";

TEST_F(EnvironmentTest, VersionStringOfAFileWithAVersion)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << kBlockNotOnWindows;
#endif
    struct Case {
        platform::FileVersion version;
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        {{1, 0, 5, 12}, "Ver.:1.0.05.12.", "100512"},
        {{1, 0, 5, 120}, "Ver.:1.0.05.120.", "1005120"},
        {{1, 2, 0, 0}, "Ver.:1.2.00.00.", "120000"},
        {{2, 3, 11, 120}, "Ver.:2.3.11.120.", "2311120"},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case, so after the loop the globals hold the last
        // version read: major 2, and 11 from the third part as the release.
        const QString file = path("prog.exe");
        writeBytes(file, QByteArray(100, 'x') + platform::fileVersionBlock(c.version) +
                             QByteArray(50, 'y'));
        EXPECT_EQ(GetVersionString(file), c.text);
        EXPECT_EQ(VersionCode, c.code);
        EXPECT_EQ(VersionToCode(c.text), c.code);
    }
    EXPECT_EQ(VersionMajor, "2");
    EXPECT_EQ(VersionRelease, "11");
}

// A file without a block and a missing file both give empty text and leave VersionCode as the
// earlier read set it, "100512".
TEST_F(EnvironmentTest, AFileWithoutAVersionGivesAnEmptyTextAndKeepsTheValues)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << kBlockNotOnWindows;
#endif
    writeBytes(path("prog.exe"), QByteArray(100, 'x') + platform::fileVersionBlock({1, 0, 5, 12}));
    GetVersionString(path("prog.exe"));
    writeBytes(path("plain.exe"), "no version here");
    EXPECT_EQ(GetVersionString(path("plain.exe")), "");
    EXPECT_EQ(GetVersionString(path("missing.exe")), "");
    EXPECT_EQ(VersionCode, "100512");
}

// The conversion reads one digit, one digit, then two and two, with a dot after each. "1005120"
// gives "1.0.05.12." and drops the final "0", and a short code like "1005" stops after "05.". So
// the round trip holds only when the build number has two digits.
TEST_F(EnvironmentTest, CodeToVersion)
{
    const std::pair<const char*, const char*> cases[] = {
        {"100512", "1.0.05.12."},
        {"1005", "1.0.05."},
        {"1005120", "1.0.05.12."},
        {"", ""},
        {"1", "1."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(CodeToVersion(code), text) << code;
    EXPECT_EQ(CodeToVersion(VersionToCode("Ver.:1.0.05.12.")), "1.0.05.12.");
}

// Win9x 4.0 with service text B or C is OSR2, and 4.10 with A is SE. An unknown 9x minor such as
// 4.5 gives empty text, but major 5 in that family gives the fixed unknown text. An unknown NT
// pair and any Other family give empty text.
TEST_F(EnvironmentTest, WindowsVersionNames)
{
    using F = OsVersionInfo::Family;
    struct Case {
        F family;
        int major, minor;
        const char* service;
        const char* name;
    };
    const Case cases[] = {
        {F::Win9x, 4, 0, "B", "95 OSR2"},
        {F::Win9x, 4, 0, "C", "95 OSR2"},
        {F::Win9x, 4, 0, "", "95"},
        {F::Win9x, 4, 10, "A", "98 SE"},
        {F::Win9x, 4, 10, "", "98"},
        {F::Win9x, 4, 90, "", "ME"},
        {F::Win9x, 4, 5, "", ""},
        {F::Win9x, 5, 0, "", "9x version (unknown)"},
        {F::WinNT, 3, 51, "", "NT"},
        {F::WinNT, 4, 0, "", "NT"},
        {F::WinNT, 5, 0, "", "2000"},
        {F::WinNT, 5, 1, "", "XP"},
        {F::WinNT, 5, 2, "", "XP 64-Bit Edition / Server 2003 / Server 2003 R2"},
        {F::WinNT, 6, 0, "", "Vista / Server 2008"},
        {F::WinNT, 6, 1, "", "7 / Server 2008 R2"},
        {F::WinNT, 6, 2, "", "8 / Server 2012"},
        {F::WinNT, 6, 3, "", "8.1 / Server 2012 R2"},
        {F::WinNT, 10, 0, "", "10 / Server 2016 / Server 2019"},
        {F::WinNT, 6, 4, "", ""},
        {F::Other, 6, 1, "", ""},
    };
    for (const Case& c : cases) {
        OsVersionInfo os{c.family, c.major, c.minor, 0, c.service};
        EXPECT_EQ(WindowsVersionName(os), c.name) << c.major << "." << c.minor << c.service;
    }
}

// Form 1 gives "major.minor" for any family, even Other. Form 2 gives the long name with its
// prefix; for NT it adds the version, build and service text, written straight after the name. For
// 9x form 2 gives the name only, and Other gives empty text, as does the unknown form 3.
TEST_F(EnvironmentTest, WindowsVersionForms)
{
    const OsVersionInfo win7{OsVersionInfo::Family::WinNT, 6, 1, 7601, "Service Pack 1"};
    EXPECT_EQ(WindowsVersionOf(1, win7), "6.1");
    EXPECT_EQ(WindowsVersionOf(2, win7),
              "Microsoft Windows 7 / Server 2008 R2Version 6.1 Build 7601 Service Pack 1");
    const OsVersionInfo win98{OsVersionInfo::Family::Win9x, 4, 10, 2222, "A"};
    EXPECT_EQ(WindowsVersionOf(2, win98), "Microsoft Windows 98 SE");
    const OsVersionInfo linux{OsVersionInfo::Family::Other, 6, 1, 0, ""};
    EXPECT_EQ(WindowsVersionOf(2, linux), "");
    EXPECT_EQ(WindowsVersionOf(1, linux), "6.1");
    EXPECT_EQ(WindowsVersionOf(3, win7), "");
    EXPECT_TRUE(dialogs.records.empty()); // no form asks but form 0

    // Each form-0 call asks once and uses the next preset answer. 2 gives the long form, 1 the
    // short one, and 0 gives empty text.
    dialogs.answers = {2, 1, 0};
    EXPECT_EQ(WindowsVersionOf(0, win7), WindowsVersionOf(2, win7));
    EXPECT_EQ(WindowsVersionOf(0, win7), "6.1");
    EXPECT_EQ(WindowsVersionOf(0, win7), "");
    ASSERT_EQ(dialogs.records.size(), 3u);
    EXPECT_EQ(dialogs.records[0].text, "Kérem válaszon formátumot:");
    EXPECT_EQ(dialogs.records[0].buttons, "1:Rövid;2:Hosszú");

    // WindowsVersion reads the running system, so only the short form has a value the test can
    // predict.
    const OsVersionInfo here = CurrentOsVersion();
    EXPECT_EQ(WindowsVersion(1), QString::number(here.major) + "." + QString::number(here.minor));
}

// An empty title uses the default prompt, and the start folder shows in the fake record's buttons
// field. The chosen path loses its trailing separator and uses native separators. A cancelled
// choice (empty answer) returns empty text.
TEST_F(EnvironmentTest, BrowseFolderAsksWithTheDefaultTitleAndDropsTheTrailingSeparator)
{
    dialogs.folderAnswers = {path("db/"), ""};
    EXPECT_EQ(BrowseFolder("", path("x"), true), QDir::toNativeSeparators(path("db")));
    EXPECT_EQ(BrowseFolder("Adatbázis helye", "", false), "");
    ASSERT_EQ(dialogs.records.size(), 2u);
    EXPECT_EQ(dialogs.records[0].text, "Kérem válasszon könyvtárat");
    EXPECT_EQ(dialogs.records[0].buttons, path("x"));
    EXPECT_EQ(dialogs.records[1].text, "Adatbázis helye");
}

class FileListTest : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        for (const char* name : {"bak/merkant_alap.bak", "bak/Other_ALAP.BAK", "bak/alap.bak",
                                 "bak/x_alap.bak.old", "bak/.hidden_alap.bak", "bak/notes.txt"})
            writeBytes(path(name), "x");
        // A folder whose name matches the pattern shows which helpers list folders as well as
        // files.
        QDir(path("bak")).mkdir("dir_alap.bak");
    }
    // The helpers do not promise an order, so results are compared sorted.
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    // FindFiles returns one CRLF-terminated line per entry; the check requires the final
    // terminator, then splits and drops the empty tail.
    static QStringList lines(const QString& text)
    {
        EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
        return sorted(text.split("\r\n", Qt::SkipEmptyParts));
    }
};

// Matching ignores case, so "Other_ALAP.BAK" counts, and the matching folder is listed too. The
// hidden file, "alap.bak" (no text before the underscore) and the ".old" suffix are left out.
// Spaces around the folder and a trailing slash are accepted, and an empty or missing folder gives
// empty text. Each "?" matches one character, so only the seven-letter prefix matches.
TEST_F(FileListTest, FindFilesListsMatchingEntriesOfEveryKind)
{
    const QStringList expected = {"Other_ALAP.BAK", "dir_alap.bak", "merkant_alap.bak"};
    EXPECT_EQ(lines(FindFiles(path("bak"), "*_alap.bak")), expected);
    EXPECT_EQ(lines(FindFiles(path("bak") + "/", "*_alap.bak")), expected);
    EXPECT_EQ(lines(FindFiles("  " + path("bak") + "  ", "*_alap.bak")), expected);
    EXPECT_EQ(FindFiles("", "*"), "");
    EXPECT_EQ(FindFiles(path("nothing"), "*"), "");
    EXPECT_EQ(lines(FindFiles(path("bak"), "???????_alap.bak")), QStringList{"merkant_alap.bak"});
}

// Folder and pattern come as one path; only files are returned, the hidden one included, and never
// the matching folder.
TEST_F(FileListTest, ListFilesListsOrdinaryFilesOnly)
{
    EXPECT_EQ(sorted(ListFiles(path("bak/*_alap.bak"))),
              QStringList({".hidden_alap.bak", "Other_ALAP.BAK", "merkant_alap.bak"}));
    EXPECT_EQ(ListFiles(path("bak/*.doc")), QStringList());
    EXPECT_EQ(ListFiles(path("none/*.*")), QStringList());
}

// All matching files go, the hidden one included, while the matching folder and the non-matching
// names stay. A missing folder raises nothing.
TEST_F(FileListTest, DeleteFilesRemovesMatchingFilesButNotFolders)
{
    DeleteFiles("*_alap.bak", path("bak/"));
    EXPECT_EQ(
        sorted(QDir(path("bak")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)),
        QStringList({"alap.bak", "dir_alap.bak", "notes.txt", "x_alap.bak.old"}));
    DeleteFiles("*.*", path("missing/")); // nothing there, nothing raised
}

TEST_F(FileListTest, DeleteFilesWithoutTheFinalSeparatorNeverTouchesTheParentFolder)
{
    // "bak" + "notes.txt" names a file beside the folder, not in it.
    writeBytes(path("baknotes.txt"), "keep");
    DeleteFiles("*.txt", path("bak"));
    EXPECT_TRUE(QFile::exists(path("baknotes.txt")));
    EXPECT_FALSE(QFile::exists(path("bak/notes.txt")));
}

TEST_F(ShellTest, ShellOpenPutsMailToBeforeAddressesAndShortTargets)
{
    const std::pair<const char*, const char*> cases[] = {
        {"info@merkant.hu", "MailTo:info@merkant.hu"},
        {"x", "MailTo:x"},
        {"", "MailTo:"},
        {"http://a.hu/?u=a@b", "http://a.hu/?u=a@b"},
        {"https://a@b.hu", "MailTo:https://a@b.hu"},
        {"C:\\doc.pdf", "C:\\doc.pdf"},
    };
    for (const auto& [target, opened] : cases) {
        shellRequests.clear();
        ShellOpen(target, false);
        ASSERT_EQ(shellRequests.size(), 1u);
        EXPECT_EQ(shellRequests[0].target, opened);
        EXPECT_FALSE(shellRequests[0].show);
    }
}

// Without a table the fallback text is the target. A URL opens shown, an existing file opens with
// its own folder (trailing separator included) as work folder, and a missing file opens nothing
// and shows a message instead, so only two requests arrive.
TEST_F(ShellTest, OpenFileOrUrlOpensAddressesAndExistingFilesAndReportsMissingOnes)
{
    OpenFileOrURL(nullptr, "", "HTTPS://merkant.hu/doc");
    writeBytes(path("export/lista.csv"), "a;b");
    OpenFileOrURL(nullptr, "", path("export/lista.csv"));
    OpenFileOrURL(nullptr, "", path("export/nincs.csv"));
    ASSERT_EQ(shellRequests.size(), 2u);
    EXPECT_EQ(shellRequests[0].target, "HTTPS://merkant.hu/doc");
    EXPECT_TRUE(shellRequests[0].show);
    EXPECT_EQ(shellRequests[1].target, path("export/lista.csv"));
    EXPECT_EQ(shellRequests[1].workFolder, path("export/"));
    EXPECT_EQ(dialogs.messages(),
              QStringList{"A kiválasztott file \"" + path("export/nincs.csv") + "\" nem létezik!"});
}

// With a table, the field of the current row gives the target and the fallback text is not used.
TEST_F(ShellTest, OpenFileOrUrlTakesTheTargetFromTheCurrentRow)
{
    platform::MemTable t;
    t.addFieldDef("URL", platform::FieldType::String, 100);
    t.createDataSet();
    OpenFileOrURL(&t, "URL", "http://ignored.hu");
    EXPECT_TRUE(shellRequests.empty()); // an empty data set opens nothing

    t.append();
    t.fieldByName("URL").setAsString("http://merkant.hu");
    t.post();
    OpenFileOrURL(&t, "URL", "http://ignored.hu");
    ASSERT_EQ(shellRequests.size(), 1u);
    EXPECT_EQ(shellRequests[0].target, "http://merkant.hu");
}

// Only digits, signs, commas and dots are allowed, and a lone sign or separator is rejected. The
// cases pin finer points such as "--" passing while "-" and "12-3" fail.
TEST_F(EnvironmentTest, IsNumberText)
{
    const std::pair<const char*, bool> cases[] = {
        {"-12,5", true}, {"1.2.3", true}, {"12-3", false}, {"1-2", true},  {"-", false},
        {"", false},     {",", false},    {".", false},    {"12a", false}, {"1 2", false},
        {"--", true},    {",5", true},    {"007", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsNumberText(text), expected) << '|' << text << '|';
}

// A comma or a dot serves as the decimal separator, spaces inside the number are dropped and a
// trailing "Ft" in any case is ignored. Empty text gives 0 without a message, checked at the end.
TEST_F(EnvironmentTest, StrToNumber)
{
    const std::pair<const char*, double> cases[] = {
        {"-12,5", -12.5}, {"1 234,50 Ft", 1234.5},
        {",5", 0.5},      {"-0,5", -0.5},
        {"12.50", 12.5},  {"100", 100},
        {"12ft", 12},     {"", 0},
        {"3,25FT", 3.25}, {"0,05", 0.05},
        {"-7", -7},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ(StrToNumber(text, true), expected) << '|' << text << '|';
    EXPECT_TRUE(dialogs.records.empty());
}

// Text that is not a number gives 0. With the flag set, a message names the text with its spaces
// removed ("a b c" shows as "abc"); four bad inputs give four messages.
TEST_F(EnvironmentTest, StrToNumberOfLettersGivesZeroAndTellsWhenAsked)
{
    EXPECT_EQ(StrToNumber("a b c", false), 0.0);
    EXPECT_TRUE(dialogs.records.empty());
    EXPECT_EQ(StrToNumber("a b c", true), 0.0);
    EXPECT_EQ(dialogs.messages(), QStringList{"A megadott érték (abc) nem szám!"});
    EXPECT_EQ(StrToNumber("12,x5", true), 0.0);
    EXPECT_EQ(StrToNumber("inf", true), 0.0);
    EXPECT_EQ(StrToNumber("-", true), 0.0);
    EXPECT_EQ(dialogs.messages().size(), 4);
}

// A dot is always the separator and trailing zeros are dropped. At most 15 significant digits are
// written, so 1/3 gives fifteen threes. Very large or small values use a capital E with no plus
// sign or leading zeros in the exponent.
TEST_F(EnvironmentTest, FloatToDotStr)
{
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"},
        {-0.25, "-0.25"},
        {100, "100"},
        {0, "0"},
        {1.0 / 3, "0.333333333333333"},
        {1234567.891, "1234567.891"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FloatToDotStr(value), text) << value;
}

// The pad text is repeated whole until the width is reached and may overshoot: "ab" around "7" to
// width 4 gives "abab7". Text already at the width or longer is returned unchanged, and so is any
// text when the pad is empty.
TEST_F(EnvironmentTest, PadStr)
{
    struct Case {
        const char* text;
        const char* pad;
        int width;
        bool onLeft;
        const char* decSep;
        const char* expected;
    };
    const Case cases[] = {
        {"7", "0", 3, true, "", "007"},        {"7", "0", 3, false, "", "700"},
        {"7", "ab", 4, true, "", "abab7"},     {"1,5", " ", 5, true, ".", "  1.5"},
        {"1.5.5", "0", 0, true, ",", "1,5.5"}, {"12345", "0", 3, true, "", "12345"},
        {"1,5", "0", 3, false, "x", "1,5"},    {"7", "", 3, true, "", "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadStr(c.text, c.pad, c.width, c.onLeft, c.decSep), c.expected)
            << c.text << "/" << c.pad << "/" << c.width;
}

} // namespace
