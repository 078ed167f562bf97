#include "GridFixture.h"

#include "platform/sql/MsQuery.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <functional>

using namespace platform;

namespace {

// The grid over a memory table, watched by Qt's model tester; everything is read through the
// view: the rows its header knows of (which only the model's signals change) and the texts its
// model gives for the cells.
class GridModel : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        fill(table, {{"KOD", FieldType::String, 10}, {"NEV", FieldType::String, 40}},
             {{"A1", "alma"}, {"B2", "körte"}, {"C3", "szilva"}});
        grid.setObjectName("dbgTeszt");
        grid.resize(500, 300);
        grid.setDataSet(&table);
        tester = std::make_unique<QAbstractItemModelTester>(
            grid.dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid.show();
    }
    // The texts the view shows in one column, top to bottom.
    QStringList shown(TMerkantGrid& view, const QString& field)
    {
        const int c = view.columnFields().indexOf(field);
        QStringList out;
        if (c < 0)
            return out;
        QAbstractItemModel* m = view.model();
        for (int r = 0; r < view.verticalHeader()->count(); ++r)
            out << m->data(m->index(r, c)).toString();
        return out;
    }
    QStringList shown(const QString& field) { return shown(grid, field); }
    int viewRows() const { return grid.verticalHeader()->count(); }

    MemTable table;
    TMerkantGrid grid{GridKind::TextList};
    std::unique_ptr<QAbstractItemModelTester> tester;
    const QString key = "fTesztdbgTeszt";
};

// A query that counts how often its cursor is walked.
class CountingQuery : public MsQuery {
public:
    void next() override
    {
        ++moves;
        MsQuery::next();
    }
    void prior() override
    {
        ++moves;
        MsQuery::prior();
    }
    int moves = 0;
};

} // namespace

TEST_F(GridModel, AGridWithoutVisibleColumnsShowsNoColumn)
{
    // Every way to a layout without columns: rows hidden in the store, rights that take the
    // visible bit from every field, and the direct fill under such rights.
    struct Case {
        const char* what;
        std::function<void()> layout;
    };
    const Case cases[] = {
        {"stored rows hidden",
         [&] {
             db->exec("DELETE FROM WWGRIDS");
             stored(key, 1, "KOD", "KOD", 5, "F");
             stored(key, 2, "NEV", "NEV", 5, "F");
             settings->GridFejlecBetolt(&grid, key);
         }},
        {"rights hide every stored column",
         [&] {
             db->exec("DELETE FROM WWGRIDS");
             stored(key, 1, "KOD", "KOD", 5);
             stored(key, 2, "NEV", "NEV", 5);
             rule("KOD", "T", "F");
             rule("NEV", "T", "F");
             settings->GridFejlecBetolt(&grid, key);
         }},
        {"direct fill under rights that hide every field",
         [&] {
             rule("KOD", "T", "F");
             rule("NEV", "T", "F");
             settings->GridFejlecFeltolt(&grid, key);
         }},
    };
    for (const Case& c : cases) {
        db->exec("DELETE FROM JOGCOMP");
        settings->GridFejlecFeltolt(&grid, key); // a layout with columns first
        ASSERT_EQ(grid.horizontalHeader()->count(), 2) << c.what;
        c.layout();
        EXPECT_EQ(grid.horizontalHeader()->count(), 0) << c.what;
        EXPECT_TRUE(grid.columnFields().isEmpty()) << c.what;
        EXPECT_EQ(grid.currentField(), nullptr) << c.what;
        // The rights are the grid's, not the data's: the fields keep their own visibility.
        EXPECT_TRUE(table.fieldByName("KOD").visible()) << c.what;
    }
}

TEST_F(GridModel, RowsAppendedDeletedAndFilteredReachTheView)
{
    settings->GridFejlecBetolt(&grid, key);
    ASSERT_EQ(shown("NEV"), (QStringList{"alma", "körte", "szilva"}));

    table.append();
    table.fieldByName("KOD").setAsString("D4");
    table.fieldByName("NEV").setAsString("dió");
    table.post();
    EXPECT_EQ(viewRows(), 4);
    EXPECT_EQ(shown("NEV"), (QStringList{"alma", "körte", "szilva", "dió"}));

    table.setRecNo(1);
    table.insert();
    table.fieldByName("NEV").setAsString("eper");
    table.post();
    EXPECT_EQ(shown("NEV"), (QStringList{"eper", "alma", "körte", "szilva", "dió"}));

    table.setRecNo(3);
    table.deleteRecord();
    EXPECT_EQ(shown("NEV"), (QStringList{"eper", "alma", "szilva", "dió"}));

    table.setRecNo(2);
    table.edit();
    table.fieldByName("NEV").setAsString("birs");
    table.post();
    EXPECT_EQ(shown("NEV"), (QStringList{"eper", "birs", "szilva", "dió"}));

    table.setFilter("NEV = 'szilva' or NEV = 'dió'");
    table.setFiltered(true);
    EXPECT_EQ(shown("NEV"), (QStringList{"szilva", "dió"}));
    // Under the filter, a posted row that no longer matches leaves the view.
    table.first();
    table.edit();
    table.fieldByName("NEV").setAsString("meggy");
    table.post();
    EXPECT_EQ(shown("NEV"), QStringList{"dió"});

    table.setIndexFieldNames("NEV");
    table.setFiltered(false);
    EXPECT_EQ(shown("NEV"), (QStringList{"birs", "dió", "eper", "meggy"}));
    // A row whose key changes moves to its place in the order.
    table.first();
    table.edit();
    table.fieldByName("NEV").setAsString("zeller");
    table.post();
    EXPECT_EQ(shown("NEV"), (QStringList{"dió", "eper", "meggy", "zeller"}));

    table.emptyDataSet();
    EXPECT_EQ(viewRows(), 0);
    table.close();
    EXPECT_EQ(viewRows(), 0);
    table.open();
    EXPECT_EQ(grid.columnFields(), (QStringList{"KOD", "NEV"}));
}

TEST_F(GridModel, TheRowBeingEditedShowsItsBufferAndTheOthersTheirValues)
{
    settings->GridFejlecBetolt(&grid, key);
    table.setRecNo(2);
    table.edit();
    table.fieldByName("NEV").setAsString("körte, félkész");
    EXPECT_EQ(shown("NEV"), (QStringList{"alma", "körte, félkész", "szilva"}));
    table.cancel();
    EXPECT_EQ(shown("NEV"), (QStringList{"alma", "körte", "szilva"}));

    // While a row is being inserted the stored rows stay on show; the new one comes when posted.
    table.append();
    table.fieldByName("NEV").setAsString("dió");
    EXPECT_EQ(shown("NEV"), (QStringList{"alma", "körte", "szilva"}));
    table.post();
    EXPECT_EQ(shown("NEV"), (QStringList{"alma", "körte", "szilva", "dió"}));

    // Editing through the view: the value lands in the dataset and in the view.
    QAbstractItemModel* m = grid.model();
    ASSERT_TRUE(m->setData(m->index(0, 1), "alma, nyári"));
    EXPECT_EQ(shown("NEV")[0], "alma, nyári");
    table.setRecNo(1);
    EXPECT_EQ(table.fieldByName("NEV").asString(), "alma, nyári");
}

TEST_F(GridModel, AQueryReopenedWithAnotherFieldOrderKeepsValuesUnderTheirCaptions)
{
    db->exec("CREATE TABLE CIKK (ID INTEGER, NEV VARCHAR(20), AR FLOAT)");
    for (int i = 1; i <= 3; ++i)
        db->exec("INSERT INTO CIKK VALUES (:i, :n, :a)",
                 {{"i", i}, {"n", QString("cikk %1").arg(i)}, {"a", i * 10.5}});
    MsQuery q;
    openQuery(q, "select ID, NEV, AR from CIKK order by ID");
    TMerkantGrid view(GridKind::TextList);
    view.setObjectName("dbgCikk");
    view.setDataSet(&q);
    QAbstractItemModelTester watch(view.dataModel(),
                                   QAbstractItemModelTester::FailureReportingMode::Fatal);
    stored("fTesztdbgCikk", 1, "NEV", "Megnevezés", 20);
    stored("fTesztdbgCikk", 2, "ID", "Azonosító", 5);
    settings->GridFejlecBetolt(&view, "fTesztdbgCikk");
    ASSERT_EQ(view.columnCaptions(), (QStringList{"Megnevezés", "Azonosító"}));
    EXPECT_EQ(shown(view, "NEV"), (QStringList{"cikk 1", "cikk 2", "cikk 3"}));

    q.setSQL("select AR, ID, NEV from CIKK where ID > 1 order by ID desc");
    // Closed: the columns stay, no row is shown, and a refresh changes neither.
    EXPECT_EQ(view.verticalHeader()->count(), 0);
    view.refreshFromDataSet();
    EXPECT_EQ(view.columnCaptions(), (QStringList{"Megnevezés", "Azonosító"}));
    EXPECT_EQ(view.verticalHeader()->count(), 0);

    q.open();
    EXPECT_EQ(view.columnCaptions(), (QStringList{"Megnevezés", "Azonosító"}));
    EXPECT_EQ(shown(view, "NEV"), (QStringList{"cikk 3", "cikk 2"}));
    EXPECT_EQ(shown(view, "ID"), (QStringList{"3", "2"}));
}

TEST_F(GridModel, ReadingAQueryRowNeverWalksTheCursor)
{
    db->exec("CREATE TABLE SOR (ID INTEGER)");
    for (int i = 1; i <= 200; ++i)
        db->exec("INSERT INTO SOR VALUES (:i)", {{"i", i}});
    CountingQuery q;
    openQuery(q, "select ID from SOR order by ID");
    TMerkantGrid view(GridKind::TextList);
    view.setDataSet(&q);
    q.first();
    q.next();
    q.moves = 0;
    QAbstractItemModel* m = view.model();
    EXPECT_EQ(m->data(m->index(199, 0)).toString(), "200");
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "1");
    EXPECT_EQ(q.moves, 0);
    EXPECT_EQ(q.recNo(), 2);
}

TEST_F(GridModel, TwoGridsOverOneDataSetKeepTheirOwnColumns)
{
    TMerkantGrid other(GridKind::TextList);
    other.setObjectName("dbgMasik");
    other.setDataSet(&table);
    stored(key, 1, "KOD", "Kód", 6);
    stored(key, 2, "NEV", "Név", 20);
    stored("fTesztdbgMasik", 1, "NEV", "Megnevezés", 30);
    stored("fTesztdbgMasik", 2, "KOD", "KOD", 8, "F");
    settings->GridFejlecBetolt(&grid, key);
    settings->GridFejlecBetolt(&other, "fTesztdbgMasik");
    EXPECT_EQ(grid.columnCaptions(), (QStringList{"Kód", "Név"}));
    EXPECT_EQ(other.columnCaptions(), QStringList{"Megnevezés"});
    EXPECT_EQ(grid.columnChars(1), 20);
    EXPECT_EQ(other.columnChars(0), 30);
    // The dataset's fields are not the grids' notebook.
    EXPECT_EQ(table.fieldByName("NEV").displayLabel(), "NEV");
    EXPECT_TRUE(table.fieldByName("KOD").visible());

    // A width the user drags is the grid's own, and it is what that grid's save stores.
    other.horizontalHeader()->resizeSection(0, 12 * other.pixelsPerChar() + 6);
    EXPECT_EQ(other.columnChars(0), 12);
    EXPECT_EQ(grid.columnChars(1), 20);
    settings->GridFejlecMent(&other, "fTesztdbgMasik");
    settings->GridFejlecMent(&grid, key);
    EXPECT_EQ(storedRows("fTesztdbgMasik"),
              (QStringList{"KOD|KOD|10|F|F|0", "NEV|Megnevezés|12|T|F|1"}));
    EXPECT_EQ(storedRows(key), (QStringList{"KOD|Kód|6|T|F|0", "NEV|Név|20|T|F|1"}));
}
