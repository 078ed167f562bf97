#include "platform/memtable/TableData.h"

#include "platform/Error.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace platform {

namespace {
constexpr qint64 kMsPerDay = 86400000;

template <typename T> void insertAt(std::vector<T>& v, int at, const T& value)
{
    v.insert(v.begin() + at, value);
}

template <typename T> void eraseAt(std::vector<T>& v, int at)
{
    v.erase(v.begin() + at);
}

// A local date-time from its stored form. Building one asks the C library for the time zone's
// offset, which costs far more than the rest of a read; the dates of a table repeat, so each
// thread keeps the date-times it built, by their stored form, in a table of its own (open
// addressing: two stored forms never push each other out, as they would in a table of one slot
// per hash). A full table is emptied and filled again. A change of the TZ variable empties it
// too, so values read afterwards get the new zone's offsets, as Qt gives them.
QDateTime localDateTime(qint64 v)
{
    constexpr size_t kSlots = 16384;         // a power of two
    constexpr size_t kMostKept = kSlots / 2; // half full at most, so that probes stay short
    struct Cache {
        std::string zone;
        size_t kept = 0;
        qint64 keys[kSlots];
        bool used[kSlots] = {};
        QDateTime values[kSlots];
    };
    thread_local std::unique_ptr<Cache> cache;
    if (!cache)
        cache = std::make_unique<Cache>();
    const char* tz = std::getenv("TZ");
    const char* zone = tz ? tz : "\x01"; // unset differs from every set value
    if (cache->zone != zone || cache->kept == kMostKept) {
        cache->zone = zone;
        cache->kept = 0;
        std::memset(cache->used, 0, sizeof cache->used);
    }
    size_t slot = (static_cast<quint64>(v) * 0x9E3779B97F4A7C15ull) >> 50; // 14 bits
    for (; cache->used[slot]; slot = (slot + 1) & (kSlots - 1))
        if (cache->keys[slot] == v)
            return cache->values[slot];
    qint64 day = v / kMsPerDay;
    qint64 ms = v % kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    QDateTime dt(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
    cache->keys[slot] = v;
    cache->used[slot] = true;
    cache->values[slot] = dt;
    ++cache->kept;
    return dt;
}

// Whether a stored Int-kind value is one the field's type can hold.
bool validInt(FieldType type, qint64 v)
{
    switch (type) {
    case FieldType::Integer:
        return v >= INT32_MIN && v <= INT32_MAX;
    case FieldType::SmallInt:
        return v >= -32768 && v <= 32767;
    case FieldType::Boolean:
        return v == 0 || v == 1;
    case FieldType::Date: {
        // The day numbers of the supported dates, without a QDate per value.
        static const qint64 first = QDate(1, 1, 1).toJulianDay();
        static const qint64 last = QDate(9999, 12, 31).toJulianDay();
        return v >= first && v <= last;
    }
    case FieldType::Time:
        return v >= 0 && v < kMsPerDay;
    case FieldType::DateTime:
    case FieldType::TimeStamp: {
        const QDateTime dt = Column::decode(type, v).toDateTime();
        return dt.isValid() && isSupportedDate(dt.date());
    }
    default:
        return true;
    }
}

bool validFloat(FieldType type, double v)
{
    // Currency keeps four decimals, as a value set through its field does.
    return type != FieldType::Currency || std::isnan(v) || std::round(v * 10000.0) / 10000.0 == v;
}
} // namespace

ColumnKind columnKind(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::Unknown:
        return ColumnKind::Text;
    case FieldType::Float:
    case FieldType::Currency:
        return ColumnKind::Float;
    case FieldType::Bytes:
        return ColumnKind::Bytes;
    default:
        return ColumnKind::Int;
    }
}

namespace {
// Units no row uses are dropped once there are more of them than this and than used ones.
constexpr qsizetype kKeptUnused = 4096;

quint32 textSize(QStringView text)
{
    if (static_cast<quint64>(text.size()) > std::numeric_limits<quint32>::max())
        throw Error(QStringLiteral("A szöveg túl hosszú a memóriatáblához (%1 karakter).")
                        .arg(text.size()));
    return static_cast<quint32>(text.size());
}
} // namespace

size_t TextColumn::find(size_t from, size_t to, QStringView key, Qt::CaseSensitivity cs) const
{
    if (static_cast<quint64>(key.size()) > std::numeric_limits<quint32>::max())
        return to;
    const auto n = static_cast<quint32>(key.size());
    const quint32* sizes = sizes_.data();
    const qsizetype words = key.size() / 4;
    if (cs == Qt::CaseSensitive) {
        const quint64 head = headOf(key);
        const quint64* heads = this->heads();
        for (size_t r = from; r < to; ++r) {
            if (sizes[r] == n && heads[r] == head &&
                (n <= 4 || sameText({units_.data() + starts_[r], key.size()}, key, cs)))
                return r;
        }
        return to;
    }
    if (words > 64) {
        for (size_t r = from; r < to; ++r) {
            if (sizes[r] == n && sameText({units_.data() + starts_[r], key.size()}, key, cs))
                return r;
        }
        return to;
    }
    // Without letter case: the key's words folded once, each row's as it is read.
    quint64 folded[64];
    for (qsizetype w = 0; w < words; ++w)
        folded[w] = foldAsciiLanes(unitWord(key.utf16() + w * 4));
    for (size_t r = from; r < to; ++r) {
        if (sizes[r] != n)
            continue;
        const char16_t* p = units_.data() + starts_[r];
        qsizetype w = 0;
        while (w < words && foldAsciiLanes(unitWord(p + w * 4)) == folded[w])
            ++w;
        if (sameTextFrom({p, key.size()}, key, w * 4))
            return r;
    }
    return to;
}

void TextColumn::set(size_t row, QStringView text)
{
    const quint32 n = textSize(text);
    quint32& size = sizes_[row];
    qsizetype& start = starts_[row];
    if (n <= size) { // over the old text; the source may be that text itself
        if (headsKept_)
            heads_[row] = headOf(text);
        if (n > 0)
            std::memmove(units_.data() + start, text.utf16(), size_t{n} * 2);
        unused_ += size - n;
        size = n;
    } else {
        const char16_t* from = text.utf16();
        if (from >= units_.data() && from < units_.data() + units_.size()) {
            set(row, text.toString()); // growing the block would move the source
            return;
        }
        unused_ += size;
        start = static_cast<qsizetype>(units_.size());
        size = n;
        if (headsKept_)
            heads_[row] = headOf(text);
        units_.insert(units_.end(), from, from + n);
    }
    if (unused_ > kKeptUnused && unused_ > usedUnits())
        compact();
}

void TextColumn::append(QStringView text)
{
    const quint32 n = textSize(text);
    const char16_t* from = text.utf16();
    if (n > 0 && from >= units_.data() && from < units_.data() + units_.size()) {
        append(text.toString()); // growing the block would move the source
        return;
    }
    starts_.push_back(static_cast<qsizetype>(units_.size()));
    sizes_.push_back(n);
    if (headsKept_)
        heads_.push_back(headOf(text));
    if (n > 0)
        units_.insert(units_.end(), from, from + n);
}

void TextColumn::insertEmpty(size_t at)
{
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(at), 0);
    sizes_.insert(sizes_.begin() + static_cast<std::ptrdiff_t>(at), 0);
    if (headsKept_)
        heads_.insert(heads_.begin() + static_cast<std::ptrdiff_t>(at), 0);
}

void TextColumn::erase(size_t at)
{
    unused_ += sizes_[at];
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(at));
    sizes_.erase(sizes_.begin() + static_cast<std::ptrdiff_t>(at));
    if (headsKept_)
        heads_.erase(heads_.begin() + static_cast<std::ptrdiff_t>(at));
    if (unused_ > kKeptUnused && unused_ > usedUnits())
        compact();
}

void TextColumn::resize(size_t rows)
{
    for (size_t r = rows; r < sizes_.size(); ++r)
        unused_ += sizes_[r];
    starts_.resize(rows, 0);
    sizes_.resize(rows, 0);
    if (headsKept_)
        heads_.resize(rows, 0);
}

void TextColumn::reserve(size_t rows)
{
    starts_.reserve(rows);
    sizes_.reserve(rows);
    if (headsKept_)
        heads_.reserve(rows);
}

void TextColumn::clear()
{
    units_.clear();
    starts_.clear();
    sizes_.clear();
    heads_.clear();
    headsKept_ = false;
    unused_ = 0;
}

bool TextColumn::packed() const
{
    if (unused_ != 0)
        return false;
    qsizetype at = 0;
    for (size_t r = 0; r < sizes_.size(); ++r) {
        if (sizes_[r] != 0 && starts_[r] != at)
            return false;
        at += sizes_[r];
    }
    return at == static_cast<qsizetype>(units_.size());
}

char16_t* TextColumn::assignLengths(std::vector<quint32> lengths)
{
    sizes_ = std::move(lengths);
    starts_.resize(sizes_.size());
    heads_.clear();
    headsKept_ = false;
    qsizetype at = 0;
    for (size_t r = 0; r < sizes_.size(); ++r) {
        starts_[r] = at;
        at += sizes_[r];
    }
    units_.resize(static_cast<size_t>(at));
    unused_ = 0;
    return units_.data();
}

void TextColumn::keepHeads() const
{
    heads_.resize(sizes_.size());
    for (size_t r = 0; r < sizes_.size(); ++r)
        heads_[r] = headOf(view(r));
    headsKept_ = true;
}

void TextColumn::compact()
{
    decltype(units_) kept;
    kept.reserve(static_cast<size_t>(usedUnits()));
    for (size_t r = 0; r < sizes_.size(); ++r) {
        const qsizetype start = static_cast<qsizetype>(kept.size());
        kept.insert(kept.end(), units_.begin() + starts_[r],
                    units_.begin() + starts_[r] + sizes_[r]);
        starts_[r] = start;
    }
    units_ = std::move(kept);
    unused_ = 0;
}

Column::Column(FieldType t) : type(t), kind(columnKind(t)) {}

void Column::reserve(int rows)
{
    const auto n = static_cast<size_t>(rows);
    nulls.reserve(n);
    switch (kind) {
    case ColumnKind::Text:
        text.reserve(n);
        break;
    case ColumnKind::Int:
        ints.reserve(n);
        break;
    case ColumnKind::Float:
        floats.reserve(n);
        break;
    case ColumnKind::Bytes:
        bytes.reserve(n);
        break;
    }
}

void Column::resize(int rows)
{
    const auto n = static_cast<size_t>(rows);
    nulls.resize(n, 1);
    switch (kind) {
    case ColumnKind::Text:
        text.resize(n);
        break;
    case ColumnKind::Int:
        ints.resize(n, 0);
        break;
    case ColumnKind::Float:
        floats.resize(n, 0.0);
        break;
    case ColumnKind::Bytes:
        bytes.resize(n);
        break;
    }
}

void Column::insertNull(int at)
{
    insertAt<uint8_t>(nulls, at, 1);
    switch (kind) {
    case ColumnKind::Text:
        text.insertEmpty(static_cast<size_t>(at));
        break;
    case ColumnKind::Int:
        insertAt<qint64>(ints, at, 0);
        break;
    case ColumnKind::Float:
        insertAt(floats, at, 0.0);
        break;
    case ColumnKind::Bytes:
        insertAt(bytes, at, QByteArray());
        break;
    }
}

void Column::erase(int at)
{
    eraseAt(nulls, at);
    switch (kind) {
    case ColumnKind::Text:
        text.erase(static_cast<size_t>(at));
        break;
    case ColumnKind::Int:
        eraseAt(ints, at);
        break;
    case ColumnKind::Float:
        eraseAt(floats, at);
        break;
    case ColumnKind::Bytes:
        eraseAt(bytes, at);
        break;
    }
}

void Column::clear()
{
    nulls.clear();
    text.clear();
    ints.clear();
    floats.clear();
    bytes.clear();
}

qint64 Column::encode(FieldType type, const QVariant& v)
{
    switch (type) {
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::Date:
        return v.toDate().toJulianDay();
    case FieldType::Time:
        return v.toTime().msecsSinceStartOfDay();
    case FieldType::DateTime:
    case FieldType::TimeStamp: {
        const QDateTime dt = v.toDateTime();
        return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
    }
    default:
        return v.toLongLong();
    }
}

QVariant Column::decode(FieldType type, qint64 v)
{
    switch (type) {
    case FieldType::Boolean:
        return v != 0;
    case FieldType::Date:
        return QDate::fromJulianDay(v);
    case FieldType::Time:
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(v));
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return localDateTime(v);
    default:
        return QVariant::fromValue<qint64>(v);
    }
}

QVariant Column::get(int row) const
{
    const auto r = static_cast<size_t>(row);
    if (nulls[r])
        return {};
    switch (kind) {
    case ColumnKind::Text:
        return text.string(r);
    case ColumnKind::Int:
        return decode(type, ints[r]);
    case ColumnKind::Float:
        return floats[r];
    case ColumnKind::Bytes:
        return bytes[r];
    }
    return {};
}

void Column::set(int row, const QVariant& v)
{
    const auto r = static_cast<size_t>(row);
    const bool null = !v.isValid() || v.isNull();
    nulls[r] = null ? 1 : 0;
    switch (kind) {
    case ColumnKind::Text:
        text.set(r, null ? QString() : v.toString());
        break;
    case ColumnKind::Int:
        ints[r] = null ? 0 : encode(type, v);
        break;
    case ColumnKind::Float:
        floats[r] = null ? 0.0 : storedFloat(v.toDouble());
        break;
    case ColumnKind::Bytes:
        bytes[r] = null ? QByteArray() : v.toByteArray();
        break;
    }
}

void TableData::reset(const std::vector<FieldDef>& fieldDefs)
{
    defs = fieldDefs;
    columns.clear();
    columns.reserve(defs.size());
    for (const FieldDef& d : defs)
        columns.emplace_back(d.type);
    rowCount = 0;
}

void TableData::clearRows()
{
    for (Column& c : columns)
        c.clear();
    rowCount = 0;
}

void TableData::insertRow(int at)
{
    for (Column& c : columns)
        c.insertNull(at);
    ++rowCount;
}

void TableData::eraseRow(int at)
{
    for (Column& c : columns)
        c.erase(at);
    --rowCount;
}

} // namespace platform

namespace platform {

namespace {

// A NULL cell holds the empty value of its column, as setting NULL leaves it.
bool emptyCell(const Column& c, size_t r)
{
    switch (c.kind) {
    case ColumnKind::Text:
        return c.text.length(r) == 0;
    case ColumnKind::Int:
        return c.ints[r] == 0;
    case ColumnKind::Float:
        return c.floats[r] == 0.0 && !std::signbit(c.floats[r]);
    case ColumnKind::Bytes:
        return c.bytes[r].isEmpty();
    }
    return true;
}

// The number std::round(v) gives in a test of equality (the sign of a zero aside), without a
// call per value: for |v| < 2^52 the whole part and the fraction are exact in doubles; a larger
// value, an infinity or a NaN is its own rounding.
inline double roundedForEquality(double v)
{
    if (!(std::fabs(v) < 4503599627370496.0))
        return v;
    const double whole = static_cast<double>(static_cast<qint64>(v)); // toward zero
    const double fraction = v - whole;
    return fraction >= 0.5 ? whole + 1.0 : fraction <= -0.5 ? whole - 1.0 : whole;
}

// The first of `rows` rows for which ok(row) is false; `rows` when there is none. The rows are
// taken in blocks: a block for which quick(begin, end) holds has no such row; only the others
// are looked at row by row.
template <typename Quick, typename Ok> size_t firstFailing(size_t rows, Quick quick, Ok ok)
{
    constexpr size_t kBlock = 512;
    for (size_t b = 0; b < rows; b += kBlock) {
        const size_t e = std::min(rows, b + kBlock);
        if (quick(b, e))
            continue;
        for (size_t r = b; r < e; ++r) {
            if (!ok(r))
                return r;
        }
    }
    return rows;
}

// Whether no row from b to e is NULL (nor holds a flag other than 0).
bool noNulls(const uint8_t* nulls, size_t b, size_t e)
{
    uint8_t any = 0;
    for (size_t r = b; r < e; ++r)
        any |= nulls[r];
    return any == 0;
}

// The first of `rows` rows of a column that checkLoaded has to look at cell by cell: every row
// before it holds a value (or a NULL) that could have been set through its field. Quick tests
// column by column; kinds and types without one give the first row.
size_t firstRowToCheck(const Column& c, const FieldDef& d, size_t rows)
{
    const uint8_t* nulls = c.nulls.data();
    const bool nullOk = !d.required;
    switch (c.kind) {
    case ColumnKind::Int: {
        qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
        switch (c.type) {
        case FieldType::Integer:
            lo = INT32_MIN, hi = INT32_MAX;
            break;
        case FieldType::SmallInt:
            lo = -32768, hi = 32767;
            break;
        case FieldType::Boolean:
            lo = 0, hi = 1;
            break;
        case FieldType::Date:
            lo = QDate(1, 1, 1).toJulianDay(), hi = QDate(9999, 12, 31).toJulianDay();
            break;
        case FieldType::Time:
            lo = 0, hi = kMsPerDay - 1;
            break;
        case FieldType::LargeInt:
            break;
        default:
            return 0; // date-times need a QDateTime each
        }
        const qint64* v = c.ints.data();
        // v in [lo, hi] as one unsigned comparison: v - lo <= hi - lo, wrapping.
        const auto offset = [lo](qint64 x) {
            return static_cast<quint64>(x) - static_cast<quint64>(lo);
        };
        const quint64 span = offset(hi);
        const auto quick = [=](size_t b, size_t e) {
            if (!noNulls(nulls, b, e))
                return false;
            if ((span & (span + 1)) == 0) { // 2^k - 1: all within it when their bits together are
                quint64 bits = 0;
                for (size_t r = b; r < e; ++r)
                    bits |= offset(v[r]);
                return bits <= span;
            }
            quint64 most[4] = {}; // side by side, not one chain of comparisons
            size_t r = b;
            for (; r + 4 <= e; r += 4) {
                for (size_t k = 0; k < 4; ++k)
                    most[k] = std::max(most[k], offset(v[r + k]));
            }
            for (; r < e; ++r)
                most[0] = std::max(most[0], offset(v[r]));
            return std::max(std::max(most[0], most[1]), std::max(most[2], most[3])) <= span;
        };
        return firstFailing(rows, quick, [=](size_t r) {
            return (nulls[r] == 0 && offset(v[r]) <= span) ||
                   (nulls[r] == 1 && v[r] == 0 && nullOk);
        });
    }
    case ColumnKind::Float: {
        const double* v = c.floats.data();
        const auto empty = [=](size_t r) {
            return nulls[r] == 1 && v[r] == 0.0 && !std::signbit(v[r]) && nullOk;
        };
        if (c.type != FieldType::Currency) {
            return firstFailing(
                rows, [=](size_t b, size_t e) { return noNulls(nulls, b, e); },
                [=](size_t r) { return nulls[r] == 0 || empty(r); });
        }
        // As validFloat tells for Currency.
        const auto four = [=](size_t r) {
            return std::isnan(v[r]) || roundedForEquality(v[r] * 10000.0) / 10000.0 == v[r];
        };
        const auto quick = [=](size_t b, size_t e) {
            unsigned all = 1;
            for (size_t r = b; r < e; ++r)
                all &= static_cast<unsigned>(four(r));
            return all != 0 && noNulls(nulls, b, e);
        };
        return firstFailing(rows, quick,
                            [=](size_t r) { return (nulls[r] == 0 && four(r)) || empty(r); });
    }
    case ColumnKind::Text: {
        const quint32* length = c.text.lengths();
        const quint32 most = hasSize(d.type) && d.size > 0 ? static_cast<quint32>(d.size)
                                                           : std::numeric_limits<quint32>::max();
        const auto quick = [=](size_t b, size_t e) {
            quint32 longest = 0;
            for (size_t r = b; r < e; ++r)
                longest = std::max(longest, length[r]);
            return longest <= most && noNulls(nulls, b, e);
        };
        return firstFailing(rows, quick, [=](size_t r) {
            return (nulls[r] == 0 && length[r] <= most) ||
                   (nulls[r] == 1 && length[r] == 0 && nullOk);
        });
    }
    case ColumnKind::Bytes:
        break;
    }
    return 0; // kinds and types without a quick test: every row cell by cell
}

} // namespace

void TableData::checkLoaded() const
{
    if (defs.empty() && rowCount > 0)
        throw Error(QStringLiteral("A fájlban mezők nélküli sorok vannak."));
    for (size_t i = 0; i < defs.size(); ++i) {
        const FieldDef& d = defs[i];
        if (d.name.trimmed().isEmpty() || d.name != d.name.trimmed())
            throw Error(QStringLiteral("A fájlban hibás mezőnév áll: \"%1\".").arg(d.name));
        for (size_t j = 0; j < i; ++j) {
            if (defs[j].name.compare(d.name, Qt::CaseInsensitive) == 0)
                throw Error(QStringLiteral("A(z) %1 mező kétszer szerepel a fájlban.").arg(d.name));
        }
        if (d.type == FieldType::Unknown || d.size < 0)
            throw Error(QStringLiteral("A fájl mezőleírása sérült."));
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const FieldDef& d = defs[i];
        const bool sized = hasSize(d.type) && d.size > 0;
        const size_t first = firstRowToCheck(c, d, static_cast<size_t>(rowCount));
        for (auto r = static_cast<int>(first); r < rowCount; ++r) {
            const auto ri = static_cast<size_t>(r);
            bool ok = true;
            if (c.nulls[ri] > 1 || (c.isNull(r) && !emptyCell(c, ri)))
                throw Error(QStringLiteral("A fájl sérült: a(z) %1 mező %2. sora üresnek jelölt, "
                                           "mégis adatot hordoz.")
                                .arg(d.name)
                                .arg(r + 1));
            if (c.isNull(r))
                ok = !d.required;
            else if (c.kind == ColumnKind::Int)
                ok = validInt(c.type, c.ints[ri]);
            else if (c.kind == ColumnKind::Float)
                ok = validFloat(c.type, c.floats[ri]);
            else if (c.kind == ColumnKind::Text)
                ok = !sized || c.text.length(ri) <= d.size;
            if (!ok)
                throw Error(QStringLiteral("A fájl %1. sorában a(z) %2 mező értéke nem lehet a "
                                           "táblában (%3).")
                                .arg(r + 1)
                                .arg(d.name, c.isNull(r)
                                                 ? QStringLiteral("kötelező, mégis üres")
                                                 : QStringLiteral("érvénytelen vagy a típus "
                                                                  "tartományán kívüli érték")));
        }
    }
}

} // namespace platform
