/*
 * Tests how a grid's column layout is stored, loaded and shown. GridFejlecBetolt builds the
 * columns from stored rows found by a key, from the MEZOMEGNEV field dictionary and from rights
 * rules. GridFejlecMent writes the grid's own captions and widths back and rebuilds the columns
 * from what it wrote. GridFejlecFeltolt fills the columns straight from the fields. The helpers
 * dictionary, stored and rule seed those tables before each call. storedRows reads each row back
 * as field|caption|width|shown|read-only|order, and each Selected entry reads as field, width,
 * caption, read-only flag and an optional group, separated by tabs.
 */
#include "GridFixture.h"

#include "platform/sql/SqlText.h"
#include "runtime/Globals.h"

#include <QDir>
#include <QHeaderView>

using namespace platform;

namespace {

// Each test starts from a four-column MemTable with two records and a TextList grid already bound
// to it; tests that need other data bind their own dataset or grid.
class GridStore : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        // The second record is null in every field but KOD, so tests can check how empty cells and
        // null widths are handled.
        fill(
            table,
            {{"KOD", FieldType::String, 10},
             {"NEV", FieldType::String, 40},
             {"AR", FieldType::Float},
             {"NAP", FieldType::Date}},
            {{"A1", "alma", 1.5, QDate(2026, 12, 10)}, {"B2", QVariant(), QVariant(), QVariant()}});
        // The key below is the form name followed by this object name, the same pattern as
        // "fCikktorzs" + "dbgTorzsadat" in the fixed-id test.
        grid.setObjectName("dbgTeszt");
        grid.resize(600, 200);
        grid.setDataSet(&table);
    }
    QStringList fields() const { return grid.columnFields(); }
    QStringList captions() const { return grid.columnCaptions(); }
    // Widths are compared in characters per model column, not in pixels, so the results do not
    // depend on the font.
    std::vector<int> widths() const
    {
        std::vector<int> w;
        for (int i = 0; i < grid.dataModel()->columnCount(); ++i)
            w.push_back(grid.columnChars(i));
        return w;
    }

    MemTable table;
    TMerkantGrid grid{GridKind::TextList};
    const QString key = "fTesztdbgTeszt";
};

} // namespace

// With no stored rows, a load writes one row per field, numbered from 1. A dictionary row's user
// caption and width win over its default ones ("Egységár", 12), and a dictionary width wins over
// the field size (NEV 30, not 40).
TEST_F(GridStore, AGridSeenTheFirstTimeGetsDefaultRowsAndDictionaryCaptions)
{
    dictionary("NEV", "CIKK", "Megnevezés", 30);
    dictionary("AR", "CIKK", "Ár", 0, "Egységár", 12);
    settings->GridFejlecBetolt(&grid, key);

    EXPECT_EQ(storedRows(key), (QStringList{"KOD|KOD|10|T|F|1", "NEV|Megnevezés|30|T|F|2",
                                            "AR|Egységár|12|T|F|3", "NAP|NAP|10|T|F|4"}));
    EXPECT_EQ(fields(), (QStringList{"KOD", "NEV", "AR", "NAP"}));
    EXPECT_EQ(captions(), (QStringList{"KOD", "Megnevezés", "Egységár", "NAP"}));
    EXPECT_EQ(widths(), (std::vector<int>{10, 30, 12, 10}));
    // Fields without a dictionary row got one, without a user caption or width.
    const auto added = db->rows("SELECT MZ_AZON, MZ_MEGNEV, MZ_HOSSZ, MZ_UMEGNEV, MZ_UHOSSZ FROM "
                                "MEZOMEGNEV WHERE MZ_TABLANEV IS NULL ORDER BY MZ_AZON");
    // Only KOD and NAP lacked a dictionary row, so exactly two are inserted. Each takes the field
    // name as its caption and the field's width, here 10.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0][0].toString(), "KOD");
    EXPECT_EQ(added[0][1].toString(), "KOD");
    EXPECT_EQ(added[0][2].toInt(), 10);
    EXPECT_TRUE(added[0][3].isNull());
    EXPECT_TRUE(added[0][4].isNull());
    // The grid keeps its captions and widths itself; the fields keep their own.
    EXPECT_EQ(table.fieldByName("NEV").displayLabel(), "NEV");
    EXPECT_EQ(table.fieldByName("NEV").displayWidth(), 40);

    // A second load reads the stored rows and adds nothing.
    settings->GridFejlecBetolt(&grid, key);
    EXPECT_EQ(storedRows(key).size(), 4);
}

// Rules traced here: a stored caption that differs from the field name is kept, as KOD's is. A
// caption equal to the field name in any case ("nev", "AR") gives way to the first dictionary row.
// A group is put above the caption in the header, while Selected keeps it as a separate entry.
TEST_F(GridStore, OwnCaptionsWidthsAndTheDictionaryTakeTheirTurns)
{
    dictionary("NEV", "CIKK", "Név a szótárból", 80);
    dictionary("NEV", "AAA", "Előbb rendezett", 0); // smaller table name answers first
    dictionary("AR", "CIKK", "Ár", 80);
    dictionary("KOD", "CIKK", "Kód", 7);
    stored(key, 1, "KOD", "Saját kód", 80);
    stored(key, 2, "NEV", "nev", 15);
    stored(key, 3, "AR", "AR", 5, "T", "F", "Árak");
    // NAP has no stored row, so once any rows exist under the key it gets no column.
    settings->GridFejlecBetolt(&grid, key);
    EXPECT_EQ(captions(), (QStringList{"Saját kód", "Előbb rendezett", "Árak\nÁr"}));
    // Own width 80 and dictionary width 80 both become 50; a dictionary width of 0 keeps the row's.
    EXPECT_EQ(widths(), (std::vector<int>{50, 15, 50}));
    EXPECT_EQ(grid.columnGroups(), QStringList{"Árak"});
    EXPECT_EQ(grid.Selected, (QStringList{"KOD\t50\tSaját kód\tF", "NEV\t15\tElőbb rendezett\tF",
                                          "AR\t50\tÁr\tF\tÁrak"}));
}

// Rows with "F" in the shown slot are left out, and the fourth argument of the load caps how many
// shown columns are built.
TEST_F(GridStore, HiddenRowsAndTheMaximum)
{
    MemTable t;
    fill(t, {{"A", FieldType::Integer},
             {"B", FieldType::Integer},
             {"C", FieldType::Integer},
             {"D", FieldType::Integer}});
    grid.setDataSet(&t);
    stored(key, 1, "A", "A", 5);
    stored(key, 2, "B", "B", 5, "F");
    stored(key, 3, "C", "C", 5, "x"); // any other value counts as shown
    stored(key, 4, "D", "D", 5);
    // A maximum of 2 keeps A and C: B is hidden and is not counted, and D is past the cap.
    settings->GridFejlecBetolt(&grid, key, {}, 2);
    EXPECT_EQ(fields(), (QStringList{"A", "C"}));
    settings->GridFejlecBetolt(&grid, key);
    EXPECT_EQ(fields(), (QStringList{"A", "C", "D"}));
    EXPECT_TRUE(t.fieldByName("B").visible()); // hidden in this grid, not in the data
}

TEST_F(GridStore, ReadOnlyListMarkers)
{
    stored(key, 1, "KOD", "KOD", 5, "T", "T");
    stored(key, 2, "NEV", "NEV", 5);
    stored(key, 3, "AR", "AR", 5);
    // Each case gives a read-only list and the flags expected for KOD, NEV and AR. KOD's stored
    // row is read-only; the others are not.
    struct Case {
        const char* list;
        const char* flags; // read-only flag of KOD, NEV, AR
    };
    // Traced from the cases: an empty list keeps the stored flags. Entries only count between
    // commas, so "NEV" alone does nothing. "*" locks all columns and a bare name locks one.
    // "!name" unlocks a column, ignores case, overrides a stored flag and beats a plain entry for
    // the same field whatever their order.
    const Case cases[] = {{"", "TFF"},      {",*,", "TTT"},         {",*,!nev,", "TFT"},
                          {",NEV,", "TTF"}, {",!KOD,", "FFF"},      {",NEV,!NEV,", "TFF"},
                          {"NEV", "TFF"},   {",*,!AR,!KOD,", "FTF"}};
    for (const Case& c : cases) {
        settings->GridFejlecBetolt(&grid, key, c.list);
        QString flags;
        for (const QString& entry : grid.Selected)
            flags += entry.section('\t', 3, 3);
        EXPECT_EQ(flags, QString(c.flags)) << c.list;
    }
    // A read-only column refuses edits in the grid.
    settings->GridFejlecBetolt(&grid, key, ",*,");
    // Column 1 is NEV. The list's read-only flag reaches the model's item flags, and the next load
    // without a list makes the column editable again.
    EXPECT_FALSE(grid.dataModel()->flags(grid.dataModel()->index(0, 1)) & Qt::ItemIsEditable);
    settings->GridFejlecBetolt(&grid, key);
    EXPECT_TRUE(grid.dataModel()->flags(grid.dataModel()->index(0, 1)) & Qt::ItemIsEditable);
}

// Per column, the result is: NEV's rule removes it, AR's rule shows it locked, and KOD stays
// hidden by its stored row whatever its rule says. Hidden columns are also missing from Selected.
TEST_F(GridStore, RightsHideAndLockColumnsButNeverShowAHiddenOne)
{
    stored(key, 1, "KOD", "KOD", 5, "F");
    stored(key, 2, "NEV", "NEV", 5);
    stored(key, 3, "AR", "AR", 5);
    stored(key, 4, "NAP", "NAP", 5, "T", "T");
    rule("KOD", "T", "T");
    rule("NEV", "T", "F");
    rule("AR", "F", "T");
    rule("NAP", "T", "T");
    settings->GridFejlecBetolt(&grid, key);
    EXPECT_EQ(fields(), (QStringList{"AR", "NAP"}));
    EXPECT_EQ(grid.Selected, (QStringList{"AR\t5\tAR\tT", "NAP\t5\tNAP\tT"}));
}

// FormAzon and GridAzon give fixed ids only for exact, case-sensitive names and for a matching
// form and grid pair, and 0 otherwise, including for an empty name.
TEST_F(GridStore, TheFixedIdGridIsFoundByIdThenByKey)
{
    EXPECT_EQ(TGridSettingsCore::FormAzon("fMerkant"), 1);
    EXPECT_EQ(TGridSettingsCore::FormAzon("fCikktorzs"), 2);
    EXPECT_EQ(TGridSettingsCore::FormAzon("fcikktorzs"), 0);
    EXPECT_EQ(TGridSettingsCore::FormAzon({}), 0);
    EXPECT_EQ(TGridSettingsCore::GridAzon("fCikktorzs", "dbgTorzsadat"), 2);
    EXPECT_EQ(TGridSettingsCore::GridAzon("fCikktorzs", "dbgMas"), 0);
    EXPECT_EQ(TGridSettingsCore::GridAzon("fMerkant", "dbgTorzsadat"), 0);

    grid.setObjectName("dbgTorzsadat");
    stored("akármi", 1, "NEV", "Az azonosító szerint", 20);
    // At this point the only row is the one under "akármi", so this moves just that row to the
    // fixed ids.
    db->exec("UPDATE WWGRIDS SET WG_GRIDAZON = 2, WG_FORMAZON = 2");
    stored("fCikktorzsdbgTorzsadat", 1, "KOD", "A kulcs szerint", 20);
    // When the form name gives fixed ids, rows found by those ids are used before the key. After
    // they are deleted, the load falls back to the row stored under the key.
    settings->GridFejlecBetolt(&grid, "fCikktorzsdbgTorzsadat", {}, 999, {}, {}, "fCikktorzs");
    EXPECT_EQ(captions(), QStringList{"Az azonosító szerint"});
    db->exec("DELETE FROM WWGRIDS WHERE WG_GRIDAZON = 2");
    settings->GridFejlecBetolt(&grid, "fCikktorzsdbgTorzsadat", {}, 999, {}, {}, "fCikktorzs");
    EXPECT_EQ(captions(), QStringList{"A kulcs szerint"});
}

TEST_F(GridStore, AWidthThatIsNoNumberStopsTheBuild)
{
    // A null stored width cannot be read as a number, so the load throws Error instead of building
    // a partial grid.
    stored(key, 1, "KOD", "KOD", QVariant());
    EXPECT_THROW(settings->GridFejlecBetolt(&grid, key), Error);
}

TEST_F(GridStore, AClosedDataSetGetsNoDefaultRows)
{
    // With the dataset closed there are no fields to base default rows on, so nothing is written
    // and no columns are selected.
    table.close();
    settings->GridFejlecBetolt(&grid, key);
    EXPECT_TRUE(storedRows(key).isEmpty());
    EXPECT_TRUE(grid.Selected.isEmpty());
}

// Saving walks the grid's columns in order. Orders are renumbered from 0 (5, 6 and 7 become 0 to
// 3), the two NEV rows collapse into one, NAP gets a row although it had none, and each row keeps
// its stored shown and read-only flags.
TEST_F(GridStore, SavingWritesCaptionsWidthsAndTheDictionary)
{
    dictionary("NEV", "CIKK", "Megnevezés", 30);
    stored(key, 5, "KOD", "Kód", 8, "F", "T");
    stored(key, 6, "NEV", "Név", 20);
    stored(key, 7, "NEV", "Név", 20); // two rows for one field
    table.fieldByName("KOD").setDisplayLabel("Cikkszám");
    table.fieldByName("KOD").setDisplayWidth(12);
    table.fieldByName("NEV").setDisplayLabel("NEV"); // the bare field name
    table.fieldByName("NEV").setDisplayWidth(25);
    table.fieldByName("AR").setDisplayLabel("Ár");
    table.fieldByName("AR").setDisplayWidth(0);
    table.fieldByName("NAP").setDisplayLabel("Nap");
    table.fieldByName("NAP").setDisplayWidth(9);
    settings->GridFejlecMent(&grid, key);

    EXPECT_EQ(storedRows(key), (QStringList{"KOD|Cikkszám|12|F|T|0", "NEV|NEV|25|T|F|1",
                                            "AR|Ár|0|T|F|2", "NAP|Nap|9|T|F|3"}));
    // NEV already had a dictionary row. Only its user caption and user width are written (NEV,
    // 25), and the default caption and width stay.
    const auto nev = db->rows("SELECT MZ_MEGNEV, MZ_HOSSZ, MZ_UMEGNEV, MZ_UHOSSZ FROM MEZOMEGNEV "
                              "WHERE MZ_AZON = 'NEV'");
    ASSERT_EQ(nev.size(), 1u);
    EXPECT_EQ(nev[0][0].toString(), "Megnevezés"); // a bare field name keeps the default
    EXPECT_EQ(nev[0][1].toInt(), 30);
    EXPECT_EQ(nev[0][2].toString(), "NEV");
    EXPECT_EQ(nev[0][3].toInt(), 25);
    // KOD had no dictionary row, so one is inserted with the label as its default caption and 12
    // as its user width.
    const auto kod = db->rows("SELECT MZ_MEGNEV, MZ_HOSSZ, MZ_UMEGNEV, MZ_UHOSSZ FROM MEZOMEGNEV "
                              "WHERE MZ_AZON = 'KOD'");
    ASSERT_EQ(kod.size(), 1u);
    EXPECT_EQ(kod[0][0].toString(), "Cikkszám");
    EXPECT_EQ(kod[0][3].toInt(), 12);
    // The grid is rebuilt from what was saved: KOD stays hidden, NEV shows its field name.
    EXPECT_EQ(fields(), (QStringList{"NEV", "AR", "NAP"}));
    EXPECT_EQ(captions(), (QStringList{"NEV", "Ár", "Nap"}));
}

TEST_F(GridStore, AWidthOfZeroKeepsTheStoredCaption)
{
    // AR is stored with order 1, but after saving its order is 2, its column position. A width of
    // 0 leaves the old caption in place instead of taking the new label.
    stored(key, 1, "AR", "Régi felirat", 8);
    table.fieldByName("AR").setDisplayLabel("Új felirat");
    table.fieldByName("AR").setDisplayWidth(0);
    settings->GridFejlecMent(&grid, key);
    EXPECT_TRUE(storedRows(key).contains("AR|Régi felirat|0|T|F|2"));
}

TEST_F(GridStore, ResizingAColumnIsWhatTheSaveStores)
{
    settings->GridFejlecBetolt(&grid, key);
    // Only the header section is resized. The field's display width stays 40, so the 20 that gets
    // saved can only have come from the grid.
    grid.horizontalHeader()->resizeSection(1, 20 * grid.pixelsPerChar() + 6);
    EXPECT_EQ(grid.columnChars(1), 20);
    EXPECT_EQ(table.fieldByName("NEV").displayWidth(), 40);
    settings->GridFejlecMent(&grid, key);
    EXPECT_TRUE(storedRows(key).contains("NEV|NEV|20|T|F|1"));
    EXPECT_EQ(grid.columnChars(1), 20);
}

// The direct fill reads the fields first, then the dictionary, then the rules. Traced: KOD's label
// is kept but its width of 45 is shown as 30; NEV's user caption equals the field name, so its
// default caption and width 33 are used; AR takes a user width of 0; NAP keeps the empty default
// caption, the field's width 10 and is locked by its rule.
TEST_F(GridStore, DirectFillFromFieldsDictionaryAndRights)
{
    dictionary("NEV", "CIKK", "Megnevezés", 33, "NEV", 5); // user caption = field name: ignored
    dictionary("AR", "CIKK", "Ár", 7, "Eladási ár", 0);    // user width 0 counts
    dictionary("NAP", "CIKK", QVariant(), QVariant());     // an empty default caption is taken
    table.fieldByName("KOD").setDisplayLabel("Kód");
    table.fieldByName("KOD").setDisplayWidth(45);
    rule("NAP", "F", "T");
    settings->GridFejlecFeltolt(&grid, key);
    EXPECT_EQ(grid.Selected, (QStringList{"KOD\t30\tKód\tF", "NEV\t33\tMegnevezés\tF",
                                          "AR\t0\tEladási ár\tF", "NAP\t10\t\tT"}));
    EXPECT_TRUE(table.fieldByName("NAP").readOnly());
    EXPECT_FALSE(table.fieldByName("KOD").readOnly());

    // The exclusion list is a plain substring test; force read-only locks every field.
    settings->GridFejlecFeltolt(&grid, key, "CIKKKOD,NAP", true);
    EXPECT_EQ(fields(), (QStringList{"NEV", "AR"}));
    EXPECT_TRUE(table.fieldByName("AR").readOnly());

    // This load passes no exclusion list, so KOD and NAP come back, and the new AR rule removes
    // AR.
    rule("AR", "T", "F");
    settings->GridFejlecFeltolt(&grid, key);
    EXPECT_EQ(fields(), (QStringList{"KOD", "NEV", "NAP"}));
}

// The caption equals the field name, so the dictionary width 30 replaces the stored 20. Sections
// come out at 30 × 8 = 240 and 6 × 8 = 48 pixels.
TEST_F(GridStore, TheColumnCollectionGridBindsColumnsAtEightPixelsPerCharacter)
{
    TMerkantGrid columns(GridKind::ColumnCollection);
    columns.setObjectName("dbgOszlopos");
    columns.setDataSet(&table);
    dictionary("NEV", "CIKK", "Megnevezés", 30);
    stored("fTesztdbgOszlopos", 1, "NEV", "NEV", 20, "T", "T", "Csoport");
    stored("fTesztdbgOszlopos", 2, "KOD", "Kód", 6);
    settings->GridFejlecBetolt(&columns, "fTesztdbgOszlopos");
    EXPECT_EQ(columns.columnFields(), (QStringList{"NEV", "KOD"}));
    // Read-only flag and group are not applied to such columns.
    EXPECT_EQ(columns.columnCaptions(), (QStringList{"Megnevezés", "Kód"}));
    EXPECT_EQ(columns.horizontalHeader()->sectionSize(0), 240);
    EXPECT_EQ(columns.horizontalHeader()->sectionSize(1), 48);
    EXPECT_TRUE(columns.dataModel()->flags(columns.dataModel()->index(0, 0)) & Qt::ItemIsEditable);
    // A grid of this kind fills no Selected list and takes neither the stored read-only flag nor
    // the group.
    EXPECT_TRUE(columns.Selected.isEmpty());
}

TEST_F(GridStore, StatementsBindKeysAndFieldsAsParameters)
{
    ScriptedFixture server;
    MsConnection scripted;
    scripted.setBackend(server.backend);
    TGridSettingsCore s(&scripted);
    // The quotes would change the statement if the value were pasted into the SQL text. The checks
    // below find it only among the bound parameters.
    const QString hostile = "x' OR '1'='1";
    server.backend->on(
        [](const QString& t) { return t.startsWith("select * from MEZOMEGNEV"); },
        ScriptedBackend::Reply::table(
            {"MZ_AZON", "MZ_TABLANEV", "MZ_MEGNEV", "MZ_HOSSZ", "MZ_UMEGNEV", "MZ_UHOSSZ"},
            {{"NEV", "T", "Név", 10, QVariant(), QVariant()}}));
    // The name and both ids are added as conditions with named parameters, ordered by WG_SORREND
    // and then WG_MEZO.
    s.GridSorokMegnyit(hostile, 3, 4);
    s.MezoMegnevNyit();
    // NEV is among the dictionary rows just read, so this save becomes an UPDATE. The third
    // argument binds MZ_UHOSSZ (7) and the fourth binds MZ_HOSSZ (8).
    s.MezoMegnevMent("NEV", "Új", 7, 8, "Saját");
    // The hostile field is not among the rows that were read, so the same call issues an INSERT,
    // with the field bound as MZ_AZON.
    s.MezoMegnevMent(hostile, hostile, 1, 2, hostile);
    s.MezoMegnevUj("KOD", "KOD", 10);
    const auto& st = server.backend->statements();
    // Five statements in order: the two selects, one update and two inserts.
    ASSERT_EQ(st.size(), 5u);
    EXPECT_EQ(st[0].text, "select * from WWGRIDS where WG_ID > 0  and WG_GRIDNEV = :WG_GRIDNEV  "
                          "and WG_GRIDAZON = :WG_GRIDAZON  and WG_FORMAZON = :WG_FORMAZON order "
                          "by WG_SORREND, WG_MEZO ");
    EXPECT_EQ(SqlText::valueOf(st[0].params, "WG_GRIDNEV").toString(), hostile);
    EXPECT_EQ(SqlText::valueOf(st[0].params, "WG_FORMAZON").toInt(), 4);
    EXPECT_EQ(st[1].text, "select * from MEZOMEGNEV order by MZ_AZON, MZ_TABLANEV");
    EXPECT_EQ(st[2].text, " UPDATE MEZOMEGNEV set MZ_MEGNEV = :MZ_MEGNEV, MZ_HOSSZ = :MZ_HOSSZ,\r "
                          "MZ_UMEGNEV = :MZ_UMEGNEV, MZ_UHOSSZ = :MZ_UHOSSZ\r where MZ_AZON = "
                          ":MZ_AZON");
    EXPECT_EQ(SqlText::valueOf(st[2].params, "MZ_UHOSSZ").toInt(), 7);
    EXPECT_EQ(SqlText::valueOf(st[2].params, "MZ_HOSSZ").toInt(), 8);
    const QString insert = " INSERT INTO MEZOMEGNEV\r (MZ_AZON, MZ_MEGNEV, MZ_HOSSZ, "
                           "MZ_UMEGNEV,MZ_UHOSSZ)\r VALUES\r (:MZ_AZON, :MZ_MEGNEV, :MZ_HOSSZ, "
                           ":MZ_UMEGNEV, :MZ_UHOSSZ)";
    EXPECT_EQ(st[3].text, insert);
    EXPECT_EQ(SqlText::valueOf(st[3].params, "MZ_AZON").toString(), hostile);
    EXPECT_EQ(st[4].text, insert);
    // MezoMegnevUj binds no user caption, so MZ_UMEGNEV has no valid value.
    EXPECT_FALSE(SqlText::valueOf(st[4].params, "MZ_UMEGNEV").isValid());

    server.backend->clearRecords();
    // An empty name and zero ids drop all three conditions and leave only WG_ID > 0.
    s.GridSorokMegnyit({}, 0, 0);
    EXPECT_EQ(server.backend->statementTexts(),
              QStringList{"select * from WWGRIDS where WG_ID > 0 order by WG_SORREND, WG_MEZO "});
}

TEST_F(GridStore, TheModelShowsTheDataSetInPlaceAndFollowsItsCursor)
{
    settings->GridFejlecBetolt(&grid, key);
    // The model reads the table itself, one model row per record, and formats floats and dates
    // with the shared helpers.
    DataSetModel* m = grid.dataModel();
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), formatFloat(1.5));
    EXPECT_EQ(m->data(m->index(0, 3)).toString(), formatDate(QDate(2026, 12, 10)));
    // The second record's NEV is null and is shown as an empty string.
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "");
    EXPECT_EQ(m->data(m->index(0, 2), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));

    // Reading another row leaves the cursor and its end flag as they were.
    table.last();
    table.next();
    ASSERT_TRUE(table.eof());
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "A1");
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.recNo(), 2);

    // The grid's current row is the dataset's; a change in the dataset is shown when asked.
    grid.setCurrentIndex(m->index(0, 1));
    EXPECT_EQ(table.recNo(), 1);
    table.edit();
    table.fieldByName("NEV").setAsString("körte");
    table.post();
    grid.refreshFromDataSet();
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "körte");

    // Editing through the grid writes the dataset; a refused value is reported.
    EXPECT_TRUE(m->setData(m->index(1, 1), "szilva"));
    table.setRecNo(2);
    EXPECT_EQ(table.fieldByName("NEV").asString(), "szilva");
    // "nem szám" cannot be stored in the float field AR. setData returns false, one message is
    // raised, the table goes back to Browse and the field stays null.
    EXPECT_FALSE(m->setData(m->index(1, 2), "nem szám"));
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(table.state(), DataSet::State::Browse);
    EXPECT_TRUE(table.fieldByName("AR").isNull());
}

// BELSO is hidden by its stored row, and MEGNEV's caption equals the field name, so the dictionary
// caption is used. Two columns share the "Raktár" group.
TEST_F(GridStore, AGridWithStoredColumnsRendersToPng)
{
    MemTable cikk;
    fill(cikk,
         {{"CIKKSZAM", FieldType::String, 12},
          {"MEGNEV", FieldType::String, 40},
          {"EGYSEG", FieldType::String, 4},
          {"KESZLET", FieldType::Float},
          {"EGYSEGAR", FieldType::Float},
          {"UTOLSO", FieldType::Date},
          {"BELSO", FieldType::Integer}},
         {{"A-1001", "Csavar M6x40", "db", 1250.0, 18.5, QDate(2026, 12, 1), 1},
          {"A-1002", "Alátét 6 mm", "db", 3400.0, 4.2, QDate(2026, 11, 20), 2},
          {"B-2040", "Faanyag, gyalult léc", "fm", 86.5, 640.0, QVariant(), 3},
          {"C-3310", "Festék, fehér 2,5 l", "db", QVariant(), 5990.0, QDate(2026, 10, 2), 4}});
    TMerkantGrid view(GridKind::TextList);
    view.setObjectName("dbgCikk");
    view.setDataSet(&cikk);
    dictionary("MEGNEV", "CIKKTORZS", "Megnevezés", 24);
    const QString k = "fCikklistadbgCikk";
    stored(k, 1, "CIKKSZAM", "Cikkszám", 10);
    stored(k, 2, "MEGNEV", "MEGNEV", 10);
    stored(k, 3, "EGYSEG", "Me.", 4);
    stored(k, 4, "KESZLET", "Készlet", 9, "T", "T", "Raktár");
    stored(k, 5, "UTOLSO", "Utolsó mozgás", 14, "T", "T", "Raktár");
    stored(k, 6, "EGYSEGAR", "Egységár", 10);
    stored(k, 7, "BELSO", "BELSO", 5, "F");
    settings->GridFejlecBetolt(&view, k);
    view.setTitleFont({"DejaVu Sans", 9, StyleBold});
    EXPECT_EQ(view.columnFields(),
              (QStringList{"CIKKSZAM", "MEGNEV", "EGYSEG", "KESZLET", "UTOLSO", "EGYSEGAR"}));
    EXPECT_EQ(view.columnCaptions()[1], "Megnevezés");
    EXPECT_EQ(view.columnCaptions()[3], "Raktár\nKészlet");
    // Shown as on a Hungarian workstation.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    view.resize(700, 170);
    view.show();
    const QString out = MERKANT_SCREENSHOT_DIR;
    ASSERT_TRUE(QDir().mkpath(out));
    const QImage image = view.grab().toImage();
    QLocale::setDefault(previous);
    ASSERT_TRUE(image.save(out + "/grid-stored-columns.png"));
}

// A query on the test database is bound in place of a MemTable. The model reads its rows without
// moving its cursor and marks no cell editable.
TEST_F(GridStore, AServerQueryIsReadInPlaceAndStaysReadOnly)
{
    db->exec("CREATE TABLE CIKK (ID INTEGER, NEV VARCHAR(20))");
    for (int i = 1; i <= 5; ++i)
        db->exec("INSERT INTO CIKK VALUES (:i, :n)", {{"i", i}, {"n", QString("cikk %1").arg(i)}});
    MsQuery q;
    openQuery(q, "select ID, NEV from CIKK order by ID");
    TMerkantGrid view(GridKind::TextList);
    view.setDataSet(&q);
    DataSetModel* m = view.dataModel();
    ASSERT_EQ(m->rowCount(), 5);
    // Rows are read where they are: the query's cursor stays.
    q.first();
    q.next();
    EXPECT_EQ(m->data(m->index(4, 1)).toString(), "cikk 5");
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "1");
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_FALSE(q.eof());
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    // Choosing row 3 moves the query to its fourth record, as it does for a MemTable.
    view.setCurrentIndex(m->index(3, 0));
    EXPECT_EQ(q.fieldByName("NEV").asString(), "cikk 4");
}
