// Date-times read back from a memory table: the same local date-time Qt builds for the stored
// wall-clock value, on first and repeated reads, across daylight saving changes and after the
// time zone changes.
#include "platform/memtable/MemTable.h"

#include <QDateTime>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Sets TZ for one test and puts the previous value back.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
        : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ"))
    {
        set(zone);
    }
    ~ZoneGuard()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    static void set(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

void expectSameLocal(const QDateTime& read, const QDateTime& fresh, const QString& what)
{
    SCOPED_TRACE(what.toStdString());
    EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(read.date(), fresh.date());
    EXPECT_EQ(read.time(), fresh.time());
    EXPECT_EQ(read.toMSecsSinceEpoch(), fresh.toMSecsSinceEpoch());
    EXPECT_EQ(read.offsetFromUtc(), fresh.offsetFromUtc());
    EXPECT_EQ(read.isDaylightTime(), fresh.isDaylightTime());
    EXPECT_EQ(read.toString(Qt::ISODateWithMs), fresh.toString(Qt::ISODateWithMs));
}

TEST(MemTableLocalTime, RepeatedReadsMatchQtAcrossDaylightSavingChanges)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the zone is chosen through the TZ variable, which Windows' own time zone "
                    "functions (and Qt on Windows) do not read";
#endif
    ZoneGuard zone("Europe/Budapest");
    // Winter, summer, the last second before the spring gap and the hour after it, the autumn
    // hour that occurs twice, the hour after it, and the family's day zero.
    const QDateTime values[] = {
        {QDate(2021, 1, 15), QTime(12, 0)},     {QDate(2021, 7, 1), QTime(12, 0)},
        {QDate(2021, 3, 28), QTime(1, 59, 59)}, {QDate(2021, 3, 28), QTime(3, 0)},
        {QDate(2021, 10, 31), QTime(2, 30)},    {QDate(2021, 10, 31), QTime(3, 30)},
        {QDate(1899, 12, 30), QTime(0, 0)},     {QDate(2021, 10, 31), QTime(1, 30, 0, 5)}};
    MemTable t;
    t.addFieldDef("DT", FieldType::DateTime);
    t.createDataSet();
    for (const QDateTime& v : values) {
        t.append();
        t.field(0).setValue(v);
        t.post();
    }
    ASSERT_NE(QDateTime(QDate(2021, 1, 15), QTime(12, 0)).offsetFromUtc(),
              QDateTime(QDate(2021, 7, 1), QTime(12, 0)).offsetFromUtc());
    for (int pass = 0; pass < 3; ++pass) {
        int i = 0;
        for (t.first(); !t.eof(); t.next(), ++i) {
            const QDateTime fresh(values[i].date(), values[i].time());
            expectSameLocal(t.field(0).asDateTime(), fresh,
                            QStringLiteral("pass %1 row %2").arg(pass).arg(i));
            expectSameLocal(t.field(0).value().toDateTime(), fresh,
                            QStringLiteral("value, pass %1 row %2").arg(pass).arg(i));
        }
    }

    // The same stored values read after the zone changed carry the new zone's offsets.
    ZoneGuard::set("UTC");
    int i = 0;
    for (t.first(); !t.eof(); t.next(), ++i) {
        const QDateTime fresh(values[i].date(), values[i].time());
        EXPECT_EQ(fresh.offsetFromUtc(), 0);
        expectSameLocal(t.field(0).asDateTime(), fresh, QStringLiteral("UTC row %1").arg(i));
    }
    ZoneGuard::set("America/New_York");
    t.first();
    t.next(); // 2021-07-01 12:00
    EXPECT_EQ(t.field(0).asDateTime().offsetFromUtc(), -4 * 3600);
}

// More distinct date-times than are kept between reads, read in turns that interleave old and
// new values: each read gives its own row's value, never one kept for another stored form,
// whether it is read before or after the kept values were dropped.
TEST(MemTableLocalTime, ManyDistinctValuesEachReadAsItsOwn)
{
    ZoneGuard zone("Europe/Budapest");
    constexpr int kRows = 30000;
    const auto valueOf = [](int i) {
        // spread over years and hours of the day (none in the hours that daylight saving skips
        // or repeats), so that the stored forms share no simple pattern
        return QDateTime(QDate(2000, 1, 1).addDays(i % 4001),
                         QTime(3 + i % 20, (i * 7) % 60, i % 59));
    };
    MemTable t;
    t.addFieldDef("DT", FieldType::DateTime);
    t.createDataSet();
    for (int i = 0; i < kRows; ++i) {
        t.append();
        t.field(0).setValue(valueOf(i));
        t.post();
    }
    for (int pass = 0; pass < 2; ++pass) {
        int wrong = 0, first = -1;
        // forwards, then a stride that returns to rows read long before
        for (int k = 0; k < kRows; ++k) {
            const int row = pass == 0 ? k : static_cast<int>((k * 7919LL) % kRows);
            const QDateTime read = t.rowValue(row, 0).toDateTime();
            const QDateTime fresh = valueOf(row);
            if (read.date() != fresh.date() || read.time() != fresh.time() ||
                read.toMSecsSinceEpoch() != fresh.toMSecsSinceEpoch()) {
                ++wrong;
                if (first < 0)
                    first = row;
            }
        }
        EXPECT_EQ(wrong, 0) << "pass " << pass << ", first wrong row " << first;
    }
}

} // namespace
