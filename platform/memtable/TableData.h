#pragma once

#include "platform/memtable/Field.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// How a column keeps its values.
//  Text:  UTF-16 units in a TextColumn (String, WideString, Memo)
//  Int:   qint64 (integers; Boolean 0/1; Date as Julian day; Time as milliseconds since
//         midnight; DateTime and TimeStamp as Julian day * 86400000 + milliseconds of the day)
//  Float: double (Float, Currency)
//  Bytes: QByteArray
enum class ColumnKind { Text, Int, Float, Bytes };

ColumnKind columnKind(FieldType type);

// The value a float cell stores: every NaN as the one quiet NaN (sign and payload dropped), so
// that it reads back the same from every file format.
inline double storedFloat(double v)
{
    return std::isnan(v) ? std::numeric_limits<double>::quiet_NaN() : v;
}

// The four UTF-16 units in the 16-bit lanes of a word with A..Z made a..z in every lane at
// once; every other unit stays as it is.
inline quint64 foldAsciiLanes(quint64 lanes)
{
    constexpr quint64 kOnes = 0x0001000100010001ull;
    constexpr quint64 kTop = 0x8000 * kOnes;
    const quint64 low = (lanes & ~kTop) | kTop;    // no lane borrows from the next one below
    const quint64 fromA = low - 'A' * kOnes;       // top bit kept where the unit is 'A' or more
    const quint64 pastZ = low - ('Z' + 1) * kOnes; // top bit kept where it is beyond 'Z'
    const quint64 upper = fromA & ~pastZ & ~lanes & kTop;
    return lanes | (upper >> 10); // 0x20 in the lanes of A..Z
}

// sameText's comparison without letter case from unit i on, the units before i being equal
// but for ASCII letter case.
inline bool sameTextFrom(QStringView a, QStringView b, qsizetype i)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; };
    const char16_t* p = a.utf16();
    const char16_t* q = b.utf16();
    for (const qsizetype n = a.size(); i < n; ++i) {
        const char16_t x = p[i], y = q[i];
        if (x == y)
            continue;
        // Up to here both texts had the same code points, so these two units begin one.
        if (x >= 128 || y >= 128)
            return a.compare(b, Qt::CaseInsensitive) == 0; // beyond ASCII by the full rule
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

inline quint64 unitWord(const char16_t* p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

// Whether two texts of the same length are equal as QStringView::compare(b, cs) == 0 tells. The
// texts a search meets mostly differ in a plain ASCII character, which is settled here four units
// at a time without the full comparison.
inline bool sameText(QStringView a, QStringView b, Qt::CaseSensitivity cs)
{
    const qsizetype n = a.size();
    Q_ASSERT(b.size() == n);
    const char16_t* p = a.utf16();
    const char16_t* q = b.utf16();
    if (cs == Qt::CaseSensitive) {
        if (n < 4)
            return n == 0 || std::memcmp(p, q, static_cast<size_t>(n) * sizeof(char16_t)) == 0;
        // The first and the last four units first: codes and names mostly differ there.
        return unitWord(p) == unitWord(q) && unitWord(p + n - 4) == unitWord(q + n - 4) &&
               (n <= 8 || std::memcmp(p + 4, q + 4, static_cast<size_t>(n - 8) * 2) == 0);
    }
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const quint64 x = unitWord(p + i), y = unitWord(q + i);
        if (x != y && foldAsciiLanes(x) != foldAsciiLanes(y))
            break; // these four differ beyond ASCII letter case
    }
    return sameTextFrom(a, b, i);
}

// The texts of a column: their UTF-16 units one after another in one block, each row's text
// found by where it starts and how long it is. A search reads them in the order they lie in
// memory, a file is saved from and loaded into the block in large copies, and no row has a heap
// block of its own; a QString is made only when a value is read. A changed text is written over
// the old one when it fits and after the last one otherwise; the units no row uses any more are
// dropped once they outnumber the used ones. Once a search with letter case has run, the first
// four units of each text are also kept in an array of their own, where such searches settle
// most rows without reading the texts.
class TextColumn {
public:
    size_t rows() const { return sizes_.size(); }
    qsizetype length(size_t row) const { return sizes_[row]; }
    QStringView view(size_t row) const
    {
        return {units_.data() + starts_[row], static_cast<qsizetype>(sizes_[row])};
    }
    // An empty text reads as an empty QString that is not null.
    QString string(size_t row) const
    {
        const qsizetype n = sizes_[row];
        return n == 0 ? QStringLiteral("")
                      : QString(reinterpret_cast<const QChar*>(units_.data() + starts_[row]), n);
    }
    // Whether the text of a row equals a key, as sameText tells.
    bool equals(size_t row, QStringView key, Qt::CaseSensitivity cs) const
    {
        if (sizes_[row] != static_cast<quint64>(key.size()))
            return false;
        if (cs == Qt::CaseSensitive && heads()[row] != headOf(key))
            return false;
        return sameText(view(row), key, cs);
    }
    // The first row from `from` on and before `to` whose text equals the key; `to` when none.
    size_t find(size_t from, size_t to, QStringView key, Qt::CaseSensitivity cs) const;

    // Raises an Error for a text longer than a column keeps (4G units).
    void set(size_t row, QStringView text);
    void append(QStringView text);
    void insertEmpty(size_t at);
    void erase(size_t at);
    void resize(size_t rows); // new rows hold the empty text
    void reserve(size_t rows);
    void clear();

    // The number of units all rows' texts take together.
    qsizetype usedUnits() const { return static_cast<qsizetype>(units_.size()) - unused_; }
    // Whether the texts lie in row order one after another from the block's start, so that
    // units() holds them all and nothing else.
    bool packed() const;
    const char16_t* units() const { return units_.data(); }
    // The length of each row's text, in row order.
    const quint32* lengths() const { return sizes_.data(); }
    // Replaces every row: the lengths of the rows' texts; `fill` writes all their units, one
    // text after the other, into the room it is given.
    template <typename Fill> void assign(std::vector<quint32> lengths, Fill fill)
    {
        fill(assignLengths(std::move(lengths)));
    }
    // Appends a row whose text `write` puts straight into the block: it is given room for `most`
    // units (at most 4G) and returns how many it wrote, or a negative number to append no row.
    // Returns whether a row was appended.
    template <typename Write> bool appendWritten(qsizetype most, Write write)
    {
        const size_t at = units_.size();
        units_.resize(at + static_cast<size_t>(most));
        const qsizetype n = write(units_.data() + at);
        if (n < 0) {
            units_.resize(at);
            return false;
        }
        units_.resize(at + static_cast<size_t>(n));
        starts_.push_back(static_cast<qsizetype>(at));
        sizes_.push_back(static_cast<quint32>(n));
        if (headsKept_)
            heads_.push_back(headOf({units_.data() + at, n}));
        return true;
    }
    // Room for this many units in the block without growing it again.
    void reserveUnits(qsizetype units) { units_.reserve(static_cast<size_t>(units)); }

    // The first four units of a text as one word, zero-padded.
    static quint64 headOf(QStringView text)
    {
        quint64 head = 0;
        if (text.size() >= 4) {
            std::memcpy(&head, text.utf16(), 8);
            return head;
        }
        for (qsizetype i = 0; i < text.size(); ++i)
            head |= quint64{text.utf16()[i]} << (16 * i);
        return head;
    }

private:
    char16_t* assignLengths(std::vector<quint32> lengths);
    // headOf each row's text, made at the first search that needs them and kept from then on.
    const quint64* heads() const
    {
        if (!headsKept_)
            keepHeads();
        return heads_.data();
    }
    void keepHeads() const;
    // Leaves the units a resize adds as they are: they are written right after.
    template <typename T> struct Uninitialized : std::allocator<T> {
        template <typename U> struct rebind {
            using other = Uninitialized<U>;
        };
        template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <typename U, typename... A> void construct(U* p, A&&... a)
        {
            ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
        }
    };

    void compact();

    std::vector<char16_t, Uninitialized<char16_t>> units_;
    std::vector<qsizetype> starts_;
    std::vector<quint32> sizes_;
    // While headsKept_, headOf each row's text. A table that is loaded and saved without a search
    // never makes them; one that is searched keeps them as its texts change.
    mutable std::vector<quint64, Uninitialized<quint64>> heads_;
    mutable bool headsKept_ = false;
    qsizetype unused_ = 0; // units in units_ that no row's text takes
};

// One typed column of a memory table. Row values sit in the vector (or text store) of the
// column's kind; the NULL flags sit beside them.
struct Column {
    FieldType type = FieldType::String;
    ColumnKind kind = ColumnKind::Text;
    TextColumn text;
    std::vector<qint64> ints;
    std::vector<double> floats;
    std::vector<QByteArray> bytes;
    std::vector<uint8_t> nulls; // 1: NULL

    explicit Column(FieldType t = FieldType::String);

    int size() const { return static_cast<int>(nulls.size()); }
    bool isNull(int row) const { return nulls[static_cast<size_t>(row)] != 0; }
    void reserve(int rows);
    void resize(int rows); // new rows are NULL
    void insertNull(int at);
    void erase(int at);
    void clear();

    // Reads and writes a value in its canonical QVariant form (see toFieldValue).
    QVariant get(int row) const;
    void set(int row, const QVariant& canonical);

    // Encoding of the Int kind for date and time types.
    static qint64 encode(FieldType type, const QVariant& canonical);
    static QVariant decode(FieldType type, qint64 v);
};

// The whole content of a memory table: its field definitions and its rows in stored order.
struct TableData {
    std::vector<FieldDef> defs;
    std::vector<Column> columns;
    int rowCount = 0;

    // Replaces the structure; no rows remain.
    void reset(const std::vector<FieldDef>& fieldDefs);
    void clearRows();
    void insertRow(int at); // a row of NULLs
    void eraseRow(int at);
    // Raises an Error when the content could not have come from a table defined and filled
    // through its fields: rows without fields, an empty, untrimmed or repeated field name, a value
    // outside its type's range (dates, times of day, integers, booleans, currency decimals), a
    // local date-time that does not exist, a text longer than its field, an empty required field.
    // Loaded files are checked with it before they replace a table.
    void checkLoaded() const;
    QVariant value(int col, int row) const { return columns[static_cast<size_t>(col)].get(row); }
    void setValue(int col, int row, const QVariant& canonical)
    {
        columns[static_cast<size_t>(col)].set(row, canonical);
    }
};

} // namespace platform
