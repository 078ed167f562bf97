// The family's grid over 200,000 rows and 12 fields.
//   grid_scroll:        the grid with its stored columns (GridFejlecBetolt on SQLite) over a
//                       memory table, scrolled end to end a page at a time, each page painted
//   vector_view_scroll: the anchor: a plain QTableView over the plainest model there is, one
//                       that returns the same rows' values from std::vector columns, scrolled the
//                       same way
//   query_scroll:       the grid over a 200,000-row server query (SQLite backend) with its
//                       cursor on the first row, scrolled top to bottom; the time of each page is
//                       taken, and the pages far from the cursor are set against the near ones
//   copy_records:       CopyRecords of all rows into an empty memory table (rows per second)
// Counters: grid_heap_kb is the heap the grid and its layout add (open, scroll, close), against
// table_heap_kb, the table's own heap. The last lines are the ratios: the grid's time against the
// plain view's, and the far pages' time against the near pages' (goal: at most 1.1 each).
#include "dbutil/RowCopy.h"
#include "grids/GridSettingsCore.h"
#include "grids/uMerkantGrid.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqliteBackend.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>

using platform::FieldType;
using platform::MemTable;

namespace {

constexpr int kRows = 200000;

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

std::unique_ptr<MemTable> filledTable()
{
    auto m = std::make_unique<MemTable>();
    const char* texts[] = {"KOD", "NEV", "VAROS", "UTCA", "MEGJ"};
    m->addFieldDef("ID", FieldType::Integer);
    for (const char* t : texts)
        m->addFieldDef(t, FieldType::String, 40);
    m->addFieldDef("CSOP", FieldType::Integer);
    m->addFieldDef("MENNY", FieldType::Integer);
    m->addFieldDef("AR", FieldType::Float);
    m->addFieldDef("ERTEK", FieldType::Float);
    m->addFieldDef("NAP", FieldType::Date);
    m->addFieldDef("AKTIV", FieldType::Boolean);
    m->createDataSet();
    for (int i = 0; i < kRows; ++i) {
        m->append();
        m->field(0).setAsInteger(i);
        m->field(1).setAsString(QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')));
        m->field(2).setAsString(QStringLiteral("Név %1 Kovács").arg(i));
        m->field(3).setAsString(QStringLiteral("Budapest %1").arg(i % 23));
        m->field(4).setAsString(QStringLiteral("Fő utca %1.").arg(i % 300));
        m->field(5).setAsString(QStringLiteral("Megjegyzés %1").arg(i % 977));
        m->field(6).setAsInteger(i % 10);
        m->field(7).setAsInteger((i * 7) % 1000);
        m->field(8).setAsFloat((i * 37) % 1000 + 0.25);
        m->field(9).setAsFloat((i % 5000) / 4.0);
        m->field(10).setValue(QDate(2020, 1, 1).addDays(i % 1500));
        m->field(11).setAsBoolean(i % 3 == 0);
        m->post();
    }
    m->first();
    return m;
}

struct Shared {
    size_t tableHeap = 0;
    std::unique_ptr<MemTable> table;
    std::shared_ptr<platform::SqliteBackend> backend;
    std::unique_ptr<platform::MsConnection> conn;
    std::unique_ptr<TGridSettingsCore> settings;
};

platform::MsConnection& sqlite()
{
    static std::unique_ptr<platform::MsConnection> conn = [] {
        auto c = std::make_unique<platform::MsConnection>();
        c->setBackend(std::make_shared<platform::SqliteBackend>());
        c->open();
        return c;
    }();
    return *conn;
}

void execute(const QString& sql, const platform::SqlParamList& params = {})
{
    sqlite().session()->execute(sql, params, false);
}

Shared& shared()
{
    static Shared s = [] {
        Shared x;
        const size_t before = heapInUse();
        x.table = filledTable();
        x.tableHeap = heapInUse() - before;
        QFile f(QStringLiteral(MERKANT_FIXTURES_DIR "/sql/grids_tables.sql"));
        f.open(QIODevice::ReadOnly);
        QString script;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                script += line + u'\n';
        for (const QString& st : script.split(u';'))
            if (!st.trimmed().isEmpty())
                execute(st);
        int order = 0;
        for (const QString& name : x.table->fieldNames())
            execute(QStringLiteral("INSERT INTO WWGRIDS (WG_GRIDNEV, WG_SORREND, WG_MEZO, "
                                   "WG_CIMKE, WG_HOSSZ, WG_LATHATO, WG_VEDETT, WG_JOG) VALUES "
                                   "('fBenchdbgBench', :o, :f, :c, 12, 'T', 'F', 0)"),
                    {{"o", ++order}, {"f", name}, {"c", name.toLower()}});
        x.settings = std::make_unique<TGridSettingsCore>(&sqlite());
        return x;
    }();
    return s;
}

// The plainest model: the values of each column in a std::vector, returned as they are.
class VectorModel : public QAbstractTableModel {
public:
    explicit VectorModel(MemTable& t)
    {
        columns_.resize(size_t(t.fieldCount()));
        for (int c = 0; c < t.fieldCount(); ++c) {
            columns_[size_t(c)].reserve(size_t(t.recordCount()));
            for (int r = 0; r < t.recordCount(); ++r)
                columns_[size_t(c)].push_back(t.rowValue(r, c));
        }
    }
    int rowCount(const QModelIndex& = {}) const override
    {
        return columns_.empty() ? 0 : int(columns_[0].size());
    }
    int columnCount(const QModelIndex& = {}) const override { return int(columns_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return columns_[size_t(index.column())][size_t(index.row())];
    }

private:
    std::vector<std::vector<QVariant>> columns_;
};

// The processor time this thread has used, in nanoseconds: on a machine shared with other work
// it measures the painting alone.
qint64 threadNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Scrolls a view from top to bottom a page at a time, painting each page; the processor time of
// each page in nanoseconds.
std::vector<qint64> scrollThrough(QTableView& view)
{
    QApplication::processEvents(); // lays the view out: the scroll range follows the rows
    QScrollBar* bar = view.verticalScrollBar();
    std::vector<qint64> times;
    const int page = std::max(1, bar->pageStep());
    for (int v = 0; v <= bar->maximum(); v += page) {
        const qint64 start = threadNanoseconds();
        bar->setValue(v);
        view.viewport()->repaint();
        times.push_back(threadNanoseconds() - start);
    }
    return times;
}

double seconds(const std::vector<qint64>& times)
{
    qint64 sum = 0;
    for (const qint64 t : times)
        sum += t;
    return double(sum) / 1e9;
}

// The median of a part of the page times.
double median(std::vector<qint64> times)
{
    if (times.empty())
        return 0;
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return double(times[times.size() / 2]);
}

struct Figures {
    double grid = 0, vector = 0;      // seconds of one scroll
    double nearPage = 0, farPage = 0; // median nanoseconds of a page
};
Figures figures;

// The fastest of the runs so far.
double least(double sofar, double t)
{
    return sofar > 0 ? std::min(sofar, t) : t;
}

// The grid's look for both views: row height, row header, column widths.
void lookLike(QTableView& view, const TMerkantGrid& grid)
{
    view.verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
    view.verticalHeader()->setFixedWidth(grid.verticalHeader()->width());
    for (int c = 0; c < grid.horizontalHeader()->count(); ++c)
        view.horizontalHeader()->resizeSection(c, grid.horizontalHeader()->sectionSize(c));
}

void grid_scroll(benchmark::State& state)
{
    Shared& s = shared();
    size_t added = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        {
            TMerkantGrid grid(GridKind::TextList);
            grid.setObjectName("dbgBench");
            grid.resize(1000, 700);
            grid.show();
            grid.setDataSet(s.table.get());
            s.settings->GridFejlecBetolt(&grid, QStringLiteral("fBenchdbgBench"));
            const auto times = scrollThrough(grid);
            state.SetIterationTime(seconds(times));
            state.counters["pages"] = double(times.size());
            figures.grid = least(figures.grid, seconds(times));
            added = std::max(added, heapInUse() - before);
        }
    }
    state.counters["grid_heap_kb"] = double(added) / 1024.0;
    state.counters["table_heap_kb"] = double(s.tableHeap) / 1024.0;
}

void vector_view_scroll(benchmark::State& state)
{
    Shared& s = shared();
    VectorModel model(*s.table);
    TMerkantGrid look(GridKind::TextList);
    look.setObjectName("dbgBench");
    look.setDataSet(s.table.get());
    s.settings->GridFejlecBetolt(&look, QStringLiteral("fBenchdbgBench"));
    for (auto _ : state) {
        QTableView view;
        view.resize(1000, 700);
        view.show();
        view.setModel(&model);
        lookLike(view, look);
        const auto times = scrollThrough(view);
        state.SetIterationTime(seconds(times));
        state.counters["pages"] = double(times.size());
        figures.vector = least(figures.vector, seconds(times));
    }
}

void query_scroll(benchmark::State& state)
{
    static bool made = false;
    if (!made) {
        execute(QStringLiteral("CREATE TABLE SOROK (ID INTEGER, NEV VARCHAR(40), AR FLOAT)"));
        // Values of the same length on every page: only the distance differs.
        execute(QStringLiteral("INSERT INTO SOROK WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                               "SELECT i + 1 FROM n WHERE i < %1) SELECT 100000 + i, 'Név ' || "
                               "(100000 + i), (i % 1000) + 0.25 FROM n")
                    .arg(kRows));
        made = true;
    }
    platform::MsQuery q;
    q.setConnection(&sqlite());
    q.setSQL(QStringLiteral("select ID, NEV, AR from SOROK order by ID"));
    q.open();
    for (auto _ : state) {
        TMerkantGrid grid(GridKind::TextList);
        grid.resize(1000, 700);
        grid.show();
        grid.setDataSet(&q);
        q.first(); // the cursor stays on the first row
        const auto times = scrollThrough(grid);
        state.SetIterationTime(seconds(times));
        const size_t tenth = std::max<size_t>(1, times.size() / 10);
        figures.nearPage = median({times.begin(), times.begin() + long(tenth)});
        figures.farPage = median({times.end() - long(tenth), times.end()});
        state.counters["pages"] = double(times.size());
        state.counters["near_page_us"] = figures.nearPage / 1000.0;
        state.counters["far_page_us"] = figures.farPage / 1000.0;
    }
}

void copy_records(benchmark::State& state)
{
    Shared& s = shared();
    for (auto _ : state) {
        MemTable target;
        for (const auto& d : s.table->fieldDefs())
            target.addFieldDef(d);
        target.createDataSet();
        CopyRecords(s.table.get(), &target);
        benchmark::DoNotOptimize(target.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

// Times are the processor time of the painting thread.
BENCHMARK(vector_view_scroll)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(grid_scroll)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(query_scroll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(copy_records)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (figures.grid > 0 && figures.vector > 0)
        std::printf("grid_scroll / vector_view_scroll: %.3fx (goal: at most 1.1x)\n",
                    figures.grid / figures.vector);
    if (figures.nearPage > 0)
        std::printf("query_scroll far pages / near pages: %.3fx (goal: at most 1.1x)\n",
                    figures.farPage / figures.nearPage);
    return 0;
}
