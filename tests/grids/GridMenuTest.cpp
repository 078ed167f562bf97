/*
 * Checks the grid popup menu and its core. The core records the current grid, owner and context
 * when a grid's popupRequested fires after AttachGridPopup. An action text may name several steps,
 * which the core runs in order. Step errors are shown as messages. Export is passed to a
 * replaceable handler. The field prompt keeps one record per field name in the core's cdsKereso
 * table. Each test drives the modal prompt by queuing its answer before the call that opens it.
 */
#include "GridFixture.h"

#include "grids/GridFontStore.h"
#include "grids/GridMenuCore.h"
#include "grids/uGridMenu.h"
#include "runtime/Globals.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace platform;

namespace {

// Gives the menu a one-row table of text, integer and date fields, shown in a text-list grid, with
// an owner named fTeszt.
class GridMenuFixture : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        // The menu is built on the fixture connection, so its core stores layouts in the test
        // database.
        menu = std::make_unique<TfGridMenu>(&conn);
        owner.setObjectName("fTeszt");
        fill(table,
             {{"KOD", FieldType::String, 10},
              {"NEV", FieldType::String, 40},
              {"DB", FieldType::Integer},
              {"NAP", FieldType::Date}},
             {{"A1", "alma", 3, QDate(2026, 12, 10)}});
        grid.setObjectName("dbgTeszt");
        grid.setDataSet(&table);
    }
    void TearDown() override
    {
        // Clears the export handler a test may have set, because its lambda captures that test's
        // locals.
        SetGridExportHandler({});
        menu.reset();
        GridFixture::TearDown();
    }
    TGridMenuCore& core() { return *menu->core; }
    // Answers the next modal prompt: types the text (or leaves it) and presses a button.
    void answerPrompt(const QString& text, QPushButton* button, QString* shown = nullptr)
    {
        // A zero-delay timer fires only once an event loop runs, which here is the modal prompt's
        // own loop. So the answer must be queued before the call that opens the prompt.
        QTimer::singleShot(0, [=, this] {
            if (shown)
                *shown = menu->edtErtek->isVisible() ? menu->edtErtek->text()
                                                     : QStringLiteral("<dátum>");
            menu->edtErtek->setText(text);
            button->click();
        });
    }
    void focusField(const QString& field)
    {
        const int c = grid.columnFields().indexOf(field);
        // Makes row 0 of the field's column current, which is the cell the prompt reads its value
        // from.
        grid.setCurrentIndex(grid.dataModel()->index(0, c));
    }
    QString record(const char* field) { return core().cdsKereso->fieldByName(field).asString(); }

    std::unique_ptr<TfGridMenu> menu;
    QObject owner;
    MemTable table;
    TMerkantGrid grid{GridKind::TextList};
};

} // namespace

TEST_F(GridMenuFixture, ThePopupHasTheFamilysItems)
{
    QStringList items;
    // A separator is listed as "-", and any other action as its object name and text.
    for (QAction* a : menu->pmGlobal->actions())
        items << (a->isSeparator() ? "-" : a->objectName() + "=" + a->text());
    EXPECT_EQ(items, (QStringList{
                         "miFejBeallGlobal=Fejléc beállítása", "miFejBetoltGlobal=Fejléc betöltése",
                         "miFejMentGlobal=Fejléc mentése", "-", "miBetuBeallGlobal=Betű beállítása",
                         "miBetuBetoltGlobal=Betű betöltése", "miBetuMentGlobal=Betű mentése", "-",
                         "miDataExport=Export"}));
    EXPECT_EQ(menu->pKerdes->size(), QSize(265, 113));
    EXPECT_EQ(menu->lblKerdes->text(), "Kérem válasszon:");
}

TEST_F(GridMenuFixture, ItemsAreInertUntilTheContextIsFilled)
{
    menu->miFejBetoltGlobal->trigger();
    // Before any context is filled, triggering only records the action name in upper case; nothing
    // is stored or selected.
    EXPECT_EQ(core().GridMenuAkcio, "MIFEJBETOLTGLOBAL");
    EXPECT_TRUE(storedRows("fTesztdbgTeszt").isEmpty());
    EXPECT_TRUE(grid.Selected.isEmpty());

    // Attaches with suffix "_2" and the read-only list ",*,". The popup request then fills the
    // context and shows the menu.
    AttachGridPopup(&grid, &owner, {}, "_2", ",*,");
    emit grid.popupRequested(QPoint(10, 10));
    EXPECT_EQ(core().GridMenuGrid, &grid);
    EXPECT_EQ(core().GridMenuTulaj, &owner);
    EXPECT_TRUE(menu->pmGlobal->isVisible());
    // The menu is hidden first so that the trigger runs the action on its own.
    menu->pmGlobal->hide();
    menu->miFejBetoltGlobal->trigger();
    // Key: owner's name, grid name, suffix; the read-only list of the context applies.
    EXPECT_EQ(storedRows("fTesztdbgTeszt_2").size(), 4);
    EXPECT_EQ(grid.Selected.size(), 4);
    EXPECT_TRUE(grid.Selected[0].endsWith("\tT"));
}

TEST_F(GridMenuFixture, OneActionTextRunsEveryStepItNamesInOrder)
{
    QStringList steps;
    // The dialogs are replaced by lambdas, so no window opens and each step is logged.
    core().headerDialog = [&](GridRef* g, const QString& key) {
        steps << "dialog " + key;
        // The columns are rebuilt and the fonts saved only after the dialog.
        EXPECT_TRUE(static_cast<TMerkantGrid*>(g)->Selected.isEmpty());
        EXPECT_FALSE(QFile::exists(TGridFontStore::FileName()));
    };
    core().fontDialog = [&](GridRef*) { steps << "font dialog"; };
    // The step names are matched regardless of case, joined by "+" here and by a space below. The
    // key comes from the owner's name and ignores the prefix, and the saved font row gets the
    // owner's name as its form.
    menu->GridMenuMuvelet("mifejbeall+BETUMENT", &grid, {}, "", "előtag", &owner);
    EXPECT_EQ(steps, QStringList{"dialog fTesztdbgTeszt"});
    EXPECT_EQ(grid.Selected.size(), 4);
    ASSERT_TRUE(QFile::exists(TGridFontStore::FileName()));
    MemTable fonts;
    fonts.loadFromFile(TGridFontStore::FileName());
    EXPECT_EQ(fonts.fieldByName("FORM").asString(), "fTeszt");

    // Without an owner the prefix makes the key.
    menu->GridMenuMuvelet("FEJBETOLT BETUBEALL", &grid, {}, "X", "elo", nullptr);
    EXPECT_EQ(storedRows("elodbgTesztX").size(), 4);
    // The font dialog ran after the load, as the second step in the text.
    EXPECT_EQ(steps.last(), "font dialog");
}

TEST_F(GridMenuFixture, StepErrorsAreShownNotThrown)
{
    // A stored row with a NULL width makes the load fail.
    stored("fTesztdbgTeszt", 1, "KOD", "KOD", QVariant());
    menu->GridMenuMuvelet("FEJBETOLT", &grid, {}, {}, {}, &owner);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(
        dialogs.messages()[0].startsWith("Hiba a táblázat művelet során!\n\rEredeti hiba: "));
}

TEST_F(GridMenuFixture, ExportGoesToTheDispatcherForAnOpenTextListGrid)
{
    int calls = 0;
    // The handler runs with ExportDataSet set to the grid's table and with ExportFormat cleared;
    // the "CSV" set before the call shows the clearing.
    SetGridExportHandler([&] {
        ++calls;
        EXPECT_EQ(ExportDataSet, &table);
        EXPECT_TRUE(ExportFormat.isEmpty());
    });
    ExportFormat = "CSV";
    menu->GridMenuMuvelet("MIDATAEXPORT", &grid, {}, {}, {}, &owner);
    EXPECT_EQ(calls, 1);

    TMerkantGrid columns(GridKind::ColumnCollection);
    columns.setDataSet(&table);
    // Neither a column-collection grid nor a closed table reaches the handler, so the count stays
    // at 1.
    menu->GridMenuMuvelet("DATAEXPORT", &columns, {}, {}, {}, &owner);
    table.close();
    menu->GridMenuMuvelet("DATAEXPORT", &grid, {}, {}, {}, &owner);
    EXPECT_EQ(calls, 1);

    table.open();
    SetGridExportHandler({});
    menu->GridMenuMuvelet("DATAEXPORT", &grid, {}, {}, {}, &owner);
    // Without a handler, the export shows this message instead.
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Az adatok exportálása ebben a programban nem érhető el!"});
}

TEST_F(GridMenuFixture, ExportSeesTheFieldsAsTheGridShowsThemAndLeavesThemAsTheyWere)
{
    // The stored layout hides NEV and DB and gives KOD a caption of its own.
    stored("fTesztdbgTeszt", 1, "KOD", "Kód", 10);
    stored("fTesztdbgTeszt", 2, "NEV", "Név", 40, "F");
    stored("fTesztdbgTeszt", 3, "DB", "Darab", 5, "F");
    stored("fTesztdbgTeszt", 4, "NAP", "Nap", 10);
    menu->GridMenuMuvelet("FEJBETOLT", &grid, {}, {}, {}, &owner);
    ASSERT_EQ(grid.columnFields(), (QStringList{"KOD", "NAP"}));
    // A label set on the dataset after the load: export must show it for the hidden field and keep
    // it afterwards.
    table.field(1).setDisplayLabel("Saját név");

    QStringList seen;
    SetGridExportHandler([&] {
        for (int i = 0; i < table.fieldCount(); ++i)
            seen << table.field(i).fieldName() + (table.field(i).visible() ? "+" : "-") +
                        table.field(i).displayLabel();
    });
    menu->GridMenuMuvelet("DATAEXPORT", &grid, {}, {}, {}, &owner);
    EXPECT_EQ(seen, (QStringList{"KOD+Kód", "NEV-Saját név", "DB-DB", "NAP+Nap"}));

    // Afterwards the fields are their own again.
    for (int i = 0; i < table.fieldCount(); ++i)
        EXPECT_TRUE(table.field(i).visible()) << table.field(i).fieldName().toStdString();
    EXPECT_EQ(table.field(0).displayLabel(), "KOD");
    EXPECT_EQ(table.field(1).displayLabel(), "Saját név");
}

TEST_F(GridMenuFixture, ThePromptKeepsOneRecordPerFieldName)
{
    focusField("NEV");
    QString shown;
    answerPrompt("barack", menu->btnOK, &shown);
    menu->GridMenuMuvelet("MEZOSZURO", &grid, {}, {}, {}, &owner);
    // The prompt is filled in with the current cell's value, and its label is the field's name.
    EXPECT_EQ(shown, "alma");
    EXPECT_EQ(menu->lblKerdes->text(), "NEV");
    ASSERT_EQ(core().cdsKereso->recordCount(), 1);
    EXPECT_EQ(record("GRIDNEV"), "fTesztdbgTeszt");
    // The record is keyed by owner name plus grid name; a text field is stored with type "S" in
    // MEZOERTEKS.
    EXPECT_EQ(record("MEZOTIP"), "S");
    EXPECT_EQ(record("MEZOERTEKS"), "barack");
    EXPECT_TRUE(menu->edtErtek->text().isEmpty());

    // Another grid with a field of the same name shows the stored value and shares the record.
    MemTable other;
    // A lower-case "nev" of another type still finds the same record, so field names are matched
    // regardless of case.
    fill(other, {{"nev", FieldType::Integer}}, {{42}});
    TMerkantGrid second(GridKind::TextList);
    second.setObjectName("dbgMasik");
    second.setDataSet(&other);
    answerPrompt("szilva", menu->btnMegsem, &shown);
    menu->GridMenuMuvelet("MEZOSZURO", &second, {}, {}, {}, &owner);
    EXPECT_EQ(shown, "barack");
    // Mégsem shows the stored value, then leaves both the value and the type as they were.
    EXPECT_EQ(record("MEZOERTEKS"), "barack"); // Mégsem leaves it
    EXPECT_EQ(record("MEZOTIP"), "S");
    EXPECT_EQ(core().cdsKereso->recordCount(), 1);

    answerPrompt("", menu->btnOK);
    menu->GridMenuMuvelet("MEZOSZURO", &grid, {}, {}, {}, &owner);
    // An empty value confirmed with OK deletes the field's record.
    EXPECT_EQ(core().cdsKereso->recordCount(), 0); // emptied and OK: deleted
}

TEST_F(GridMenuFixture, NumberAndDatePrompts)
{
    struct Case {
        const char* typed;
        double stored;
    };
    // A space as digit grouping and a comma as decimal are accepted, so "1 234,5" is 1234.5. Text
    // that is not a number gives 0 without any message.
    for (const Case& c : {Case{"1 234,5", 1234.5}, Case{"csak betű", 0.0}, Case{"-7", -7.0}}) {
        focusField("DB");
        answerPrompt(c.typed, menu->btnOK);
        menu->GridMenuMuvelet("MEZOSZURO", &grid, {}, {}, {}, &owner);
        // An integer field gets type "I", and its value goes to MEZOERTEKF.
        EXPECT_EQ(record("MEZOTIP"), "I");
        EXPECT_DOUBLE_EQ(core().cdsKereso->fieldByName("MEZOERTEKF").asFloat(), c.stored)
            << c.typed;
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());

    focusField("NAP");
    QString shown;
    QDateTime picked;
    // On a date field the date picker shows instead of the text edit, set to the current cell's
    // date.
    QTimer::singleShot(0, [&] {
        shown = menu->dtpDatum->isVisible() ? "dátum" : "szöveg";
        picked = menu->dtpDatum->dateTime();
        menu->dtpDatum->setDateTime(QDateTime(QDate(2027, 1, 5), QTime(0, 0)));
        menu->btnOK->click();
    });
    menu->GridMenuMuvelet("MEZOSZURO", &grid, {}, {}, {}, &owner);
    EXPECT_EQ(shown, "dátum");
    EXPECT_EQ(picked.date(), QDate(2026, 12, 10));
    EXPECT_EQ(record("MEZOTIP"), "D");
    // The date is stored as a number in MEZOERTEKF and is read back with NumberToDateTime.
    EXPECT_EQ(TGridMenuCore::NumberToDateTime(core().cdsKereso->fieldByName("MEZOERTEKF").asFloat())
                  .date(),
              QDate(2027, 1, 5));
    // The number counts days with the time as a fraction of a day: this date is day 2, and noon
    // adds 0.5, giving 2.5.
    EXPECT_DOUBLE_EQ(TGridMenuCore::DateTimeToNumber(QDateTime(QDate(1900, 1, 1), QTime(12, 0))),
                     2.5);
}

TEST_F(GridMenuFixture, ThePromptAsksOnlyOnATextListGridWithACurrentField)
{
    TMerkantGrid columns(GridKind::ColumnCollection);
    columns.setDataSet(&table);
    // KeresoRekord returns false for a column-collection grid and for a closed table, and does not
    // open cdsKereso.
    EXPECT_FALSE(core().KeresoRekord(&columns, "k"));
    table.close();
    EXPECT_FALSE(core().KeresoRekord(&grid, "k"));
    EXPECT_FALSE(core().cdsKereso->active());
}

TEST_F(GridMenuFixture, AGridAttachedWithAPrefixAndNoOwnerIsKeyedByThePrefix)
{
    QWidget window;
    window.setObjectName("fAblak");
    TMerkantGrid inWindow(GridKind::TextList, &window);
    inWindow.setObjectName("dbgTeszt");
    inWindow.setDataSet(&table);
    struct Case {
        QObject* owner;
        const char* prefix;
        const char* key; // of the rows the popup's load makes
    };
    // With an owner, its name makes the key; without one, the prefix does; with neither, the
    // grid's parent window's name does.
    const Case cases[] = {{nullptr, "fElotag", "fElotagdbgTeszt"},
                          {&owner, "fElotag", "fTesztdbgTeszt"},
                          {nullptr, "", "fAblakdbgTeszt"}};
    for (const Case& c : cases) {
        AttachGridPopup(&inWindow, c.owner, c.prefix);
        emit inWindow.popupRequested(QPoint(10, 10));
        menu->pmGlobal->hide();
        menu->miFejBetoltGlobal->trigger();
        EXPECT_EQ(storedRows(c.key).size(), 4) << c.key;
        // Clearing the rows and the signal connections lets each case count only its own rows and
        // be answered by one handler.
        db->exec("DELETE FROM WWGRIDS");
        QObject::disconnect(&inWindow, &TMerkantGrid::popupRequested, nullptr, nullptr);
    }
}
