/*
 * Tests the INI-style configuration. ConfigRead loads one section's PARAM0 to PARAM9 into ten
 * values, reached through ParamRef and Param0..Param9, and ConfigWrite sets positional values in a
 * section. ConfigEnsureFile and ConfigFilePath pick the file and create it. path() names files in
 * the fixture's temporary folder, where config.ini is looked for, and the tests check raw file
 * bytes, so line endings, key order and the Windows-1250 encoding are all verified.
 */
#include "RuntimeFixture.h"

#include "platform/Error.h"
#include "platform/text/Cp1250.h"
#include "runtime/Config.h"

#include <QCoreApplication>

namespace {

class ConfigTest : public RuntimeFixture {
protected:
    // Sets all ten values to prefix0..prefix9, so a test can tell which ones a read replaced.
    void fillParams(const QString& prefix)
    {
        for (int i = 0; i < 10; ++i)
            ParamRef(i) = prefix + QString::number(i);
    }
    QStringList params() const
    {
        QStringList out;
        for (int i = 0; i < 10; ++i)
            out << ParamRef(i);
        return out;
    }
};

TEST_F(ConfigTest, ReadingWithoutAFileLeavesTheValuesAsTheyWere)
{
    // With no file, reading changes nothing and creates no file.
    fillParams("old");
    ConfigRead("MSSQL");
    EXPECT_EQ(params().join(','), "old0,old1,old2,old3,old4,old5,old6,old7,old8,old9");
    EXPECT_FALSE(QFile::exists(path("config.ini")));
}

TEST_F(ConfigTest, ReadingAMissingSectionEmptiesAllTen)
{
    // A file that lacks the requested section clears all ten values, unlike a missing file.
    writeBytes(path("config.ini"), "[MSSQL]\r\nPARAM0=srv\r\n");
    fillParams("old");
    ConfigRead("DATABASE");
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(ParamRef(i).isEmpty()) << i;
}

TEST_F(ConfigTest, ReadingReplacesEveryValueOfTheSectionReadBefore)
{
    writeBytes(path("config.ini"),
               "[MSSQL]\r\nPARAM0=srv\\SQLEXPRESSKQ\r\nparam1=merkant\r\nPARAM9=kilenc\r\n"
               "[KQFTP]\r\nPARAM0=fullupdate\r\n");
    ConfigRead("mssql"); // section and key names ignore letter case
    EXPECT_EQ(Param0, "srv\\SQLEXPRESSKQ");
    EXPECT_EQ(Param1, "merkant");
    EXPECT_EQ(Param9, "kilenc");
    // Reading another section clears the keys it lacks, so PARAM1 and PARAM9 from MSSQL do not
    // carry over into KQFTP.
    ConfigRead("KQFTP");
    EXPECT_EQ(Param0, "fullupdate");
    EXPECT_EQ(Param1, "");
    EXPECT_EQ(Param9, "");
}

TEST_F(ConfigTest, EnsureFileCreatesOneEmptyLineAndLeavesAnExistingFileAlone)
{
    ConfigEnsureFile();
    // A new file gets one CR LF line; an existing file, even one with LF-only endings, is not
    // rewritten.
    EXPECT_EQ(readBytes(path("config.ini")), QByteArray("\r\n"));

    writeBytes(path("other.ini"), "[A]\nPARAM0=x\n");
    ConfigEnsureFile(path("other.ini"));
    EXPECT_EQ(readBytes(path("other.ini")), QByteArray("[A]\nPARAM0=x\n"));
}

TEST_F(ConfigTest, WriteCreatesFileAndSectionAndSkipsEmptyValues)
{
    ConfigWrite("MSSQL", "GEP1\\SQLEXPRESSKQ", "merkant", "AUSERVER", "sa", "pw");
    // Empty arguments skip their keys, so this write replaces only PARAM2, and the earlier PARAM0,
    // PARAM1, PARAM3 and PARAM4 stay; PARAM5 was never written, hence the trailing separator.
    ConfigWrite("MSSQL", "", "", "AUWINDOWS");
    fillParams("old");
    ConfigRead("MSSQL");
    EXPECT_EQ(params().mid(0, 6).join('|'), "GEP1\\SQLEXPRESSKQ|merkant|AUWINDOWS|sa|pw|");
    const QByteArray bytes = readBytes(path("config.ini"));
    EXPECT_TRUE(bytes.startsWith("\r\n[MSSQL]\r\nPARAM0=GEP1\\SQLEXPRESSKQ\r\n"))
        << bytes.constData();
    // PARAM2 is replaced in place, not added a second time.
    EXPECT_EQ(bytes.count("PARAM2="), 1);
}

TEST_F(ConfigTest, WritingAnEmptyValueKeepsTheKeyOfOtherSectionsAndOrder)
{
    writeBytes(path("config.ini"),
               "; kept comment\r\n[SERVERDB1]\r\nPARAM0=GÉPNÉV\\X\r\nPARAM1=regi\r\n[MSSQL]\r\n");
    // Only PARAM0 is given: PARAM1 keeps regi, and the comment line ahead of the first section
    // stays at the top.
    ConfigWrite("SERVERDB1", "GEP1\\SQLEXPRESSKQ");
    ConfigRead("SERVERDB1");
    EXPECT_EQ(Param0, "GEP1\\SQLEXPRESSKQ");
    EXPECT_EQ(Param1, "regi");
    EXPECT_TRUE(readBytes(path("config.ini")).startsWith("; kept comment\r\n"));
}

TEST_F(ConfigTest, HungarianTextIsStoredInWindows1250)
{
    ConfigWrite("MSSQL", "árvíztűrő tükörfúrógép");
    // The text must appear as its Windows-1250 bytes, which covers ő and ű, letters that are
    // absent from Latin-1.
    EXPECT_TRUE(
        readBytes(path("config.ini")).contains(platform::toCp1250("árvíztűrő tükörfúrógép")));
    ConfigRead("MSSQL");
    EXPECT_EQ(Param0, "árvíztűrő tükörfúrógép");
}

#ifdef Q_OS_WIN
// On Windows, file names ignore case, so these tests would prove nothing there.
#define SKIP_WITHOUT_LETTER_CASE()                                                                 \
    GTEST_SKIP() << "Windows file names ignore the letter case, so the lower-cased path is the "   \
                    "file itself"
#else
#define SKIP_WITHOUT_LETTER_CASE() static_cast<void>(0)
#endif

// The family lower-cases the whole path; a program folder with capitals must still work.
TEST_F(ConfigTest, ProgramFolderWithCapitalsKeepsItsCase)
{
    SKIP_WITHOUT_LETTER_CASE();
    QDir(tempDir.path()).mkpath("Merkant/Prog");
    ProgramDir = path("Merkant/Prog/");
    EXPECT_EQ(ConfigFilePath(), path("Merkant/Prog/config.ini"));
    ConfigWrite("MSSQL", "srv");
    EXPECT_TRUE(QFile::exists(path("Merkant/Prog/config.ini")));
    Param0.clear();
    ConfigRead("MSSQL");
    EXPECT_EQ(Param0, "srv");
}

TEST_F(ConfigTest, AFileNamedInCapitalsIsFound)
{
    SKIP_WITHOUT_LETTER_CASE();
    writeBytes(path("CONFIG.INI"), "[MSSQL]\r\nPARAM0=fromwindows\r\n");
    // A file that exists only under a capitalised name is still what ConfigFilePath picks.
    EXPECT_EQ(ConfigFilePath(), path("CONFIG.INI"));
    ConfigRead("MSSQL");
    EXPECT_EQ(Param0, "fromwindows");
}

TEST_F(ConfigTest, TheLowerCasedPathWinsWhenAFileIsThere)
{
    SKIP_WITHOUT_LETTER_CASE();
    // A base folder whose path is all lower case, as the family's lower-casing needs.
    const QString base = QDir::tempPath().toLower() + "/merkant-config-" +
                         QString::number(QCoreApplication::applicationPid());
    if (!QDir().mkpath(base + "/prog") || !QDir().mkpath(base + "/Prog"))
        GTEST_SKIP() << "no lower-case temporary folder";
    writeBytes(base + "/prog/config.ini", "[MSSQL]\r\nPARAM0=lower\r\n");
    writeBytes(base + "/Prog/config.ini", "[MSSQL]\r\nPARAM0=asis\r\n");
    ProgramDir = base + "/Prog/";
    ConfigRead("MSSQL");
    // The lower-cased path is tried first, so its file wins over the one under Prog.
    EXPECT_EQ(Param0, "lower");
    // The base lies outside the fixture's temporary folder, so it is removed here.
    QDir(base).removeRecursively();
}

TEST_F(ConfigTest, WriteErrorsReachTheCaller)
{
    ProgramDir = path("missing/folder/");
    // Writing into a folder that does not exist throws platform::Error and creates neither the
    // folders nor the file.
    EXPECT_THROW(ConfigWrite("MSSQL", "x"), platform::Error);
    EXPECT_FALSE(QFile::exists(path("missing/folder/config.ini")));
}

} // namespace
