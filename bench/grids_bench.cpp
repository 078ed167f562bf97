// The family's grid over a memory table of 200,000 rows and 12 fields.
//   grid_open_scroll: the grid's stored columns applied (GridFejlecBetolt on SQLite), then the
//                     view scrolled end to end a page at a time, each page painted
//   bare_view_scroll: a plain QTableView over the same kind of model, scrolled the same way
//   copy_records:     CopyRecords of all rows into an empty memory table (rows per second)
// Counters: grid_heap_kb is the heap the grid and its layout add (open, scroll, close), against
// table_heap_kb, the table's own heap.
#include "dbutil/RowCopy.h"
#include "grids/DataSetModel.h"
#include "grids/GridSettingsCore.h"
#include "grids/uMerkantGrid.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqliteBackend.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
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

Shared& shared()
{
    static Shared s = [] {
        Shared x;
        const size_t before = heapInUse();
        x.table = filledTable();
        x.tableHeap = heapInUse() - before;
        x.backend = std::make_shared<platform::SqliteBackend>();
        x.conn = std::make_unique<platform::MsConnection>();
        x.conn->setBackend(x.backend);
        x.conn->open();
        QFile f(QStringLiteral(MERKANT_FIXTURES_DIR "/sql/grids_tables.sql"));
        f.open(QIODevice::ReadOnly);
        QString script;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                script += line + u'\n';
        for (const QString& st : script.split(u';'))
            if (!st.trimmed().isEmpty())
                x.conn->session()->execute(st, {}, false);
        int order = 0;
        for (const QString& name : x.table->fieldNames())
            x.conn->session()->execute(
                QStringLiteral("INSERT INTO WWGRIDS (WG_GRIDNEV, WG_SORREND, WG_MEZO, WG_CIMKE, "
                               "WG_HOSSZ, WG_LATHATO, WG_VEDETT, WG_JOG) VALUES ('fBenchdbgBench', "
                               ":o, :f, :c, 12, 'T', 'F', 0)"),
                {{"o", ++order}, {"f", name}, {"c", name.toLower()}}, false);
        x.settings = std::make_unique<TGridSettingsCore>(x.conn.get());
        return x;
    }();
    return s;
}

// Scrolls a view from top to bottom a page at a time, painting each page.
int scrollThrough(QTableView& view)
{
    QApplication::processEvents(); // lays the view out: the scroll range follows the rows
    QScrollBar* bar = view.verticalScrollBar();
    int pages = 0;
    const int page = std::max(1, bar->pageStep());
    for (int v = 0; v <= bar->maximum(); v += page) {
        bar->setValue(v);
        view.viewport()->repaint();
        ++pages;
    }
    return pages;
}

void grid_open_scroll(benchmark::State& state)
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
            state.counters["pages"] = scrollThrough(grid);
            added = std::max(added, heapInUse() - before);
        }
    }
    state.counters["grid_heap_kb"] = double(added) / 1024.0;
    state.counters["table_heap_kb"] = double(s.tableHeap) / 1024.0;
}

void bare_view_scroll(benchmark::State& state)
{
    Shared& s = shared();
    size_t added = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        {
            DataSetModel model;
            model.setDataSet(s.table.get());
            QTableView view;
            // The same row height as the grid's, so both paint the same rows per page.
            view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
            view.resize(1000, 700);
            view.show();
            view.setModel(&model);
            state.counters["pages"] = scrollThrough(view);
            added = std::max(added, heapInUse() - before);
        }
    }
    state.counters["view_heap_kb"] = double(added) / 1024.0;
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

BENCHMARK(grid_open_scroll)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(bare_view_scroll)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(copy_records)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
