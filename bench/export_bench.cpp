// Export of 200,000 rows x 12 fields (texts with accents, integers, floats, dates, NULLs) from a
// memory table.
//   Csv / SqliteCsv: DataExport's CSV against the sqlite3 shell writing the same rows as CSV
//   Xml: DataExport's XML
//   Xlsx / XlsxBareLoop: ExcelExport's new workbook against a plain libxlsxwriter loop writing
//                        the same cells in constant-memory mode
//   TaggedDocument: DocumentExport of one header and the 200,000 rows as line records
//   TemplateFill: ExcelExport into a workbook template (its old columns deleted, header, rows,
//                 text formats and widths written, saved), against the new workbook (Xlsx)
// The last lines give each measured pair's fastest runs and their ratio: the CSV against the
// sqlite3 shell, the new workbook against the bare loop, the template fill against the new
// workbook.
// BENCH_KEEP=<folder> copies each output file there (to compare outputs between builds);
// BENCH_STREAM=<n> sets how often the tagged document writes finished elements (0: at the end).
// Each reports peak_extra_mb: the growth of the process's peak resident size during the run
// over its size before it, and dataset_mb: the resident size the filled table took.
#include "export/DataExport.h"
#include "export/DocumentExport.h"
#include "export/TaggedXmlWriter.h"
#include "export/uExport2Excel.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqliteBackend.h"
#include "platform/text/Cp1250.h"
#include "platform/workbook/XlsxWriter.h"
#include "runtime/Environment.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <xlsxwriter.h>

using platform::FieldType;
using platform::MemTable;

namespace {

// BENCH_ROWS overrides the row count for a quick look.
const int kRows = qEnvironmentVariableIntValue("BENCH_ROWS") > 0
                      ? qEnvironmentVariableIntValue("BENCH_ROWS")
                      : 200000;

long statusKb(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// Resets the peak resident size to the current one (Linux: clear_refs 5).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct World {
    QTemporaryDir dir;
    std::unique_ptr<TGlobalRutinsCore> core;
    std::unique_ptr<MemTable> table;
    std::shared_ptr<platform::SqliteBackend> sqlite;
    std::unique_ptr<platform::MsConnection> conn;
    double datasetMb = 0;

    World()
    {
        ProgramDir = dir.path() + u'/';
        SetShellHandler([](const ShellRequest&) { return true; });
        sqlite = std::make_shared<platform::SqliteBackend>();
        platform::SqlBackend::setDefaultBackend(sqlite);
        conn = std::make_unique<platform::MsConnection>();
        core = std::make_unique<TGlobalRutinsCore>();
        for (auto* q : {core->msqTemp, core->msqImpTip, core->msqImpTipBol, core->msqImpTipBol2})
            q->setConnection(conn.get());
        const long before = statusKb("VmRSS:");
        table = makeTable();
        datasetMb = (statusKb("VmRSS:") - before) / 1024.0;
    }

    static std::unique_ptr<MemTable> makeTable()
    {
        auto t = std::make_unique<MemTable>();
        t->setObjectName(QStringLiteral("cdsBench"));
        t->addFieldDef("KOD", FieldType::String, 20);
        t->addFieldDef("NEV", FieldType::String, 50);
        t->addFieldDef("VAROS", FieldType::String, 30);
        t->addFieldDef("MEGJ", FieldType::String, 60);
        t->addFieldDef("CSOP", FieldType::Integer);
        t->addFieldDef("MENNY", FieldType::Integer);
        t->addFieldDef("RAKTAR", FieldType::Integer);
        t->addFieldDef("AR", FieldType::Float);
        t->addFieldDef("ERTEK", FieldType::Float);
        t->addFieldDef("SULY", FieldType::Float);
        t->addFieldDef("KELT", FieldType::DateTime);
        t->addFieldDef("HATARIDO", FieldType::DateTime);
        t->createDataSet();
        const QString cities[] = {QStringLiteral("Győr"), QStringLiteral("Pécs"),
                                  QStringLiteral("Szeged"), QStringLiteral("Kőszeg")};
        for (int i = 0; i < kRows; ++i) {
            t->append();
            t->field(0).setValue(QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')));
            t->field(1).setValue(QStringLiteral("Árvíztűrő tükörfúrógép %1").arg(i));
            t->field(2).setValue(cities[i % 4]);
            if (i % 5 != 0)
                t->field(3).setValue(QStringLiteral("Megjegyzés a(z) %1. sorhoz").arg(i % 977));
            t->field(4).setValue(i % 10);
            if (i % 7 != 0)
                t->field(5).setValue((i * 7) % 1000);
            t->field(6).setValue(i % 3);
            t->field(7).setValue((i * 37) % 1000 + 0.25);
            if (i % 11 != 0)
                t->field(8).setValue((i % 5000) / 4.0);
            t->field(9).setValue(i / 1000.0);
            t->field(10).setValue(QDateTime(QDate(2020, 1, 1).addDays(i % 1500), QTime(0, 0)));
            if (i % 4 != 0)
                t->field(11).setValue(
                    QDateTime(QDate(2021, 6, 1).addDays(i % 900), QTime(i % 24, i % 60, 0)));
            t->post();
        }
        return t;
    }
};

// Made on first use and destroyed before the application object, whose services it uses.
std::unique_ptr<World>& worldHolder()
{
    static std::unique_ptr<World> w;
    return w;
}

World& world()
{
    auto& w = worldHolder();
    if (!w)
        w = std::make_unique<World>();
    return *w;
}

// The fastest wall-clock time of each benchmark's runs, in milliseconds.
std::map<std::string, double>& bestMs()
{
    static std::map<std::string, double> m;
    return m;
}

// Runs the body once and keeps its time under the name when it is the fastest so far.
template <typename F> void timed(const char* name, F&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!name)
        return;
    auto [it, fresh] = bestMs().emplace(name, ms);
    if (!fresh)
        it->second = std::min(it->second, ms);
}

// Runs one export per iteration and reports its memory.
template <typename F> void run(benchmark::State& state, F&& body, const char* name = nullptr)
{
    World& w = world();
    double extra = 0;
    for (auto _ : state) {
        malloc_trim(0); // freed memory kept by the allocator would hide the run's growth
        const long base = statusKb("VmRSS:");
        resetPeak();
        timed(name, [&] { body(w); });
        extra = std::max(extra, (statusKb("VmHWM:") - base) / 1024.0);
    }
    state.counters["peak_extra_mb"] = extra;
    state.counters["dataset_mb"] = w.datasetMb;
}

void keep(const QString& file)
{
    const QString folder = qEnvironmentVariable("BENCH_KEEP");
    if (folder.isEmpty())
        return;
    const QString target = folder + u'/' + QFileInfo(file).fileName();
    QFile::remove(target);
    QFile::copy(file, target);
}

void exportAs(const char* format, const QString& file)
{
    World& w = world();
    QFile::remove(file);
    ExportDataSet = w.table.get();
    ExportFormat = QString::fromLatin1(format);
    ExportFileName = file;
    ExportSilent = true;
    DataExport(nullptr, {});
}

void Csv(benchmark::State& state)
{
    run(
        state, [](World& w) { exportAs("CSV", w.dir.path() + "/bench.csv"); }, "Csv");
    keep(world().dir.path() + "/bench.csv");
}

// The reference: the sqlite3 shell writes the same rows (loaded once, outside the timing).
void SqliteCsv(benchmark::State& state)
{
    World& w = world();
    const QString db = w.dir.path() + "/ref.db";
    if (!QFile::exists(db)) {
        QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "benchref");
        s.setDatabaseName(db);
        s.open();
        QSqlQuery q(s);
        q.exec("CREATE TABLE t (KOD TEXT, NEV TEXT, VAROS TEXT, MEGJ TEXT, CSOP INT, MENNY INT, "
               "RAKTAR INT, AR REAL, ERTEK REAL, SULY REAL, KELT TEXT, HATARIDO TEXT)");
        s.transaction();
        q.prepare("INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
        MemTable& t = *w.table;
        for (t.first(); !t.eof(); t.next()) {
            for (int i = 0; i < 12; ++i)
                q.addBindValue(t.field(i).isNull() ? QVariant() : QVariant(t.field(i).asString()));
            q.exec();
        }
        s.commit();
        s.close();
    }
    const QString out = w.dir.path() + "/ref.csv";
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        timed("SqliteCsv", [&] {
            QProcess p;
            p.start("sqlite3", {"-csv", "-header", "-separator", ";", db, "select * from t"});
            p.setStandardOutputFile(out);
            p.waitForFinished(-1);
        });
    }
    getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    // The shell's own CPU time per run (user and system), which the CPU column does not see.
    state.counters["child_cpu_ms"] =
        (ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime)) /
        static_cast<double>(state.iterations());
}

void Xml(benchmark::State& state)
{
    run(state, [](World& w) { exportAs("XML", w.dir.path() + "/bench.xml"); });
    keep(world().dir.path() + "/bench.xml");
}

void Xlsx(benchmark::State& state)
{
    run(
        state,
        [](World& w) {
            QDir(w.dir.path() + "/export").removeRecursively();
            ExcelExport(w.table.get(), {}, false, false);
        },
        "Xlsx");
    for (const QFileInfo& f : QDir(world().dir.path() + "/export").entryInfoList({"*.xlsx"}))
        keep(f.filePath());
}

// A template as users keep them: a first sheet of their own and the export sheet holding the
// previous export's 12 columns of a few rows, with a header and widths. Each run fills a fresh
// copy (the copying is outside the timing).
void TemplateFill(benchmark::State& state)
{
    World& w = world();
    const QString tmpl = w.dir.path() + "/sablon.xlsx";
    if (!QFile::exists(tmpl)) {
        platform::XlsxWriter book(tmpl);
        book.addSheet(QStringLiteral("Összesítő"));
        book.writeString(1, 1, QStringLiteral("Saját lap"));
        book.addSheet(QStringLiteral("Export"));
        for (int c = 1; c <= 12; ++c) // rows in order: the writer streams them
            book.writeString(1, c, QStringLiteral("régi %1").arg(c), book.format(true));
        for (int r = 2; r <= 20; ++r)
            for (int c = 1; c <= 12; ++c)
                book.writeNumber(r, c, r * c);
        book.setColumnWidth(1, 12, 14);
        book.close();
    }
    const QString file = w.dir.path() + "/kitoltott.xlsx";
    double extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file);
        QFile::copy(tmpl, file);
        malloc_trim(0);
        const long base = statusKb("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        bool failed = true;
        timed("TemplateFill", [&] { ExcelExport(w.table.get(), file, false, false, &failed); });
        if (failed)
            state.SkipWithError("the template fill failed");
        extra = std::max(extra, (statusKb("VmHWM:") - base) / 1024.0);
    }
    state.counters["peak_extra_mb"] = extra;
    state.counters["file_mb"] = QFileInfo(file).size() / 1048576.0;
    keep(file);
}

// The same cells through libxlsxwriter directly: header, strings, numbers, dates, and the empty
// text cells with their text format.
void XlsxBareLoop(benchmark::State& state)
{
    run(
        state,
        [](World& w) {
            const QByteArray file = QFile::encodeName(w.dir.path() + "/bare.xlsx");
            lxw_workbook_options opt{};
            opt.constant_memory = LXW_TRUE;
            lxw_workbook* wb = workbook_new_opt(file.constData(), &opt);
            lxw_worksheet* ws = workbook_add_worksheet(wb, "Export");
            lxw_format* text = workbook_add_format(wb);
            format_set_num_format(text, "@");
            lxw_format* date = workbook_add_format(wb);
            format_set_num_format(date, "yyyy.mm.dd hh:mm:ss");
            MemTable& t = *w.table;
            for (int c = 0; c < t.fieldCount(); ++c)
                worksheet_write_string(ws, 0, c, t.field(c).fieldName().toUtf8().constData(), text);
            int r = 0;
            for (t.first(); !t.eof(); t.next()) {
                ++r;
                for (int c = 0; c < t.fieldCount(); ++c) {
                    const platform::Field& f = t.field(c);
                    const QVariant v = f.value();
                    if (!v.isValid() || v.isNull()) {
                        // an empty text cell keeps the text format, as the export writes it
                        if (platform::isTextType(f.dataType()))
                            worksheet_write_blank(ws, r, c, text);
                        continue;
                    }
                    switch (f.dataType()) {
                    case FieldType::Integer:
                    case FieldType::Float:
                        worksheet_write_number(ws, r, c, v.toDouble(), nullptr);
                        break;
                    case FieldType::DateTime: {
                        const QDateTime d = v.toDateTime();
                        lxw_datetime dt{d.date().year(),   d.date().month(),
                                        d.date().day(),    d.time().hour(),
                                        d.time().minute(), static_cast<double>(d.time().second())};
                        worksheet_write_datetime(ws, r, c, &dt, date);
                        break;
                    }
                    default:
                        worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), text);
                    }
                }
            }
            workbook_close(wb);
        },
        "XlsxBareLoop");
}

void TaggedDocument(benchmark::State& state)
{
    World& w = world();
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        w.conn->open();
        platform::MsQuery q;
        q.setConnection(w.conn.get());
        for (const char* sql :
             {"CREATE TABLE IMPTIPFEJ (ITF_AZON TEXT, ITF_XMLDOCNYITO TEXT, ITF_HOVADATUMFORMAT "
              "TEXT, ITF_HOVAFLOATFORMAT TEXT, ITF_HONNAN TEXT, ITF_HOVA TEXT, ITF_FEJSORZARO "
              "TEXT, ITF_TETSORZARO TEXT, ITF_SUMSORZARO TEXT, ITF_FAJL TEXT, ITF_TIP TEXT)",
              "CREATE TABLE IMPTIPTET (ITT_ITF_AZON TEXT, ITT_MIT TEXT, ITT_MIBE TEXT, "
              "ITT_XMLCSOP TEXT, ITT_BLOKKTIP INT)",
              "CREATE TABLE IMPTIPSZOTAR (ITS_ITF_AZON TEXT, ITS_MIT TEXT, ITS_ERTEKROL TEXT, "
              "ITS_ERTEKRE TEXT)",
              "INSERT INTO IMPTIPFEJ (ITF_AZON, ITF_HOVADATUMFORMAT, ITF_HOVAFLOATFORMAT, "
              "ITF_TETSORZARO, ITF_FEJSORZARO) VALUES ('BENCH', 'yyyy-mm-ddThh:nn:ss', '0.00', "
              "'</Tetel>', '</Fej>')"}) {
            q.setSQL(QString::fromLatin1(sql));
            q.execSQL();
        }
        QString tmpl = QStringLiteral("-|forms|GROUP:#KQDS1:KOD|\r\n--|Fej|DATA:#KQDS1:NEV|\r\n"
                                      "--|Tetelek|GROUP:#KQDS1:KOD|\r\n"
                                      "---|Tetel|GROUP:#KQDS2:KOD|ATRIB:KQDS\r\n");
        MemTable& t = *w.table;
        for (int c = 1; c < t.fieldCount(); ++c)
            tmpl += QStringLiteral("----|%1|DATA:#KQDS2:%1|\r\n").arg(t.field(c).fieldName());
        platform::writeCp1250File(w.dir.path() + "/BENCH.txt", tmpl);
    }
    static std::unique_ptr<MemTable> header = [] {
        auto h = std::make_unique<MemTable>();
        h->addFieldDef("KOD", FieldType::String, 20);
        h->addFieldDef("NEV", FieldType::String, 50);
        h->createDataSet();
        h->append();
        h->field(0).setValue("F1");
        h->field(1).setValue(QStringLiteral("Fejléc"));
        h->post();
        return h;
    }();
    MemTable summary;
    summary.addFieldDef("X", FieldType::Integer);
    summary.createDataSet();
    run(state, [&](World& w) {
        DocumentExport(w.dir.path() + "/BENCH.txt", 0, header.get(), w.table.get(), &summary);
        state.counters["file_mb"] = QFileInfo(LastDocumentFile).size() / 1048576.0;
    });
    keep(LastDocumentFile);
}

BENCHMARK(Csv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SqliteCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Xml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Xlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(XlsxBareLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TaggedDocument)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TemplateFill)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    if (qEnvironmentVariableIsSet("BENCH_STREAM"))
        TaggedXmlWriter::setStreamInterval(qEnvironmentVariableIntValue("BENCH_STREAM"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each measured pair's fastest runs, its ratio last.
    const auto& best = bestMs();
    const auto ratio = [&](const char* what, const char* name, const char* anchor) {
        if (best.count(name) && best.count(anchor))
            std::printf("%s (%d rows x 12): %.0f ms / %.0f ms = %.2f\n", what, kRows, best.at(name),
                        best.at(anchor), best.at(name) / best.at(anchor));
    };
    ratio("CSV / sqlite3 -csv", "Csv", "SqliteCsv");
    ratio("new workbook / bare libxlsxwriter loop", "Xlsx", "XlsxBareLoop");
    ratio("template fill / new workbook", "TemplateFill", "Xlsx");
    worldHolder().reset();
    return 0;
}
