// Memory table against SQLite in memory on 200,000 rows of 10 fields.
//   append: all rows appended to a new table
//   filter: the memory table's filter switched on and its rows counted, against SELECT count(*),
//           for a mixed condition, one on an integer field and one on a text field
//   locate: case-insensitive locate of a row near the end, against WHERE ... COLLATE NOCASE LIMIT 1
//   files: save and load of the whole table, binary format against the XML data packet
#include "platform/memtable/MemTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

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
    for (int i = 0; i < kRows; ++i) {
        const Row r = rowOf(i);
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
        for (int i = 0; i < kRows; ++i) {
            const Row r = rowOf(i);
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    table();
    sqlite();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
