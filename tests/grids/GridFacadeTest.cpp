/*
 * Checks that the shared routines' grid entry points all use one settings store, which is parented
 * to GlobalRutinsCore() and sits on the global application connection. The popup's store is that
 * same store. Header load, fill and save land as rows in WWGRIDS of the SQLite test database. A
 * JOGCOMP rule hides a field on fill. The test also copies a memory table's structure and records,
 * and loads the rights tables without raising a dialog.
 */
#include "support/AppFixture.h"
#include "support/SqlFixture.h"

#include "grids/GridSettingsCore.h"
#include "grids/uGridMenu.h"
#include "grids/uMerkantGrid.h"
#include "platform/memtable/MemTable.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/uGlobalDB.h"
#include "runtime/uGlobalRutins.h"

#include <memory>

using namespace platform;

namespace {

// The family's objects as the program creates them, the application connection on SQLite with
// the user and grid tables.
class GridFacade : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        db = std::make_unique<SqliteFixture>(
            QStringList{QStringLiteral("users_tables.sql"), QStringLiteral("grids_tables.sql")});
        // The global connection is pointed at the test backend, so the shared store writes into
        // the same database that storedRows reads.
        fGlobalDB->mscMerkant->setBackend(db->backend);
        table.addFieldDef("KOD", FieldType::String, 10);
        table.addFieldDef("NEV", FieldType::String, 40);
        table.createDataSet();
        grid.setObjectName("dbgTeszt");
        grid.setDataSet(&table);
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the global connection is closed before the
        // database that backs it is destroyed.
        fGlobalDB->mscMerkant->close();
        db.reset();
        AppFixture::TearDown();
    }
    // Counts the stored rows of one key; a layout is stored one row per column, so this two-field
    // grid gives 2.
    int storedRows(const QString& key)
    {
        return int(
            db->rows("SELECT WG_ID FROM WWGRIDS WHERE WG_GRIDNEV = :k", {{"k", key}}).size());
    }

    std::unique_ptr<SqliteFixture> db;
    MemTable table;
    TMerkantGrid grid{GridKind::TextList};
};

} // namespace

TEST_F(GridFacade, TheEntryPointsWorkOnTheOneStoreOfTheSharedRoutines)
{
    TGridSettingsCore* store = fGlobalRutins->gridSettings();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->parent(), GlobalRutinsCore());
    EXPECT_EQ(store->connection(), fGlobalDB->mscMerkant);
    EXPECT_EQ(GridSettings(), store);
    // The popup's actions run on the same store.
    EXPECT_EQ(GridMenu()->settings, store);

    // No layout is stored under this key, yet the load leaves one row per field and shows both
    // fields in field order.
    fGlobalRutins->GridFejlecBetolt(&grid, "fTesztdbgTeszt");
    EXPECT_EQ(storedRows("fTesztdbgTeszt"), 2);
    EXPECT_EQ(grid.columnFields(), (QStringList{"KOD", "NEV"}));

    // The rule's JC_VISIBLE is 'F' for field NEV; the fill below must drop that column.
    db->exec("INSERT INTO JOGCOMP (JC_COMPTIP, JC_COMP, JC_FORM, JC_FORMVERZIO, JC_FORMTIP, "
             "JC_CSOPJOG, JC_FELHJOG, JC_ENABLE, JC_VISIBLE, JC_TABSTOP) VALUES ('MEZO', 'NEV', "
             "'', 0, '', 0, 0, 'T', 'F', 'T')");
    EXPECT_EQ(fGlobalRutins->KomponensJog("MEZO", "NEV", "", ""), 5);
    fGlobalRutins->GridMenuMuvelet("FEJFELTOLT", &grid, {}, {}, "fTeszt", nullptr);
    EXPECT_EQ(grid.columnFields(), QStringList{"KOD"});

    // The saved key is the prefix, then the grid's object name, then the suffix "_2".
    fGlobalRutins->GridMenuMuvelet("FEJMENT", &grid, {}, "_2", "fTeszt", nullptr);
    EXPECT_EQ(storedRows("fTesztdbgTeszt_2"), 2);
    // Here the key is taken exactly as given.
    fGlobalRutins->GridFejlecMent(&grid, "fMasikdbgTeszt");
    EXPECT_EQ(storedRows("fMasikdbgTeszt"), 2);

    MemTable copy;
    fGlobalRutins->CopyStructure(&table, &copy, true);
    table.append();
    table.fieldByName("KOD").setAsString("A1");
    table.post();
    // CopyRecords returns how many records it copied: the one posted row.
    EXPECT_EQ(fGlobalRutins->CopyRecords(&table, &copy), 1);
    EXPECT_EQ(copy.fieldByName("KOD").asString(), "A1");

    fGlobalRutins->JogTablakBetolt();
    // No dialog is recorded, so loading the rights tables raised no message.
    EXPECT_TRUE(dialogs.records.empty());
}
