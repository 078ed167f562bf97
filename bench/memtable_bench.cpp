// Memory table against SQLite in memory on 200,000 rows of 10 fields.
//   append: all rows appended to a new table through its fields, against SQLite's prepared
//           INSERT in one transaction (its C interface, each value bound), from the same rows
//   filter: the memory table's filter switched on and its rows counted, against SELECT count(*),
//           for a mixed condition, one on an integer field and one on a text field
//   locate: case-insensitive locate of a row near the end, against WHERE ... COLLATE NOCASE LIMIT 1
//   files: save and load of the whole table, binary format against the XML data packet
// After the runs each comparison prints its ratio (CPU time against the anchor's, lower is
// faster; medians when --benchmark_repetitions is given), the binary file its MB/s, the last
// line all of them.
#include "platform/memtable/MemTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

using platform::FieldType;
using platform::MemTable;

namespace {

constexpr int kRows = 200000;
constexpr int kTarget = 150000; // row the locate benchmarks look for

QString nameOf(int i)
{
    return QStringLiteral("Név %1 Kovács").arg(i);
}

// The same rows for both engines.
struct Row {
    int id;
    QString kod, nev, megj;
    int csop, menny;
    double ar, ertek;
    QDate nap;
    bool aktiv;
};

Row rowOf(int i)
{
    return {i,
            QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')),
            nameOf(i),
            QStringLiteral("Megjegyzés a(z) %1. sorhoz").arg(i % 977),
            i % 10,
            (i * 7) % 1000,
            static_cast<double>((i * 37) % 1000) + 0.25,
            (i % 5000) / 4.0,
            QDate(2020, 1, 1).addDays(i % 1500),
            i % 3 == 0};
}

// The rows both engines take, made once so that neither side times their making.
const std::vector<Row>& rows()
{
    static const std::vector<Row> all = [] {
        std::vector<Row> v;
        v.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            v.push_back(rowOf(i));
        return v;
    }();
    return all;
}

// A new table of kRows rows, appended one by one as a program would.
std::unique_ptr<MemTable> filledTable()
{
    auto m = std::make_unique<MemTable>();
    m->addFieldDef("ID", FieldType::Integer);
    m->addFieldDef("KOD", FieldType::String, 20);
    m->addFieldDef("NEV", FieldType::String, 50);
    m->addFieldDef("CSOP", FieldType::Integer);
    m->addFieldDef("AR", FieldType::Float);
    m->addFieldDef("NAP", FieldType::Date);
    m->addFieldDef("AKTIV", FieldType::Boolean);
    m->addFieldDef("MEGJ", FieldType::String, 100);
    m->addFieldDef("MENNY", FieldType::Integer);
    m->addFieldDef("ERTEK", FieldType::Currency);
    m->createDataSet();
    for (const Row& r : rows()) {
        m->append();
        m->field(0).setAsInteger(r.id);
        m->field(1).setAsString(r.kod);
        m->field(2).setAsString(r.nev);
        m->field(3).setAsInteger(r.csop);
        m->field(4).setAsFloat(r.ar);
        m->field(5).setValue(r.nap);
        m->field(6).setAsBoolean(r.aktiv);
        m->field(7).setAsString(r.megj);
        m->field(8).setAsInteger(r.menny);
        m->field(9).setAsFloat(r.ertek);
        m->post();
    }
    return m;
}

MemTable& table()
{
    static std::unique_ptr<MemTable> t = filledTable();
    return *t;
}

QSqlDatabase& sqlite()
{
    static QSqlDatabase db = [] {
        QSqlDatabase d =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        d.setDatabaseName(QStringLiteral(":memory:"));
        if (!d.open())
            qFatal("SQLite: %s", qPrintable(d.lastError().text()));
        QSqlQuery q(d);
        q.exec(QStringLiteral("CREATE TABLE t (ID INTEGER, KOD TEXT, NEV TEXT, CSOP INTEGER, "
                              "AR REAL, NAP TEXT, AKTIV INTEGER, MEGJ TEXT, MENNY INTEGER, "
                              "ERTEK REAL)"));
        d.transaction();
        q.prepare(QStringLiteral("INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?)"));
        for (const Row& r : rows()) {
            q.addBindValue(r.id);
            q.addBindValue(r.kod);
            q.addBindValue(r.nev);
            q.addBindValue(r.csop);
            q.addBindValue(r.ar);
            q.addBindValue(r.nap.toString(Qt::ISODate));
            q.addBindValue(r.aktiv ? 1 : 0);
            q.addBindValue(r.megj);
            q.addBindValue(r.menny);
            q.addBindValue(r.ertek);
            if (!q.exec())
                qFatal("SQLite: %s", qPrintable(q.lastError().text()));
        }
        d.commit();
        return d;
    }();
    return db;
}

// Each filter in the memory table's syntax and as the same SQL condition.
struct Filter {
    const char* expression;
    const char* sql;
};
const Filter kMixed{"(CSOP = 3 or CSOP = 7) and AR > 500 and AKTIV = TRUE or KOD = 'K000042'",
                    "(CSOP = 3 or CSOP = 7) and AR > 500 and AKTIV = 1 or KOD = 'K000042'"};
const Filter kInteger{"MENNY >= 990", "MENNY >= 990"};
const Filter kText{"MEGJ = 'Megjegyzés a(z) 5. sorhoz'", "MEGJ = 'Megjegyzés a(z) 5. sorhoz'"};

void BM_Filter_MemTable(benchmark::State& state, const Filter& filter)
{
    MemTable& t = table();
    int count = 0;
    for (auto _ : state) {
        t.setFilter(QString::fromUtf8(filter.expression));
        t.setFiltered(true);
        count = t.recordCount();
        t.setFiltered(false);
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = count;
}
BENCHMARK_CAPTURE(BM_Filter_MemTable, mixed, kMixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter_MemTable, integer, kInteger)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter_MemTable, text, kText)->Unit(benchmark::kMillisecond);

void BM_Filter_Sqlite(benchmark::State& state, const Filter& filter)
{
    QSqlQuery q(sqlite());
    q.setForwardOnly(true);
    const QString text =
        QStringLiteral("SELECT count(*) FROM t WHERE ") + QString::fromUtf8(filter.sql);
    int count = 0;
    for (auto _ : state) {
        q.exec(text);
        q.next();
        count = q.value(0).toInt();
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = count;
}
BENCHMARK_CAPTURE(BM_Filter_Sqlite, mixed, kMixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter_Sqlite, integer, kInteger)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter_Sqlite, text, kText)->Unit(benchmark::kMillisecond);

// The sought name differs from the stored one in ASCII letter case only, which SQLite's NOCASE
// folds too.
const QString kSought = QStringLiteral("NéV %1 KOVáCS").arg(kTarget);

void BM_LocateCI_MemTable(benchmark::State& state)
{
    MemTable& t = table();
    platform::LocateOptions ci;
    ci.caseInsensitive = true;
    for (auto _ : state) {
        t.first();
        if (!t.locate({QStringLiteral("NEV")}, {kSought}, ci) || t.recNo() != kTarget + 1)
            state.SkipWithError("row not found");
    }
}
BENCHMARK(BM_LocateCI_MemTable)->Unit(benchmark::kMillisecond);

void BM_LocateCI_Sqlite(benchmark::State& state)
{
    QSqlQuery q(sqlite());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT rowid FROM t WHERE NEV = ? COLLATE NOCASE LIMIT 1"));
    for (auto _ : state) {
        q.bindValue(0, kSought);
        q.exec();
        if (!q.next() || q.value(0).toInt() != kTarget + 1)
            state.SkipWithError("row not found");
    }
}
BENCHMARK(BM_LocateCI_Sqlite)->Unit(benchmark::kMillisecond);

void BM_Append_MemTable(benchmark::State& state)
{
    for (auto _ : state) {
        auto t = filledTable();
        benchmark::DoNotOptimize(t->recordCount());
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Append_MemTable)->Unit(benchmark::kMillisecond);

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        qFatal("SQLite: %s", sqlite3_errmsg(db));
}

// The same rows into a new in-memory database: one transaction, one prepared INSERT, every value
// bound (texts as the UTF-16 they are kept in, the date as its day number).
void BM_Append_Sqlite(benchmark::State& state)
{
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(db, sqlite3_open(":memory:", &db));
        check(db, sqlite3_exec(db,
                               "CREATE TABLE t (ID INTEGER, KOD TEXT, NEV TEXT, CSOP INTEGER, "
                               "AR REAL, NAP TEXT, AKTIV INTEGER, MEGJ TEXT, MENNY INTEGER, "
                               "ERTEK REAL)",
                               nullptr, nullptr, nullptr));
        check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        sqlite3_stmt* insert = nullptr;
        check(db, sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                                     nullptr));
        const auto text = [insert](int at, const QString& s) {
            sqlite3_bind_text16(insert, at, s.utf16(), static_cast<int>(s.size() * 2),
                                SQLITE_STATIC);
        };
        for (const Row& r : rows()) {
            sqlite3_bind_int(insert, 1, r.id);
            text(2, r.kod);
            text(3, r.nev);
            sqlite3_bind_int(insert, 4, r.csop);
            sqlite3_bind_double(insert, 5, r.ar);
            sqlite3_bind_int64(insert, 6, r.nap.toJulianDay());
            sqlite3_bind_int(insert, 7, r.aktiv ? 1 : 0);
            text(8, r.megj);
            sqlite3_bind_int(insert, 9, r.menny);
            sqlite3_bind_double(insert, 10, r.ertek);
            check(db, sqlite3_step(insert));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
        sqlite3_close(db);
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Append_Sqlite)->Unit(benchmark::kMillisecond);

double fileBytes = 0; // size of the binary file

void saveAndLoad(benchmark::State& state, MemTable::FileFormat format)
{
    MemTable& t = table();
    MemTable copy;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = t.saveToBytes(format);
        copy.loadFromBytes(data);
        bytes = data.size();
    }
    if (copy.recordCount() != kRows)
        state.SkipWithError("rows lost");
    state.counters["bytes"] = static_cast<double>(bytes);
    if (format == MemTable::FileFormat::Binary)
        fileBytes = static_cast<double>(bytes);
}

void BM_SaveLoad_Binary(benchmark::State& state)
{
    saveAndLoad(state, MemTable::FileFormat::Binary);
}
BENCHMARK(BM_SaveLoad_Binary)->Unit(benchmark::kMillisecond);

void BM_SaveLoad_Xml(benchmark::State& state)
{
    saveAndLoad(state, MemTable::FileFormat::Xml);
}
BENCHMARK(BM_SaveLoad_Xml)->Unit(benchmark::kMillisecond);

// Keeps the CPU time of every run beside the console's output, for the ratios printed after it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // Single runs and the medians of repetitions.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if ((r.run_type != Run::RT_Iteration && !median) || r.error_occurred)
                continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty())
                name += "/" + r.run_name.args;
            const double seconds = r.GetAdjustedCPUTime() / 1000.0; // all runs are in ms
            if (median) // it follows its repetitions and stands for them
                times_[name] = {seconds};
            else
                times_[name].push_back(seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds of CPU per iteration, the median of the repetitions; 0 when it did not run.
    double seconds(const std::string& name) const
    {
        auto it = times_.find(name);
        if (it == times_.end())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

void printRatios(const RatioReporter& r)
{
    std::string all;
    const auto line = [&all](const std::string& what, double value, const char* unit,
                             const char* goal) {
        char text[160];
        std::snprintf(text, sizeof text, "%s %.3g%s", what.c_str(), value, unit);
        std::printf("%-58s (goal %s)\n", text, goal);
        all += (all.empty() ? "" : ", ") + std::string(text);
    };
    const auto ratio = [&](const std::string& what, const std::string& ours,
                           const std::string& anchor, const char* unit, const char* goal) {
        const double a = r.seconds(ours), b = r.seconds(anchor);
        if (a > 0 && b > 0)
            line(what, a / b, unit, goal);
    };
    std::printf("\nRatios of CPU time, lower is faster:\n");
    for (const char* f : {"mixed", "integer", "text"})
        ratio(std::string("filter ") + f, std::string("BM_Filter_MemTable/") + f,
              std::string("BM_Filter_Sqlite/") + f, "x SQLite", f[0] == 'm' ? "<= 0.05x" : "0.02x");
    ratio("case-insensitive locate", "BM_LocateCI_MemTable", "BM_LocateCI_Sqlite", "x SQLite",
          "<= 0.05x");
    ratio("append", "BM_Append_MemTable", "BM_Append_Sqlite", "x SQLite prepared insert",
          "<= 1.0x");
    if (const double s = r.seconds("BM_SaveLoad_Binary"); s > 0 && fileBytes > 0)
        line("binary save + load", fileBytes / 1e6 / s, " MB/s", ">= 800 MB/s");
    ratio("XML save + load", "BM_SaveLoad_Xml", "BM_SaveLoad_Binary", "x binary", "<= 6x");
    std::printf("%s\n", all.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    rows();
    table();
    sqlite();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
