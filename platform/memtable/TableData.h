#pragma once

#include "platform/memtable/Field.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace platform {

// How a column keeps its values.
//  Text:  QString (String, WideString, Memo)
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

// Whether two texts are equal as QString::compare(b, cs) == 0 tells and of the same length. The
// texts a search meets mostly differ in their length or in a plain ASCII character, which is
// settled here without the full comparison.
inline bool sameText(const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    const qsizetype n = a.size();
    if (b.size() != n)
        return false;
    if (n == 0)
        return true;
    const char16_t* p = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* q = reinterpret_cast<const char16_t*>(b.constData());
    if (cs == Qt::CaseSensitive) // the ends first: codes and names mostly differ there
        return p[0] == q[0] && p[n - 1] == q[n - 1] &&
               std::memcmp(p, q, static_cast<size_t>(n) * sizeof(char16_t)) == 0;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = p[i], y = q[i];
        if (x == y)
            continue;
        // Up to here both texts had the same code points, so these two units begin one.
        if (x >= 128 || y >= 128)
            return a.compare(b, cs) == 0; // a letter beyond ASCII folds by the full rule
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

// Four ASCII units in the 16-bit lanes of a word, A..Z made a..z in every lane at once.
inline quint64 asciiLowerLanes(quint64 lanes)
{
    constexpr quint64 kOnes = 0x0001000100010001ull;
    const quint64 atLeastA = lanes + (0x80 - 'A') * kOnes;    // bit 7 set from 'A' on
    const quint64 beyondZ = lanes + (0x80 - 'Z' - 1) * kOnes; // bit 7 set after 'Z'
    const quint64 upper = atLeastA & ~beyondZ & (0x80 * kOnes);
    return lanes | (upper >> 2);
}

// One typed column of a memory table. Row values sit in the vector of the column's kind; the
// NULL flags sit beside them.
struct Column {
    FieldType type = FieldType::String;
    ColumnKind kind = ColumnKind::Text;
    std::vector<QString> text; // written through set or setText, so that heads follow
    // Text: the first four UTF-16 units of each text, zero-padded. A search compares these and
    // reads the text itself only for the rows they do not settle: each text lies in its own
    // block of the heap, and a column's texts together are far larger than the processor's
    // caches.
    std::vector<quint64> heads;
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
    void setText(size_t row, QString s)
    {
        heads[row] = headOf(s);
        text[row] = std::move(s);
    }
    void appendText(QString s)
    {
        heads.push_back(headOf(s));
        text.push_back(std::move(s));
    }
    static quint64 headOf(const QString& s)
    {
        quint64 head = 0;
        std::memcpy(&head, s.constData(),
                    static_cast<size_t>(std::min<qsizetype>(s.size(), 4)) * 2);
        return head;
    }

    // Whether the text of a row equals a key, as sameText tells; keyHead is headOf(key).
    bool textEquals(size_t row, const QString& key, quint64 keyHead, Qt::CaseSensitivity cs) const
    {
        const QString& s = text[row];
        if (s.size() != key.size())
            return false;
        const quint64 head = heads[row];
        if (cs == Qt::CaseSensitive) {
            if (head != keyHead)
                return false;
            return s.size() <= 4 || sameText(s, key, cs);
        }
        // Four ASCII units on both sides: their letter case folded in every lane at once.
        constexpr quint64 kHigh = 0xFF80FF80FF80FF80ull;
        if (((head | keyHead) & kHigh) == 0 && asciiLowerLanes(head) != asciiLowerLanes(keyHead))
            return false;
        return sameText(s, key, cs);
    }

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
