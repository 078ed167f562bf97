/*
 * Exercises platform::IniFile and the readProfileString and writeProfileString helpers at three
 * levels: parsing and editing bytes in memory, saving to disk, and keeping a file's text encoding.
 * The in-memory cases go through fromBytes, and the two parameterized suites run one table row per
 * test, each named after its row. Editing rows compare toBytes with the expected bytes, then parse
 * and serialise that output again to prove it is stable. The disk tests require unreadable files
 * and failed saves to raise platform::Error and leave the old file as it was.
 */
#include "platform/os/IniFile.h"
#include "platform/Error.h"
#include "platform/text/Cp1250.h"
#include "platform/text/FileSizeLimit.h"

#include "support/FileBytes.h"
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace platform;

namespace {

// The path lies under a folder that does not exist, so construction finds no file and starts
// empty. parse then supplies the content, and no case depends on the disk.
IniFile fromBytes(const QByteArray& bytes)
{
    IniFile ini(QStringLiteral("/nonexistent/merkant-test.ini"));
    ini.parse(bytes);
    return ini;
}

// 100,000 bytes on one line, to show that neither reading nor editing caps a line's length.
const QByteArray kLongValue(100000, 'L');

// Every byte of a literal that holds NUL bytes, and not one byte more.
template <size_t N> QByteArray literalBytes(const char (&text)[N])
{
    // N counts the closing NUL, hence N - 1. Building from a plain const char* would stop at the
    // first embedded NUL.
    return QByteArray(text, N - 1);
}

} // namespace

// ---- reading -------------------------------------------------------------------------------

struct ReadCase {
    // Serves as the GoogleTest parameter name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    QByteArray file;
    QString section, key, def;
    QString expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, GivesTheValueOrTheDefault)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(fromBytes(c.file).readString(c.section, c.key, c.def), c.expected);
}

// The rows fix the reading rules. Section and key names match regardless of case, Hungarian
// letters included. Only the first section of a name is searched, and its first key wins. Blanks
// around names and the value are trimmed, but a no-break space is kept. The value is everything
// after the first '=', and one pair of matching quotes is stripped after trimming. ';' lines are
// comments, lines may end in CRLF, LF or CR alone, bytes decode as Windows-1250, and unreadable
// lines are skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"plain", "[MSSQL]\r\nPARAM0=srv\\SQLEXPRESSKQ\r\n", "MSSQL", "PARAM0", "d",
                 "srv\\SQLEXPRESSKQ"},
        ReadCase{"namesIgnoreCase", "[mssql]\r\nparam0=x\r\n", "MsSql", "PARAM0", "d", "x"},
        ReadCase{"hungarianNamesIgnoreCase", "[\xC1RAK]\r\n\xC9RT\xC9K=5\r\n",
                 QStringLiteral("árak"), QStringLiteral("érték"), "d", "5"},
        ReadCase{"missingKey", "[A]\r\nk=1\r\n", "A", "other", "def", "def"},
        ReadCase{"missingSection", "[A]\r\nk=1\r\n", "B", "k", "def", "def"},
        ReadCase{"emptyFile", "", "A", "k", "def", "def"},
        ReadCase{"emptyValueIsNotTheDefault", "[A]\r\nk=\r\n", "A", "k", "def", ""},
        ReadCase{"keyOfAnotherSection", "[A]\r\nx=1\r\n[B]\r\nk=2\r\n", "A", "k", "d", "d"},
        ReadCase{"keyBeforeAnySection", "k=0\r\n[A]\r\nx=1\r\n", "A", "k", "d", "d"},
        ReadCase{"firstDuplicateSectionWins", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", "A", "k", "d",
                 "1"},
        ReadCase{"laterDuplicateSectionIsNotSearched", "[A]\r\nk=1\r\n[a]\r\nj=3\r\n", "A", "j",
                 "d", "d"},
        ReadCase{"firstDuplicateKeyWins", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "d", "1"},
        ReadCase{"blanksAroundNamesAndValue", "  [ A ]  \r\n\t k \t=  v w \t\r\n", "A", "k", "d",
                 "v w"},
        ReadCase{"valueAfterTheFirstEquals", "[A]\r\nk=b=c\r\n", "A", "k", "d", "b=c"},
        ReadCase{"doubleQuotesRemoved", "[A]\r\nk= \"a b \" \r\n", "A", "k", "d", "a b "},
        ReadCase{"singleQuotesRemoved", "[A]\r\nk='x'\r\n", "A", "k", "d", "x"},
        ReadCase{"unmatchedQuotesKept", "[A]\r\nk=\"x'\r\n", "A", "k", "d", "\"x'"},
        ReadCase{"commentIsNoKey", "[A]\r\n;k=1\r\n", "A", "k", "d", "d"},
        ReadCase{"noBreakSpaceBelongsToTheValue", "[A]\r\nk=\xA0x\xA0\r\n", "A", "k", "d",
                 QStringLiteral("\u00A0x\u00A0")},
        ReadCase{"windows1250Value", "[A]\r\nk=\xE1rv\xEDzt\xFBr\xF5\r\n", "A", "k", "d",
                 QStringLiteral("árvíztűrő")},
        ReadCase{"noFinalLineBreak", "[A]\r\nk=last", "A", "k", "d", "last"},
        ReadCase{"lineFeedsOnly", "[A]\nj=0\nk=1\n", "A", "k", "d", "1"},
        ReadCase{"carriageReturnsOnly", "[A]\rj=0\rk=1\r", "A", "k", "d", "1"},
        ReadCase{
            "garbageAround",
            literalBytes("\x00\x01\xFF garbage\r\n[A\r\n]x[\r\n[A]\r\n=nokey\r\n\x00\r\nk=1\r\n"),
            "A", "k", "d", "1"},
        ReadCase{"veryLongLine", "[A]\r\nj=" + kLongValue + "\r\nk=1\r\n", "A", "k", "d", "1"},
        ReadCase{"veryLongValue", "[A]\r\nk=" + kLongValue, "A", "k", "d",
                 QString::fromLatin1(kLongValue)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, ListsSectionsAndKeysOnceInFileOrder)
{
    // [b] repeats [B] and Z repeats z, so each is listed once: sections() gives B then A, and
    // keys() under either spelling lists only the first [B]'s keys, skipping the ';' line. [A]
    // exists with no keys.
    const IniFile ini = fromBytes("[B]\r\nz=1\r\n;c=0\r\ny=2\r\nZ=3\r\n[A]\r\n[b]\r\nw=4\r\n");
    EXPECT_EQ(ini.sections(), (QStringList{"B", "A"}));
    EXPECT_EQ(ini.keys("b"), (QStringList{"z", "y"}));
    EXPECT_TRUE(ini.keys("A").isEmpty());
    EXPECT_TRUE(ini.keys("none").isEmpty());
    EXPECT_TRUE(ini.sectionExists("a"));
    EXPECT_FALSE(ini.sectionExists("C"));
    EXPECT_TRUE(ini.keyExists("B", "Y"));
    EXPECT_FALSE(ini.keyExists("B", "w")); // in the later duplicate only
}

// ---- editing -------------------------------------------------------------------------------

struct EditCase {
    const char* name;
    QByteArray before;
    std::function<void(IniFile&)> edit;
    QByteArray after;
};

class IniEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(IniEdit, ChangesOnlyWhatItMust)
{
    const EditCase& c = GetParam();
    IniFile ini = fromBytes(c.before);
    c.edit(ini);
    EXPECT_EQ(ini.toBytes(), c.after);
    // What was written reads back from the resulting bytes.
    EXPECT_EQ(fromBytes(ini.toBytes()).toBytes(), c.after);
}

// Builds an edit that writes one value. The closure copies its arguments, and taking the value as
// QString lets rows pass either a plain literal or a QStringLiteral.
const auto put = [](const char* s, const char* k, QString v) {
    return [=](IniFile& ini) { ini.writeString(s, k, v); };
};

// The rows fix the editing rules. An update rewrites only its own line as name=value, in the
// file's spelling of the name and keeping that line's ending; if the value is already the same,
// the line is left alone. A new key goes after the last key line of the first matching section (or
// right after its header), ahead of blank lines and comments. A new section goes at the end. A
// break is added after an unterminated last line only when text follows it. Unmarked files get
// Windows-1250 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniEdit,
    ::testing::Values(
        EditCase{"updateKeepsEveryOtherLine",
                 "; settings\r\n[MSSQL]\r\nPARAM0=old\r\n; note\r\nPARAM1=b\r\n\r\n[KQFTP]\r\n"
                 "PARAM0=f\r\n",
                 put("MSSQL", "PARAM0", "new"),
                 "; settings\r\n[MSSQL]\r\nPARAM0=new\r\n; note\r\nPARAM1=b\r\n\r\n[KQFTP]\r\n"
                 "PARAM0=f\r\n"},
        EditCase{"updateKeepsTheLineEndOfTheLine", "[A]\nk=1\nj=2\n", put("A", "k", "9"),
                 "[A]\nk=9\nj=2\n"},
        EditCase{"updateKeepsTheNamesSpelling", "[Mssql]\r\n  Param0 = x\r\n",
                 put("MSSQL", "PARAM0", "y"), "[Mssql]\r\nParam0=y\r\n"},
        EditCase{"sameValueLeavesTheLineAsWritten", "[A]\r\n k =  \"v\"  \r\n", put("A", "K", "v"),
                 "[A]\r\n k =  \"v\"  \r\n"},
        EditCase{"missingKeyAfterTheLastKeyBeforeBlankLines",
                 "[A]\r\na=1\r\nb=2\r\n\r\n\r\n[B]\r\nc=3\r\n", put("A", "new", "n"),
                 "[A]\r\na=1\r\nb=2\r\nnew=n\r\n\r\n\r\n[B]\r\nc=3\r\n"},
        EditCase{"missingKeyBeforeATrailingComment", "[A]\r\na=1\r\n; B follows\r\n[B]\r\n",
                 put("A", "z", "26"), "[A]\r\na=1\r\nz=26\r\n; B follows\r\n[B]\r\n"},
        EditCase{"missingKeyInAnEmptySection", "[A]\r\n\r\n[B]\r\nb=1\r\n", put("a", "k", "v"),
                 "[A]\r\nk=v\r\n\r\n[B]\r\nb=1\r\n"},
        EditCase{"missingKeyInTheLastSection", "[A]\r\na=1\r\n", put("A", "b", "2"),
                 "[A]\r\na=1\r\nb=2\r\n"},
        EditCase{"missingSectionAtTheEnd", "[A]\r\na=1\r\n\r\n", put("DATABASE", "PARAM0", "x"),
                 "[A]\r\na=1\r\n\r\n[DATABASE]\r\nPARAM0=x\r\n"},
        EditCase{"newFile", "", put("MSSQL", "PARAM0", "v"), "[MSSQL]\r\nPARAM0=v\r\n"},
        EditCase{"missingFinalLineBreakNewKey", "[A]\r\na=1", put("A", "b", "2"),
                 "[A]\r\na=1\r\nb=2\r\n"},
        EditCase{"missingFinalLineBreakNewSection", "[A]\r\n;end", put("B", "b", "2"),
                 "[A]\r\n;end\r\n[B]\r\nb=2\r\n"},
        EditCase{"missingFinalLineBreakUpdate", "[A]\r\na=1", put("A", "a", "2"), "[A]\r\na=2"},
        EditCase{"firstDuplicateSectionAndKeyUpdated", "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n",
                 put("A", "K", "9"), "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n"},
        EditCase{"newKeyGoesToTheFirstDuplicate", "[A]\r\nx=1\r\n[a]\r\nk=3\r\n",
                 put("A", "k", "9"), "[A]\r\nx=1\r\nk=9\r\n[a]\r\nk=3\r\n"},
        EditCase{"garbageLinesKept",
                 literalBytes("\x00\x01\xFF\r\n[A]\r\nnot a key\r\n=\r\n[broken\r\nk=1\r\n"),
                 put("A", "k", "2"),
                 literalBytes("\x00\x01\xFF\r\n[A]\r\nnot a key\r\n=\r\n[broken\r\nk=2\r\n")},
        EditCase{"veryLongLineKept", "[A]\r\nlong=" + kLongValue + "\r\nk=1\r\n",
                 put("A", "k", "2"), "[A]\r\nlong=" + kLongValue + "\r\nk=2\r\n"},
        EditCase{"hungarianValueInWindows1250", "[A]\r\n", put("A", "k", QStringLiteral("tűrő")),
                 "[A]\r\nk=t\xFBr\xF5\r\n"},
        EditCase{"mixedLineEndsKept", "[A]\rx=1\n;c\r\nk=1\r\n", put("A", "k", "2"),
                 "[A]\rx=1\n;c\r\nk=2\r\n"},
        EditCase{"deleteKeyRemovesItsLinesOnly", "[A]\r\nk=1\r\n;c\r\nK=2\r\nj=3\r\n[B]\r\nk=4\r\n",
                 [](IniFile& ini) { ini.deleteKey("a", "k"); },
                 "[A]\r\n;c\r\nj=3\r\n[B]\r\nk=4\r\n"},
        EditCase{"deleteMissingKeyChangesNothing", "[A]\r\nj=3",
                 [](IniFile& ini) {
                     // Neither a missing key nor a missing section is an error; the bytes stay as
                     // they were, including the missing final break.
                     ini.deleteKey("A", "k");
                     ini.deleteKey("B", "k");
                 },
                 "[A]\r\nj=3"},
        EditCase{"eraseSectionRemovesEveryDuplicate",
                 ";top\r\n[A]\r\nk=1\r\n[B]\r\nb=1\r\n[a]\r\nk=2\r\n",
                 [](IniFile& ini) { ini.eraseSection("A"); }, ";top\r\n[B]\r\nb=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, RejectsNamesAndValuesThatWouldBreakTheFile)
{
    const QByteArray before = "[A]\r\nk=1\r\n";
    const struct {
        QString section, key, value;
    } cases[] = {
        {"A", "k", "two\r\nlines"}, {"A", "k", "x\n[B]"}, {"A", "a=b", "1"}, {"A", "", "1"},
        {"A", "  ", "1"},           {"A", "k\r", "1"},    {"A]", "k", "1"},  {"", "k", "1"},
        {"A\n", "k", "1"},          {"A", ";k", "1"},     {"A", "[k", "1"},
    };
    // Each row puts a line break, an '=', a leading ';' or '[', or an empty or blank name where it
    // would change how the file parses. writeString must throw before touching anything, so the
    // bytes stay exactly as parsed.
    for (const auto& c : cases) {
        SCOPED_TRACE((c.section + "|" + c.key + "|" + c.value).toStdString());
        IniFile ini = fromBytes(before);
        EXPECT_THROW(ini.writeString(c.section, c.key, c.value), Error);
        EXPECT_EQ(ini.toBytes(), before);
    }
}

// ---- files ---------------------------------------------------------------------------------

TEST(IniFileOnDisk, ProfileRoutinesCreateReadAndUpdateTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    EXPECT_FALSE(IniFile(path).exists());
    EXPECT_EQ(readProfileString(path, "MSSQL", "PARAM0", "nincs"), "nincs");

    // Each call reads, changes and saves the file on its own. So the third call, spelled in lower
    // case, finds and updates the key the first one created, keeping the first spelling of both
    // names.
    writeProfileString(path, "MSSQL", "PARAM0", QStringLiteral("gép\\SQLEXPRESSKQ"));
    writeProfileString(path, "MSSQL", "PARAM1", "merkant");
    writeProfileString(path, "mssql", "param0", "masik");
    EXPECT_EQ(fileBytes(path), QByteArray("[MSSQL]\r\nPARAM0=masik\r\nPARAM1=merkant\r\n"));
    EXPECT_EQ(readProfileString(path, "MSSQL", "PARAM1"), "merkant");
    EXPECT_TRUE(IniFile(path).exists());
    // The folder holds only the INI file afterwards, so saving leaves no other file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.ini"});
}

TEST(IniFileOnDisk, SaveMarksTheFileAsExisting)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("a.ini"));
    ini.writeString("S", "k", QStringLiteral("ő"));
    // writeString changes only the copy in memory; exists() turns true once save has created the
    // file.
    EXPECT_FALSE(ini.exists());
    ini.save();
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(fileBytes(dir.filePath("a.ini")), QByteArray("[S]\r\nk=\xF5\r\n"));
}

TEST(IniFileOnDisk, UnreadableFileIsAnErrorNotAnEmptyFile)
{
    // Taking an unreadable file for an empty one would let the next save wipe it.
    QTemporaryDir dir;
    // A folder under the file's name cannot be read as a file. The constructor and
    // writeProfileString throw, while readProfileString falls back to the default.
    ASSERT_TRUE(QDir(dir.path()).mkdir("config.ini"));
    EXPECT_THROW(IniFile(dir.filePath("config.ini")), Error);
    EXPECT_EQ(readProfileString(dir.filePath("config.ini"), "A", "k", "def"), "def");
    EXPECT_THROW(writeProfileString(dir.filePath("config.ini"), "A", "k", "v"), Error);
}

TEST(IniFileOnDisk, FailedSaveRaisesAnErrorAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    const QByteArray old = "[MSSQL]\r\nPARAM0=old\r\n";
    putFile(path, old);

    // The disk fills up while the new file is written.
    MERKANT_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    {
        IniFile ini(path);
        ini.writeString("MSSQL", "PARAM1", QString::fromLatin1(QByteArray(20000, 'x')));
        // The 20,000-byte value cannot fit under a 4,096-byte limit. The limit is set after the
        // change and before save, and it ends with this block, so the checks that follow run
        // without it.
        FileSizeLimit limit(4096);
        EXPECT_THROW(ini.save(), Error);
    }
    // The old content survives, and no partial or extra file is left in the folder.
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.ini"});

    // The folder is read-only (permissions do not bind the superuser, so only checked
    // when they bind this process).
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    if (access(QFile::encodeName(dir.path()).constData(), W_OK) != 0) {
        EXPECT_THROW(writeProfileString(path, "MSSQL", "PARAM0", "new"), Error);
        EXPECT_EQ(fileBytes(path), old);
    }
    // Restoring write access lets QTemporaryDir remove the folder when the test ends.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The folder does not exist.
    EXPECT_THROW(writeProfileString(dir.filePath("nincs/config.ini"), "A", "k", "v"), Error);
}

// A config.ini saved as Unicode: read in its encoding, changed lines written in the same
// encoding, the mark and every other line kept; files without a mark stay Windows-1250.
TEST(IniFile, UnicodeFilesKeepTheirEncodingAndMark)
{
    const QString text = QStringLiteral("; beállítás\r\n[MSSQL]\r\nPARAM0=GÉPNÉV\\SQLEXPRESSKQ\r\n"
                                        "PARAM1=õ中\n[KQFTP]\r\nPARAM0=noupdate");
    // The source text has a bare LF after PARAM1 and no break on its last line. Here PARAM2
    // follows PARAM1 with CRLF while PARAM1 keeps its LF, and the updated last line gains CRLF
    // only because a new section follows it.
    const QString changed =
        QStringLiteral("; beállítás\r\n[MSSQL]\r\nPARAM0=GÉPNÉV\\SQLEXPRESSKQ\r\n"
                       "PARAM1=õ中\nPARAM2=AUSERVER\r\n[KQFTP]\r\nPARAM0=fullupdate\r\n"
                       "[SERVERDB1]\r\nPARAM4=jelszó€\r\n");
    const struct {
        const char* name;
        IniFile::Encoding encoding;
        QByteArray mark;
        std::function<QByteArray(const QString&)> encode;
    } cases[] = {
        {"UTF-16 LE", IniFile::Encoding::Utf16Le, "\xFF\xFE",
         [](const QString& s) {
             // Copies the QString's UTF-16 code units as they are, two bytes each.
             return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
         }},
        {"UTF-16 BE", IniFile::Encoding::Utf16Be, "\xFE\xFF",
         [](const QString& s) {
             QByteArray out;
             for (const QChar c : s)
                 out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
             return out;
         }},
        {"UTF-8", IniFile::Encoding::Utf8, "\xEF\xBB\xBF",
         [](const QString& s) { return s.toUtf8(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        putFile(path, c.mark + c.encode(text));
        {
            IniFile ini(path);
            EXPECT_EQ(ini.encoding(), c.encoding);
            EXPECT_EQ(ini.sections(), QStringList({"MSSQL", "KQFTP"}));
            EXPECT_EQ(ini.readString("mssql", "PARAM0"), QStringLiteral("GÉPNÉV\\SQLEXPRESSKQ"));
            EXPECT_EQ(ini.readString("MSSQL", "PARAM1"), QStringLiteral("õ中"));
        }
        // Three separate saves must each encode only the changed lines in the file's encoding and
        // keep the mark, so the bytes equal the mark plus the encoded expected text.
        writeProfileString(path, "MSSQL", "PARAM2", "AUSERVER");
        writeProfileString(path, "KQFTP", "PARAM0", "fullupdate");
        writeProfileString(path, "SERVERDB1", "PARAM4", QStringLiteral("jelszó€"));
        EXPECT_EQ(fileBytes(path), c.mark + c.encode(changed));
        EXPECT_EQ(readProfileString(path, "SERVERDB1", "PARAM4"), QStringLiteral("jelszó€"));
    }

    // Without a mark, and for a new file: Windows-1250 without a mark.
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    // A new file gets Windows-1250 with no mark, so 'ő' is stored as a single byte.
    writeProfileString(path, "MSSQL", "PARAM1", QStringLiteral("ő"));
    EXPECT_EQ(IniFile(path).encoding(), IniFile::Encoding::Cp1250);
    EXPECT_EQ(fileBytes(path), QByteArray("[MSSQL]\r\nPARAM1=\xF5\r\n"));
}

// A UTF-16 file cut inside its last code unit: lines added after it stay aligned, so they read
// back, and the stray byte stays at the end of the file.
TEST(IniFile, Utf16FileEndingInsideACodeUnitKeepsAddedLinesAligned)
{
    // Each file is a UTF-16 LE mark, whole code units, then one odd 'g' byte: 2 + 16 + 1 = 19
    // bytes, 2 + 18 + 1 = 21, and 2 + 1 = 3.
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"last line without a break", QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x31\0g", 19)},
        {"last line with a break", QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x31\0\n\0g", 21)},
        {"mark and one byte", QByteArray("\xFF\xFEg", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        putFile(path, c.file);
        {
            IniFile ini(path);
            // Without edits, toBytes gives the file back exactly, odd byte included.
            EXPECT_EQ(ini.toBytes(), c.file);
            // The 3-byte file has no whole code unit after the mark, so it holds no section A.
            if (ini.sectionExists("A")) {
                EXPECT_EQ(ini.readString("A", "k"), "1");
            }
        }
        // For the 3-byte file, section A does not exist yet, so both calls add sections. The
        // second section name is read back below in lower case.
        writeProfileString(path, "A", "m", QStringLiteral("ő2"));
        writeProfileString(path, QStringLiteral("Új"), "kulcs", "x");
        const QByteArray written = fileBytes(path);
        EXPECT_TRUE(written.endsWith('g'));
        IniFile reread(path);
        EXPECT_EQ(reread.readString("A", "m"), QStringLiteral("ő2"));
        EXPECT_EQ(reread.readString(QStringLiteral("új"), "kulcs"), "x");
        if (c.file.size() > 3) {
            EXPECT_EQ(reread.readString("A", "k"), "1");
        }
    }
}

// A key line that starts with U+FEFF after its blanks: rewriting its value puts the character at
// the start of the line, where it must still belong to the key's name, in every Unicode encoding.
TEST(IniFile, ByteOrderMarkCharacterInsideALineStaysPartOfTheKey)
{
    // The tab comes before U+FEFF, so the character is inside the line. Rewriting the key drops
    // the leading blanks, as updates do, and U+FEFF then starts the line.
    const QString text = QStringLiteral("[A]\r\n\t\uFEFFkulcs=1\r\nmas=2\r\n");
    const struct {
        const char* name;
        QByteArray mark;
        QStringConverter::Encoding encoding;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF", QStringConverter::Utf8},
        {"UTF-16 LE", "\xFF\xFE", QStringConverter::Utf16LE},
        {"UTF-16 BE", "\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        // The mark is prepended by hand; the encoder output holds only the text.
        putFile(path, c.mark + QByteArray(QStringEncoder(c.encoding).encode(text)));
        const QString key = QStringLiteral("\uFEFFkulcs");
        EXPECT_EQ(IniFile(path).keys("A"), QStringList({key, "mas"}));
        writeProfileString(path, "A", key, "3");
        IniFile reread(path);
        EXPECT_EQ(reread.keys("A"), QStringList({key, "mas"}));
        EXPECT_EQ(reread.readString("A", key), "3");
        // The bare name does not match, because U+FEFF stays part of the key rather than being
        // stripped.
        EXPECT_EQ(reread.readString("A", "kulcs", "-"), "-");
    }
}
