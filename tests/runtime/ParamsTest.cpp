/*
 * Tests how opening the PARAMS table fills global settings from its rows, using an MsTable set up
 * by SetupParamsTable over an SQLite fixture. Each boolean key is read from its own row through
 * ParamValueToBool, which throws Error on text it does not know. The load stops at that row, and
 * settings read after it keep their old values. ZELORREJTALLAPOT falls back to "5" when missing,
 * empty or blank. A missing ZELORFELULET keeps the value from the previous load, while an empty or
 * blank one falls back to "ERINTO".
 */
#include "runtime/Params.h"
#include "support/SqlFixture.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class ParamsTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are globals, so they are reset both before and after each test to keep values
        // from leaking between tests.
        ResetParamSettings();
        // The connection must be set before SetupParamsTable configures the table.
        tbl.setConnection(&conn);
        SetupParamsTable(tbl);
    }
    void TearDown() override { ResetParamSettings(); }
    // The value is a QVariant, so rows can also hold an empty or non-text value.
    void row(const QString& key, const QVariant& value)
    {
        db.exec("INSERT INTO PARAMS (PA_KOD, PA_PARAMETER) VALUES (:k, :v)",
                {{"k", key}, {"v", value}});
    }
    // Closing and reopening reads the rows again; opening is what fills the settings.
    void load()
    {
        tbl.close();
        tbl.open();
    }
    // Members are destroyed in reverse order, so tbl goes before the conn it points to and before
    // the database.
    SqliteFixture db;
    MsConnection conn;
    MsTable tbl;
};

// Every boolean setting with its key and its value for a missing row.
struct BoolSetting {
    const char* key;
    bool* setting;
    // The value the setting takes when its row is missing. It is also the value
    // EmptyTableGivesTheDefaults checks after loading an empty table.
    bool whenMissing;
};
// Drives the loops below; SZIGZELORSORREND is the only setting that defaults to true.
const BoolSetting kBools[] = {
    {"SZIGZELORSORREND", &SZIGZELORSORREND, true},
    {"ZELORDOLGGRIDTILT", &ZELORDOLGGRIDTILT, false},
    {"ZELORGYINFGRIDTILT", &ZELORGYINFGRIDTILT, false},
    {"ZELORDOLGNYOMTTILT", &ZELORDOLGNYOMTTILT, false},
    {"ZELORMHELYTILT", &ZELORMHELYTILT, false},
    {"ZELORRAFIDOTILT", &ZELORRAFIDOTILT, false},
    {"ZELORGEPORATILT", &ZELORGEPORATILT, false},
    {"ZELORSULYTILT", &ZELORSULYTILT, false},
    {"ZELORMEGJTILT", &ZELORMEGJTILT, false},
    {"ZELORRAKTDATTILT", &ZELORRAKTDATTILT, false},
    {"ZELORRAKTKODTILT", &ZELORRAKTKODTILT, false},
    {"ZELORTOBBKEZDIS", &ZELORTOBBKEZDIS, false},
    {"ZELORTOBBKEZDISDOL", &ZELORTOBBKEZDISDOL, false},
    {"ZELORKESZUJRALEJ", &ZELORKESZUJRALEJ, false},
    {"ZELORMENNYUJRALEJ", &ZELORMENNYUJRALEJ, false},
    {"ZELORAUTOMENNYLEJ", &ZELORAUTOMENNYLEJ, false},
    {"LOGBEKAPCS", &LOGBEKAPCS, false},
    {"SZERZMODGYARTUTAN", &SZERZMODGYARTUTAN, false},
    {"BIZRAKTINFFIGY", &BIZRAKTINFFIGY, false},
};

} // namespace

TEST_F(ParamsTable, TableIsDboParamsInKeyOrder)
{
    EXPECT_EQ(tbl.tableName(), "dbo.PARAMS");
    EXPECT_EQ(tbl.selectText(), "SELECT * FROM [dbo].[PARAMS] ORDER BY [PA_KOD]");
}

TEST_F(ParamsTable, EmptyTableGivesTheDefaults)
{
    for (const auto& b : kBools)
        *b.setting = !b.whenMissing; // prove every one is written
    load();
    EXPECT_EQ(ZELORREJTALLAPOT, "5");
    EXPECT_EQ(ZELORFELULET, "ERINTO");
    EXPECT_TRUE(ParamsAlwaysTrue1);
    EXPECT_TRUE(ParamsAlwaysTrue2);
    for (const auto& b : kBools)
        EXPECT_EQ(*b.setting, b.whenMissing) << b.key;
}

TEST_F(ParamsTable, EveryBooleanKeyIsReadFromItsOwnRow)
{
    for (const auto& b : kBools)
        row(b.key, b.whenMissing ? "F" : "T");
    row("ZELORREJTALLAPOT", "3");
    row("ZELORFELULET", "BILLENTYU");
    load();
    for (const auto& b : kBools)
        EXPECT_EQ(*b.setting, !b.whenMissing) << b.key;
    EXPECT_EQ(ZELORREJTALLAPOT, "3");
    EXPECT_EQ(ZELORFELULET, "BILLENTYU");
}

TEST_F(ParamsTable, EmptyAndBlankTextsFallBack)
{
    row("ZELORREJTALLAPOT", "");
    row("ZELORFELULET", "   ");
    load();
    EXPECT_EQ(ZELORREJTALLAPOT, "5");
    EXPECT_EQ(ZELORFELULET, "ERINTO");
}

TEST_F(ParamsTable, KeysMatchExactlyWithLetterCase)
{
    // Lowercase keys do not match, so both settings keep their defaults: false and true.
    row("zelorsulytilt", "T");
    row("szigzelorsorrend", "F");
    load();
    EXPECT_FALSE(ZELORSULYTILT);
    EXPECT_TRUE(SZIGZELORSORREND);
}

TEST_F(ParamsTable, MissingFeluletKeepsThePreviousLoadsValue)
{
    row("ZELORFELULET", "EGER");
    row("ZELORREJTALLAPOT", "7");
    load();
    EXPECT_EQ(ZELORFELULET, "EGER");
    db.exec("DELETE FROM PARAMS");
    load();
    EXPECT_EQ(ZELORFELULET, "EGER");
    // Deleting all rows and loading again shows the two text settings behave differently when
    // their row is missing.
    EXPECT_EQ(ZELORREJTALLAPOT, "5"); // emptied before its lookup
}

TEST_F(ParamsTable, BooleanTextsConvertAndOthersRaise)
{
    // Letter case is ignored and spaces are trimmed. Empty text and a null value give false.
    // Numbers and real booleans convert directly.
    struct Case {
        QVariant value;
        bool expected;
    } cases[] = {{"T", true},         {"F", false}, {"true", true}, {"False", false},
                 {"1", true},         {"0", false}, {" t ", true},  {"", false},
                 {QVariant(), false}, {1, true},    {0, false},     {true, true}};
    for (const auto& c : cases)
        EXPECT_EQ(ParamValueToBool(c.value), c.expected) << c.value.toString().toStdString();
    EXPECT_THROW(ParamValueToBool("talán"), Error);
}

TEST_F(ParamsTable, ConversionErrorReachesTheOpenerAndLaterSettingsKeepTheirValues)
{
    row("ZELORDOLGGRIDTILT", "T");
    row("ZELORMHELYTILT", "talán");
    row("BIZRAKTINFFIGY", "T");
    ZELORFELULET = "RÉGI";
    BIZRAKTINFFIGY = false;
    try {
        load();
        FAIL() << "no error";
    } catch (const Error& e) {
        // The error names both the bad text and the key of the row it came from.
        EXPECT_TRUE(e.message().contains("talán")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("ZELORMHELYTILT")) << e.message().toStdString();
    }
    EXPECT_TRUE(ZELORDOLGGRIDTILT); // before the failing rule
    EXPECT_TRUE(ParamsAlwaysTrue1); // before the failing rule
    EXPECT_FALSE(BIZRAKTINFFIGY);   // after it: unchanged
}
