/*
 * Checks the export's helper routines without a database. It covers date and number formatting
 * under the Hungarian locale, plain file names and native paths, and spreadsheet column letters.
 * It also covers CSV quoting and the parsing of document template specs, attribute pairs and
 * template lines into a memory table.
 */
#include "runtime/Environment.h"
#include "export/DataExport.h"
#include "export/DocumentTemplate.h"
#include "export/FamilyFormat.h"
#include "export/uExport2Excel.h"
#include "platform/memtable/MemTable.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Sets the Hungarian locale for each test and restores C afterwards, so later tests see the
// default they expect.
class HungarianLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(HungarianLocale, DateFormatsOfTheFamily)
{
    // 45 ms appears as "045" under zzz.
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 07:08:09"},
        {"_yyyymmdd-hhnnnss", "_20240305-070809"}, // three n: two-digit minutes
        {"yymmddhhnnsszzz", "240305070809045"},
        {"yyyy.mm.dd. hh:mm", "2024.03.05. 07:08"}, // m after h: minutes
        {"d/m/yy", "5.3.24"},                       // "/" is the locale's date separator
        {"yyyy\"T\"hh", "2024T07"},
        {"hh:nn am/pm", "07:08 am"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimeText(QString::fromLatin1(c.format), t),
                  QString::fromLatin1(c.expected))
            << c.format;
}

TEST_F(HungarianLocale, NumberFormatsOfTheFamily)
{
    // The group separator comes from the locale instead of being written out, so the expectation
    // follows whatever character Qt uses for Hungarian.
    const QString group = QLocale().groupSeparator();
    // The cases show what the formatter must do. Optional # digits drop trailing zeros, and -0.4
    // rounded to no decimals prints "0" without a sign. -2.25 rounds to -2,3. "#.00" prints no
    // leading zero, and the decimal point becomes the locale's comma.
    const struct {
        const char* format;
        double value;
        QString expected;
    } cases[] = {
        {"0.00", 1234.5, "1234,50"},
        {"0.##", 2.0, "2"},
        {"0.###", 3.14159, "3,142"},
        {"#,##0.00", 1234567.891, "1" + group + "234" + group + "567,89"},
        {"0", -0.4, "0"},
        {"0.0", -2.25, "-2,3"},
        {"#.00", 0.5, ",50"},
        {"0.00 Ft", 12, "12,00 Ft"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloatText(QString::fromLatin1(c.format), c.value), c.expected) << c.format;
}

TEST(FamilyPaths, PlainFileNamesAndNativeForm)
{
    EXPECT_TRUE(IsPlainFileName(QStringLiteral("EDITESCOINV")));
    // Empty or blank names, dot names, and anything with a separator or a drive prefix are
    // rejected.
    for (const char* bad : {"", " ", "..", ".", "..\\x", "a/b", "C:x"})
        EXPECT_FALSE(IsPlainFileName(QString::fromLatin1(bad))) << bad;
#ifndef Q_OS_WIN
    EXPECT_EQ(NativePath(QStringLiteral("export\\DTDKQ\\")), QStringLiteral("export/DTDKQ/"));
#else
    // A folder written with '/' in an import type comes out as Windows shows it.
    EXPECT_EQ(NativePath(QStringLiteral("C:/ki/DTDKQ\\")), QStringLiteral("C:\\ki\\DTDKQ\\"));
#endif
}

TEST(ExportNames, ColumnLettersUpToTheLimit)
{
    EXPECT_EQ(ExcelColumnName(1), "A");
    EXPECT_EQ(ExcelColumnName(26), "Z");
    // 27 = 1*26 + 1 gives AA, and 130 = 4*26 + 26 gives DZ, the last column the export allows.
    EXPECT_EQ(ExcelColumnName(27), "AA");
    EXPECT_EQ(ExcelColumnName(52), "AZ");
    EXPECT_EQ(ExcelColumnName(130), "DZ");
}

TEST(ExportNames, CsvValuesAreQuotedOnlyWhenTheyWouldBreakTheLine)
{
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"plain", "plain"},           {"a;b", "\"a;b\""},         {"két\r\nsor", "\"két\r\nsor\""},
        {"mid\"quote", "mid\"quote"}, {"\"lead", "\"\"\"lead\""}, {"", ""},
    };
    // Only a value holding the separator or a line break, or starting with a quote, gets quoted,
    // and a leading quote is doubled; a quote in the middle is left as it is.
    for (const auto& c : cases)
        EXPECT_EQ(CsvValue(QString::fromUtf8(c.value), QStringLiteral(";")),
                  QString::fromUtf8(c.expected))
            << c.value;
    // With a comma as separator, the semicolon no longer forces quotes.
    EXPECT_EQ(CsvValue(QStringLiteral("a;b"), QStringLiteral(",")), QStringLiteral("a;b"));
}

TEST(DocumentTemplate, DataSourcesAndAttributes)
{
    const struct {
        const char* tip;
        TemplateSource source;
        const char* field;
    } specs[] = {
        {"GROUP:#KQDS2:ST_ID", TemplateSource::Lines, "ST_ID"},
        {"DATA:#KQDS1:SF_KELTE", TemplateSource::Header, "SF_KELTE"},
        {"DATA:#KQDS3:SR_NE", TemplateSource::Summary, "SR_NE"},
        {"DATA:SF_ID", TemplateSource::None, "SF_ID"},
    };
    for (const auto& s : specs) {
        // The #KQDS1, #KQDS2 and #KQDS3 prefixes choose the header, lines or summary set; without
        // a prefix the source is None. The field name is the text after the last colon.
        const DataSpec d = ParseDataSpec(QString::fromLatin1(s.tip));
        EXPECT_EQ(d.source, s.source) << s.tip;
        EXPECT_EQ(d.fieldName, QString::fromLatin1(s.field)) << s.tip;
    }

    const QList<AttributePair> pairs =
        ParseAttributePairs(QStringLiteral("a=\"1\"  b=\" kettő \" c=\"\"x\"\" d=\"utolsó\""));
    ASSERT_EQ(pairs.size(), 4);
    EXPECT_EQ(pairs[0].name, "a");
    EXPECT_EQ(pairs[0].value, "1");
    EXPECT_EQ(pairs[1].name, "b");
    EXPECT_EQ(pairs[1].value, QStringLiteral("kettő"));
    EXPECT_EQ(pairs[2].value, "x");
    EXPECT_EQ(pairs[3].value, QStringLiteral("utolsó")) << "the last closing quote is dropped";

    // Takes off the leading "<\" and the trailing ">"; a two-character input leaves nothing.
    EXPECT_EQ(CutClosingMarker(QStringLiteral("<\\Tetel>")), "Tetel");
    EXPECT_EQ(CutClosingMarker(QStringLiteral("ab")), "");
}

TEST(DocumentTemplate, LinesBecomeRows)
{
    platform::MemTable t;
    ResetTemplateTable(t);
    // Each dash before the first "|" adds one level, and SORSZ is the line's index. A line with no
    // "|" goes whole into ATRIB at level 0.
    AppendTemplateLines(t, {QStringLiteral("#KQDS sablon"), QStringLiteral(""),
                            QStringLiteral("  -|forms|DATA:#KQDS1:SF_ID|  "),
                            QStringLiteral("---|Tetel|GROUP:#KQDS2:ST_ID|"),
                            QStringLiteral("----|Nev"),
                            QStringLiteral("--|Osszeg|DATA:#KQDS3:SR_NE|ATRIB:KQDS|")});
    struct Expected {
        int sorsz, szint;
        const char *mezo, *tip, *atrib;
    };
    const Expected rows[] = {
        {0, 0, "", "", "#KQDS sablon"},
        {2, 1, "forms", "DATA:#KQDS1:SF_ID", ""},
        {3, 3, "Tetel", "GROUP:#KQDS2:ST_ID", ""},
        {4, 4, "Nev", "GROUP:#KQDS2:ST_ID", ""}, // the missing piece is kept from above
        {5, 2, "Osszeg", "DATA:#KQDS3:SR_NE", "ATRIB:KQDS"},
    };
    // Six lines give five rows because the empty line at index 1 is skipped.
    ASSERT_EQ(t.recordCount(), 5) << "the blank line is skipped";
    t.first();
    for (const Expected& e : rows) {
        EXPECT_EQ(t.fieldByName("SORSZ").asInteger(), e.sorsz);
        EXPECT_EQ(t.fieldByName("SZINT").asInteger(), e.szint);
        EXPECT_EQ(t.fieldByName("MEZO").asString(), QString::fromLatin1(e.mezo));
        EXPECT_EQ(t.fieldByName("TIP").asString(), QString::fromLatin1(e.tip));
        EXPECT_EQ(t.fieldByName("ATRIB").asString(), QString::fromLatin1(e.atrib));
        t.next();
    }
}

} // namespace
