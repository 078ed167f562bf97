// Filter expressions over a table with a field of every type: the whole-table evaluation and the
// row-by-row test agree on every row; a refused filter leaves the table's filter and rows as
// they were; an accepted one shows exactly the matching rows.
#include "FuzzSupport.h"

#include "platform/Error.h"
#include "platform/memtable/BinaryTableFormat.h"
#include "platform/memtable/FilterExpression.h"
#include "platform/memtable/MemTable.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <limits>
#include <memory>

using namespace platform;

namespace {

// Builds five rows over fifteen fields, one field of each type plus a name holding a blank and
// accented letters, with values at the edges of each type: NaN, both infinities, negative zero,
// the smallest and largest integers, the first and last dates, nulls, and strings that read like
// numbers or like NULL.
TableData makeData()
{
    const std::vector<FieldDef> defs = {
        {"S", FieldType::String, 10, false},     {"W", FieldType::WideString, 10, false},
        {"M", FieldType::Memo, 0, false},        {"I", FieldType::Integer, 0, false},
        {"SI", FieldType::SmallInt, 0, false},   {"L", FieldType::LargeInt, 0, false},
        {"F", FieldType::Float, 0, false},       {"C", FieldType::Currency, 0, false},
        {"B", FieldType::Boolean, 0, false},     {"D", FieldType::Date, 0, false},
        {"T", FieldType::Time, 0, false},        {"DT", FieldType::DateTime, 0, false},
        {"TS", FieldType::TimeStamp, 0, false},  {"BY", FieldType::Bytes, 0, false},
        {"Név mező", FieldType::String, 20, false}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QVariantList rows[] = {
        {"abc", QStringLiteral("árvíz"), "hosszú szöveg", 1, 2, qint64(3), 1.5, 2.25, true,
         QDate(2024, 1, 31), QTime(12, 30), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)),
         QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QByteArray("\x00\x01", 2), "x y"},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), nan, QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {"", "", "", -2147483647 - 1, -32768, std::numeric_limits<qint64>::min(), -0.0, -922337.0,
         false, QDate(1, 1, 1), QTime(0, 0), QDateTime(QDate(1, 1, 1), QTime(0, 0)),
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), QByteArray(), "ÁRVÍZ"},
        {"ABC", "Árvíz", "'", 2147483647, 32767, std::numeric_limits<qint64>::max(), inf, 1e15,
         true, QDate(9999, 12, 31), QTime(23, 59, 59, 999), QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
         QDateTime(QDate(2024, 3, 31), QTime(3, 0)), QByteArray("\xff"), "1"},
        {"1e19", "-0", "NULL", 0, 0, 0, -inf, 0.0, QVariant(), QDate(2024, 1, 1), QVariant(),
         QVariant(), QVariant(), QByteArray("abc"), QVariant()},
    };
    TableData d;
    d.reset(defs);
    for (const QVariantList& row : rows) {
        // Inserting at rowCount appends, and each value is converted to its field's type first;
        // every row list must hold one value per definition, because row[c] is read by field
        // index.
        const int r = d.rowCount;
        d.insertRow(r);
        for (int c = 0; c < static_cast<int>(defs.size()); ++c)
            d.setValue(c, r, toFieldValue(defs[static_cast<size_t>(c)].type, row[c]));
    }
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once per process and shared by every input; the binary file gives each memory table
    // below the same rows as the table the expression is checked on.
    static const TableData table = makeData();
    static const QByteArray file = BinaryTableFormat::write(table);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                           static_cast<qsizetype>(size));

    for (const bool caseInsensitive : {false, true}) {
        std::unique_ptr<FilterExpression> e;
        try {
            // A refused text throws Error and leaves e empty, so the row checks below are skipped
            // for it.
            e = FilterExpression::compile(text, table.defs, caseInsensitive);
        } catch (const Error&) {
        }
        // Without an expression every row counts: a blank text that setFilter accepts must then
        // show all five rows.
        int matching = table.rowCount;
        if (e) {
            std::vector<uint8_t> all;
            e->evaluateAll(table, all);
            FUZZ_CHECK(all.size() == static_cast<size_t>(table.rowCount));
            matching = 0;
            for (int r = 0; r < table.rowCount; ++r) {
                FUZZ_CHECK(e->matches(table, r) == (all[static_cast<size_t>(r)] != 0));
                matching += all[static_cast<size_t>(r)];
            }
        }

        // The same text on a memory table that already filters with another condition.
        MemTable t;
        t.loadFromBytes(file);
        t.setFilterCaseInsensitive(caseInsensitive);
        // The table already shows only rows with an I; row 2 has none, so it starts with four rows
        // shown, which a refused text must keep.
        t.setFilter(QStringLiteral("I IS NOT NULL"));
        t.setFiltered(true);
        const int before = t.recordCount();
        try {
            t.setFilter(text);
        } catch (const Error&) {
            // setFilter may refuse a text only if compile refused it as well, or if the text is
            // blank.
            FUZZ_CHECK(!e || text.trimmed().isEmpty());
            FUZZ_CHECK(t.filter() == QStringLiteral("I IS NOT NULL"));
            FUZZ_CHECK(t.recordCount() == before);
            continue;
        }
        FUZZ_CHECK(e || text.trimmed().isEmpty());
        // An accepted text replaces the earlier condition instead of adding to it, so the shown
        // rows are those the expression alone matched.
        FUZZ_CHECK(t.recordCount() == matching);
    }
    return 0;
}
