/*
 * Drives the grid header settings dialog against a SQLite database that holds WWGRIDS rows, with a
 * three-field data set bound to a test grid. Each test stores rows for the grid's key with
 * stored(), prepares the dialog with Elokeszit, and then checks three things: the stored rows, the
 * core's editing table (read through editing()) and the dialog's labels. Preparation matches the
 * stored rows to the data set's fields. A new field is appended hidden and sets vanUjMezo, a
 * stored field missing from the data set is removed, and a key without rows gets default rows.
 * Saving writes the editing table back in one transaction, and one test checks the statements sent
 * to a scripted server instead.
 */
#include "GridFixture.h"

#include "dbutil/MerkantRutinsCore.h"
#include "grids/GridBeallCore.h"
#include "grids/uGlobalGridBeall.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace platform;

namespace {

class GridBeall : public GridFixture {
protected:
    // The dialog is built first because core() reaches the core through it; the table is filled
    // and bound last, so the grid has its fields before any test prepares the dialog.
    void SetUp() override
    {
        GridFixture::SetUp();
        dialog = std::make_unique<TfGlobalGridBeall>(settings.get(), nullptr);
        // SQLite has no TOP and no server-wide temporary tables: the columns come from an empty
        // select, and no staging table is made (its statements are checked on a scripted server).
        core().structureSql = "select * from WWGRIDS where WG_ID='0'";
        core().tempTableName.clear();
        fill(table,
             {{"KOD", FieldType::String, 10},
              {"NEV", FieldType::String, 40},
              {"AR", FieldType::Float}},
             {{"A1", "alma", 1.5}, {"B2", "körte", 2.25}});
        // key below ends with this grid name, as OwnKey ends with the settings grid's name
        // wwdbgGridBeall.
        grid.setObjectName("dbgTeszt");
        grid.setDataSet(&table);
    }
    // The dialog is destroyed before the fixture, since it was built over the fixture's settings
    // object.
    void TearDown() override
    {
        dialog.reset();
        GridFixture::TearDown();
    }
    // Usable only between SetUp and TearDown, while dialog holds a dialog.
    TGridBeallCore& core() { return *dialog->core; }
    // Values of one field of the editing table, in its order.
    QStringList editing(const char* field)
    {
        QStringList out;
        // Walking the table moves its cursor, so tests that need a particular current row locate
        // it afterwards with Kereso.
        MemTable& t = *core().cdsGridBeall;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(field).asString();
        return out;
    }

    std::unique_ptr<TfGlobalGridBeall> dialog;
    MemTable table;
    // Its data set is bound in SetUp, and tests that need other fields swap it.
    TMerkantGrid grid{GridKind::TextList};
    const QString key = "fTesztdbgTeszt";
};

} // namespace

// KOD and NEV are stored but AR is not, so preparation appends AR as order 3, hidden, with its
// field name as caption, width 10 and WG_JOG 1.
TEST_F(GridBeall, ANewFieldArrivesHiddenAtTheEndAndTheLabelShows)
{
    stored(key, 1, "KOD", "Kód", 8);
    stored(key, 2, "NEV", "Név", 20);
    dialog->Elokeszit(&grid, key);
    EXPECT_EQ(core().mode, 0);
    EXPECT_TRUE(core().vanUjMezo);
    EXPECT_FALSE(dialog->lblVanUjMezo->isHidden());
    EXPECT_EQ(dialog->lblVanUjMezo->text(), "Van új mező!!!");
    EXPECT_EQ(storedRows(key),
              (QStringList{"KOD|Kód|8|T|F|1", "NEV|Név|20|T|F|2", "AR|AR|10|F|F|3"}));
    EXPECT_EQ(db->rows("SELECT WG_JOG FROM WWGRIDS WHERE WG_MEZO = 'AR'")[0][0].toInt(), 1);
    EXPECT_EQ(editing("WG_MEZO"), (QStringList{"KOD", "NEV", "AR"}));
    EXPECT_EQ(editing("WG_LATHATO"), (QStringList{"T", "T", "F"}));
    EXPECT_EQ(dialog->windowTitle(), "Táblázat fejléc beállító felület");

    // The settings grid is laid out from its own stored rows, check boxes for the flags.
    EXPECT_FALSE(storedRows(TGridBeallCore::OwnKey()).isEmpty());
    EXPECT_EQ(TGridBeallCore::OwnKey(), "fGlobalGridBeallwwdbgGridBeall");
    const QStringList own = dialog->wwdbgGridBeall->columnFields();
    EXPECT_TRUE(own.contains("WG_MEZO"));
    const int lathato = own.indexOf("WG_LATHATO");
    ASSERT_GE(lathato, 0);
    DataSetModel* m = dialog->wwdbgGridBeall->dataModel();
    // Row 2 is AR, appended hidden, so its box is unchecked; row 0 is KOD, stored visible, so its
    // box is checked.
    EXPECT_EQ(m->data(m->index(2, lathato), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m->data(m->index(0, lathato), Qt::CheckStateRole).toInt(), Qt::Checked);

    // The next opening finds nothing new.
    dialog->Elokeszit(&grid, key);
    EXPECT_FALSE(core().vanUjMezo);
    EXPECT_TRUE(dialog->lblVanUjMezo->isHidden());
}

// The stored row kod matches the data set's KOD despite the letter case and keeps its caption and
// width; AR keeps its stored hidden flag; REGI is absent from the data set, so its row is removed.
TEST_F(GridBeall, AFieldRenamedOnlyInLetterCaseKeepsItsRow)
{
    stored(key, 1, "kod", "Kód", 8);
    stored(key, 2, "NEV", "Név", 20);
    stored(key, 3, "AR", "Ár", 9, "F");
    stored(key, 4, "REGI", "Régi", 9);
    dialog->Elokeszit(&grid, key);
    EXPECT_TRUE(core().vanUjMezo); // REGI is gone
    EXPECT_EQ(storedRows(key),
              (QStringList{"kod|Kód|8|T|F|1", "NEV|Név|20|T|F|2", "AR|Ár|9|F|F|3"}));
    // A second preparation finds the rows already in step with the fields, so the three rows stay.
    dialog->Elokeszit(&grid, key);
    EXPECT_FALSE(core().vanUjMezo);
    EXPECT_EQ(storedRows(key).size(), 3);
}

// With no stored rows, each field gets a visible row in field order; NEV takes caption Megnevezés
// and width 30 from the dictionary, and the others take their field name and width 10.
TEST_F(GridBeall, AKeyWithoutRowsGetsDefaultRowsThenNewFieldsComeHidden)
{
    dictionary("NEV", "CIKK", "Megnevezés", 30);
    dialog->Elokeszit(&grid, key);
    EXPECT_EQ(storedRows(key),
              (QStringList{"KOD|KOD|10|T|F|1", "NEV|Megnevezés|30|T|F|2", "AR|AR|10|T|F|3"}));
    EXPECT_FALSE(core().vanUjMezo);
    // The editing table shows dictionary captions for rows that carry the bare field name.
    EXPECT_EQ(editing("WG_CIMKE"), (QStringList{"KOD", "Megnevezés", "AR"}));

    MemTable wider;
    fill(wider, {{"KOD", FieldType::String, 10},
                 {"NEV", FieldType::String, 40},
                 {"AR", FieldType::Float},
                 {"UJ", FieldType::Integer}});
    // A fourth field arriving after the default rows exist is added hidden, as order 4.
    grid.setDataSet(&wider);
    dialog->Elokeszit(&grid, key);
    EXPECT_TRUE(core().vanUjMezo);
    EXPECT_TRUE(storedRows(key).contains("UJ|UJ|10|F|F|4"));
}

TEST_F(GridBeall, ADataSetWithoutFieldsChangesNothing)
{
    stored(key, 1, "KOD", "Kód", 8);
    stored(key, 2, "NEV", "Név", 20);
    MemTable empty;
    grid.setDataSet(&empty);
    // With a data set that has no fields, the synchronisation reports no change and the stored
    // rows stay as they were.
    EXPECT_FALSE(core().GridMezokSzinkron(&grid, key));
    EXPECT_EQ(storedRows(key), (QStringList{"KOD|Kód|8|T|F|1", "NEV|Név|20|T|F|2"}));
}

TEST_F(GridBeall, TheDialogEditsItsOwnRowsWhenItsOwnLayoutChanged)
{
    dialog->Elokeszit(&grid, key);
    EXPECT_EQ(core().mode, 0);
    // Its own stored layout loses a column, as when WWGRIDS has gained one.
    db->exec("DELETE FROM WWGRIDS WHERE WG_GRIDNEV = :k AND WG_MEZO = 'WG_MEZOCSOP'",
             {{"k", TGridBeallCore::OwnKey()}});
    // With one of its own columns missing, the dialog switches to mode 1, edits its own rows under
    // OwnKey instead of key, and shows a text in lblMod.
    dialog->Elokeszit(&grid, key);
    EXPECT_EQ(core().mode, 1);
    EXPECT_EQ(core().editKey, TGridBeallCore::OwnKey());
    EXPECT_TRUE(editing("WG_MEZO").contains("WG_GRIDNEV"));
    EXPECT_FALSE(dialog->lblMod->text().isEmpty());
}

TEST_F(GridBeall, CommandsEditTheTableAndSavingWritesItBack)
{
    dictionary("NEV", "CIKK", "Megnevezés", 30);
    stored(key, 5, "KOD", "Kód", 8);
    stored(key, 9, "NEV", "Név", 20, "F");
    stored(key, 7, "AR", "Ár", 9);
    dialog->Elokeszit(&grid, key);
    // The stored orders 5, 9 and 7 sort the editing table as KOD, AR, NEV.
    EXPECT_EQ(editing("WG_MEZO"), (QStringList{"KOD", "AR", "NEV"}));

    dialog->btnOsszMezoLathUritClick(dialog->btnOsszMezoLathMegjel);
    EXPECT_EQ(editing("WG_LATHATO"), (QStringList{"T", "T", "T"}));
    dialog->btnOsszMezoLathUritClick(dialog->btnOsszMezoLathUrit);
    EXPECT_EQ(editing("WG_LATHATO"), (QStringList{"F", "F", "F"}));
    dialog->btnUjraSorszamozClick();
    EXPECT_EQ(editing("WG_SORREND"), (QStringList{"1", "2", "3"}));
    // The rows are refilled from the stored values, except that NEV's caption and width are
    // replaced by the dictionary's Megnevezés and 30.
    dialog->btnAktGridFromMSSQLClick();
    EXPECT_EQ(editing("WG_CIMKE"), (QStringList{"Kód", "Ár", "Megnevezés"}));
    EXPECT_EQ(editing("WG_HOSSZ"), (QStringList{"8", "9", "30"}));
    // Nothing reaches the table before saving.
    EXPECT_TRUE(storedRows(key).contains("KOD|Kód|8|T|F|5"));

    // Kereso moves the cursor to the row it finds: "ne" reaches NEV, and "Ár" reaches AR, whose
    // caption is Ár.
    core().Kereso("ne");
    EXPECT_EQ(core().cdsGridBeall->fieldByName("WG_MEZO").asString(), "NEV");
    core().Kereso("Ár");
    EXPECT_EQ(core().cdsGridBeall->fieldByName("WG_MEZO").asString(), "AR");
    dialog->btnSorTorlesClick();
    // After renumbering, NEV holds order 3. The save leaves AR without a row, so the reload
    // re-adds it as order 3, caption AR, width 10, and two rows then share order 3.
    dialog->btnGridMentClick();
    // The deleted row's field is still in the dataset: the reload after saving brings it back
    // as a new hidden row.
    EXPECT_EQ(storedRows(key),
              (QStringList{"KOD|Kód|8|F|F|1", "AR|AR|10|F|F|3", "NEV|Megnevezés|30|F|F|3"}));
    EXPECT_TRUE(core().vanUjMezo);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // From the source: the fields' own captions and widths, in field order.
    table.fieldByName("NEV").setDisplayLabel("Név a rácsban");
    table.fieldByName("NEV").setDisplayWidth(70);
    // Captions and widths come from the data set's fields: NEV's label and a width of 50; KOD and
    // AR take their field names and 10. The orders follow field order KOD, NEV, AR, shown as 1, 3,
    // 2 in the editing order.
    dialog->btnAktGridFromGridClick();
    EXPECT_EQ(editing("WG_CIMKE"), (QStringList{"KOD", "AR", "Név a rácsban"}));
    EXPECT_EQ(editing("WG_HOSSZ"), (QStringList{"10", "10", "50"}));
    EXPECT_EQ(editing("WG_SORREND"), (QStringList{"1", "3", "2"}));
    // Reloading drops the edits.
    dialog->btnAlapGridFromMSSQLClick();
    EXPECT_EQ(editing("WG_SORREND"), (QStringList{"1", "3", "3"}));
    EXPECT_EQ(editing("WG_CIMKE"), (QStringList{"Kód", "AR", "Megnevezés"}));
}

TEST_F(GridBeall, TheDialogRendersToPng)
{
    // Captions of the settings grid's own columns, as a family database holds them.
    const std::vector<std::tuple<const char*, const char*, int>> own = {
        {"WG_ID", "Az.", 4},
        {"WG_GRIDNEV", "Táblázat", 16},
        {"WG_SORREND", "Sorrend", 8},
        {"WG_MEZO", "Mező", 10},
        {"WG_CIMKE", "Felirat", 16},
        {"WG_HOSSZ", "Hossz", 7},
        {"WG_LATHATO", "Látható", 8},
        {"WG_VEDETT", "Védett", 7},
        {"WG_JOG", "Jog", 4},
        {"WG_GRIDAZON", "Rács az.", 9},
        {"WG_FORMAZON", "Form az.", 9},
        {"WG_MEZOCSOP", "Oszlopcsoport", 15}};
    // Dictionary captions for the settings grid's own columns, under table WWGRIDS, so the
    // screenshot shows captions rather than bare field names.
    for (const auto& [field, caption, width] : own)
        dictionary(field, "WWGRIDS", caption, width);
    dictionary("KOD", "CIKK", "Cikkszám", 12);
    stored(key, 1, "KOD", "KOD", 12);
    stored(key, 2, "NEV", "Megnevezés", 30);
    dialog->Elokeszit(&grid, key);
    dialog->resize(900, 420);
    dialog->show();
    const QString out = MERKANT_SCREENSHOT_DIR;
    // mkpath also returns true when the folder already exists.
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(dialog->grab().toImage().save(out + "/grid-header-dialog.png"));
}

TEST_F(GridBeall, PreparationStagesTheColumnsInAServerWideTemporaryTable)
{
    // The core here runs over a scripted connection that records each statement, so the MS SQL
    // forms (top(0), ##GRIDBEALL) can be checked without a server.
    ScriptedFixture server;
    MsConnection scripted;
    scripted.setBackend(server.backend);
    TGridSettingsCore s(&scripted);
    TMerkantRutinsCore rutins;
    rutins.setConnection(&scripted);
    TGridBeallCore c(&s, &rutins);
    const auto columns = ScriptedBackend::Reply::typedTable(
        {{"WG_ID", FieldType::Integer}, {"WG_GRIDNEV", FieldType::String, 100}}, {});
    server.backend->on("select top(0) * from WWGRIDS where WG_ID='0'", columns);
    // Preparation selects the structure, drops ##GRIDBEALL twice, selects again, and then creates
    // the table from the returned column types, an int and a varchar(100).
    c.GridBeallElokeszit();
    const QString drop = "IF OBJECT_ID(N'tempdb..##GRIDBEALL', N'U') IS NOT NULL DROP TABLE "
                         "##GRIDBEALL; ";
    EXPECT_EQ(
        server.backend->statementTexts(),
        (QStringList{"select top(0) * from WWGRIDS where WG_ID='0'", drop, drop,
                     "select top(0) * from WWGRIDS where WG_ID='0'",
                     "create table ##GRIDBEALL ( [WG_ID] int  , [WG_GRIDNEV] varchar(100)  ) "}));
    EXPECT_EQ(c.cdsGridBeall->fieldNames(), (QStringList{"WG_ID", "WG_GRIDNEV"}));
}

TEST_F(GridBeall, SavingStoresWhatTheOperatorChangedNotWhatTheDialogShowed)
{
    dictionary("KOD", "CIKK", "Kód", 12);
    dictionary("NEV", "CIKK", "Megnevezés", QVariant()); // no default width
    stored(key, 1, "KOD", "KOD", 8);
    stored(key, 2, "NEV", "NEV", 20);
    stored(key, 3, "AR", "Ár", 9);
    // KOD's dictionary width is 12 and stored width 8; NEV's dictionary width is NULL and stored
    // width 20.
    dialog->Elokeszit(&grid, key);
    // The dialog shows the dictionary's captions; a NULL dictionary width leaves the row's own.
    EXPECT_EQ(editing("WG_CIMKE"), (QStringList{"Kód", "Megnevezés", "Ár"}));
    EXPECT_EQ(editing("WG_HOSSZ"), (QStringList{"12", "20", "9"}));

    MemTable& t = *core().cdsGridBeall;
    ASSERT_TRUE(core().Kereso("AR"));
    t.edit();
    t.fieldByName("WG_CIMKE").setAsString("Egységár");
    t.post();
    // Only the AR caption the operator edited is written; KOD and NEV keep their stored captions
    // and widths 8 and 20, not the dictionary values the dialog showed.
    dialog->btnGridMentClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(storedRows(key),
              (QStringList{"KOD|KOD|8|T|F|1", "NEV|NEV|20|T|F|2", "AR|Egységár|9|T|F|3"}));

    // The grid loads, and a caption the dictionary gets later reaches it.
    settings->GridFejlecBetolt(&grid, key);
    EXPECT_EQ(grid.columnCaptions(), (QStringList{"Kód", "Megnevezés", "Egységár"}));
    db->exec("UPDATE MEZOMEGNEV SET MZ_MEGNEV = 'Cikkszám' WHERE MZ_AZON = 'KOD'");
    // The dictionary is reread after its row changes, and the next load then shows Cikkszám for
    // KOD.
    settings->MezoMegnevFrissit();
    settings->GridFejlecBetolt(&grid, key);
    EXPECT_EQ(grid.columnCaptions(), (QStringList{"Cikkszám", "Megnevezés", "Egységár"}));
}

TEST_F(GridBeall, SavingIsOneTransactionAllRowsOrNone)
{
    stored(key, 1, "KOD", "Kód", 8);
    stored(key, 2, "NEV", "Név", 20);
    stored(key, 3, "AR", "Ár", 9);
    // The trigger aborts any update of the AR row, so a save that hides all three rows fails on
    // AR.
    db->exec("CREATE TRIGGER nem_ar BEFORE UPDATE ON WWGRIDS WHEN NEW.WG_MEZO = 'AR' "
             "BEGIN SELECT RAISE(ABORT, 'az AR sor nem írható'); END");
    dialog->Elokeszit(&grid, key);
    dialog->btnOsszMezoLathUritClick(dialog->btnOsszMezoLathUrit);
    dialog->btnGridMentClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Hiba a táblázat beállítások mentése során!"));
    // KOD and NEV are unchanged as well, which shows the failed save kept none of its rows.
    EXPECT_EQ(storedRows(key),
              (QStringList{"KOD|Kód|8|T|F|1", "NEV|Név|20|T|F|2", "AR|Ár|9|T|F|3"}));

    db->exec("DROP TRIGGER nem_ar");
    // The hidden flags are still in the editing table, so saving again with the trigger gone
    // writes all three rows.
    dialog->btnGridMentClick();
    EXPECT_EQ(storedRows(key),
              (QStringList{"KOD|Kód|8|F|F|1", "NEV|Név|20|F|F|2", "AR|Ár|9|F|F|3"}));
}
