#include "platform/memtable/BinaryTableFormat.h"

#include "platform/Error.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace platform {

namespace {

const char kMagic[8] = {'M', 'K', 'M', 'E', 'M', 'T', 'B', '\x1A'};
constexpr quint32 kVersion = 1;

quint8 typeCode(FieldType t)
{
    switch (t) {
    case FieldType::String:
        return 1;
    case FieldType::WideString:
        return 2;
    case FieldType::Memo:
        return 3;
    case FieldType::Integer:
        return 4;
    case FieldType::SmallInt:
        return 5;
    case FieldType::LargeInt:
        return 6;
    case FieldType::Float:
        return 7;
    case FieldType::Currency:
        return 8;
    case FieldType::Boolean:
        return 9;
    case FieldType::Date:
        return 10;
    case FieldType::Time:
        return 11;
    case FieldType::DateTime:
        return 12;
    case FieldType::TimeStamp:
        return 13;
    case FieldType::Bytes:
        return 14;
    case FieldType::Unknown:
        break;
    }
    return 0;
}

bool typeFromCode(quint8 code, FieldType* t)
{
    static const FieldType types[] = {
        FieldType::String,    FieldType::WideString, FieldType::Memo,  FieldType::Integer,
        FieldType::SmallInt,  FieldType::LargeInt,   FieldType::Float, FieldType::Currency,
        FieldType::Boolean,   FieldType::Date,       FieldType::Time,  FieldType::DateTime,
        FieldType::TimeStamp, FieldType::Bytes};
    if (code < 1 || code > 14)
        return false;
    *t = types[code - 1];
    return true;
}

} // namespace

namespace {

// The checksum of a file's body, taken in steps as the body is written or read: each step takes
// the whole words up to a place. Every word waits for the one before it, so the copies of a
// file's columns are made inside the same loop, word by word, where the processor does them while
// the words wait.
class Checksum {
public:
    Checksum(const char* body, qsizetype size)
        : p_(body), n_(size), h_(0xCBF29CE484222325ULL ^ static_cast<quint64>(size))
    {}
    // Takes the whole words that end at or before `end`, an offset in the body.
    void upTo(qsizetype end) { words<false>(end, p_ + done_, nullptr); }
    // Copies the bytes of the body's offsets [begin, end) from `from` to `to`, one of the two
    // being the body itself, and takes the whole words up to `end`. Every byte before `begin` is
    // in the body already.
    void copy(qsizetype begin, qsizetype end, const char* from, char* to)
    {
        Q_ASSERT(done_ <= begin && begin <= end && end <= n_);
        // The bytes up to the first word boundary in the copy complete the word it begins in;
        // the words from there to the last boundary are copied and taken in one loop.
        const qsizetype head = std::min((begin + 7) & ~qsizetype{7}, end);
        const qsizetype whole = end & ~qsizetype{7}; // where the word the copy ends in begins
        if (head > begin)
            std::memcpy(to, from, static_cast<size_t>(head - begin));
        upTo(head);
        if (head < whole) {
            Q_ASSERT(done_ == head);
            words<true>(whole, from + (head - begin), to + (head - begin));
        }
        const qsizetype tail = std::max(head, whole);
        if (end > tail)
            std::memcpy(to + (tail - begin), from + (tail - begin),
                        static_cast<size_t>(end - tail));
    }
    quint64 result()
    {
        upTo(n_);
        for (; done_ < n_; ++done_)
            h_ = (h_ ^ static_cast<unsigned char>(p_[done_])) * kMul;
        return h_ ^ (h_ >> 32);
    }

private:
    // The words from done_ to `end`, read at `from`; with Copy each also written at `to`.
    template <bool Copy> void words(qsizetype end, const char* from, char* to)
    {
        qsizetype at = done_;
        if (at + 8 > end)
            return;
        // Per word h = (h ^ w) * kMul; h ^= h >> 29. The loop keeps the product and takes the
        // word and the shifted product into it side by side (the same value in the order that
        // lets them overlap), so that a word waits for one multiply, one shift and one xor.
        const auto word = [&] {
            quint64 w;
            std::memcpy(&w, from, 8);
            if constexpr (Copy) {
                std::memcpy(to, &w, 8);
                to += 8;
            }
            from += 8;
            at += 8;
            return qFromLittleEndian(w);
        };
        quint64 p = (h_ ^ word()) * kMul;
        while (at + 8 <= end) {
            quint64 taken = p ^ word();
#if defined(__GNUC__)
            // Keeps the compiler from regrouping the xors into one chain after the shift.
            asm("" : "+r"(taken));
#endif
            p = (taken ^ (p >> 29)) * kMul;
        }
        h_ = p ^ (p >> 29);
        done_ = at;
    }

    static constexpr quint64 kMul = 0x9E3779B97F4A7C15ULL;
    const char* p_;
    qsizetype n_;
    quint64 h_;
    qsizetype done_ = 0;
};

} // namespace

// A 64-bit checksum over 8-byte words; any changed or missing byte changes it.
quint64 BinaryTableFormat::checksum(const char* p, qsizetype n)
{
    return Checksum(p, n).result();
}

namespace {

// Writes into a buffer sized beforehand for the whole file, its body's checksum following the
// large copies.
class Writer {
public:
    Writer(char* at, qsizetype body) : begin_(at), p_(at), sum_(at, body) {}
    template <typename T> void put(T v)
    {
        v = qToLittleEndian(v);
        std::memcpy(p_, &v, sizeof v);
        p_ += sizeof v;
    }
    void raw(const void* p, qsizetype n)
    {
        if (n > 0) // an empty vector's data() may be null
            std::memcpy(p_, p, static_cast<size_t>(n));
        p_ += n;
    }
    template <typename T> void array(const T* v, size_t n)
    {
        const qsizetype at = p_ - begin_;
        const auto bytes = static_cast<qsizetype>(n * sizeof(T));
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            if (n > 0) // an empty vector's data() may be null
                sum_.copy(at, at + bytes, reinterpret_cast<const char*>(v), p_);
        } else {
            qToLittleEndian<T>(v, static_cast<qsizetype>(n), p_);
            sum_.upTo(at + bytes);
        }
        p_ += bytes;
    }
    char* at() const { return p_; }
    quint64 checksum() { return sum_.result(); }

private:
    char* begin_;
    char* p_;
    Checksum sum_;
};

// Reads a file's body, its checksum following the large copies.
class Reader {
public:
    Reader(const char* p, qsizetype n) : p_(p), n_(n), sum_(p, n) {}
    void need(qsizetype k) const
    {
        if (k < 0 || n_ - pos_ < k)
            throw Error(QStringLiteral("A fájl csonka vagy sérült."));
    }
    template <typename T> T get()
    {
        need(sizeof(T));
        T v;
        std::memcpy(&v, p_ + pos_, sizeof v);
        pos_ += sizeof v;
        return qFromLittleEndian(v);
    }
    const char* take(qsizetype k)
    {
        need(k);
        const char* at = p_ + pos_;
        pos_ += k;
        return at;
    }
    template <typename T> void array(std::vector<T>& v, quint64 count)
    {
        if (count > static_cast<quint64>((n_ - pos_) / static_cast<qsizetype>(sizeof(T))))
            need(n_ - pos_ + 1);
        v.resize(count);
        copy(take(static_cast<qsizetype>(count * sizeof(T))), v.data(), count);
    }
    template <typename T> void copy(const char* src, T* to, size_t count)
    {
        if (count == 0)
            return;
        const qsizetype at = src - p_;
        sum_.copy(at, at + static_cast<qsizetype>(count * sizeof(T)), src,
                  reinterpret_cast<char*>(to));
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
            qFromLittleEndian<T>(to, static_cast<qsizetype>(count), to);
    }
    bool atEnd() const { return pos_ == n_; }
    quint64 checksum() { return sum_.result(); }

private:
    const char* p_;
    qsizetype n_;
    qsizetype pos_ = 0;
    Checksum sum_;
};

} // namespace

QByteArray BinaryTableFormat::write(const TableData& data)
{
    // The size of the whole file first, so that it is written into one buffer without growing it.
    const auto rows = static_cast<size_t>(data.rowCount);
    std::vector<QByteArray> names;
    names.reserve(data.defs.size());
    qsizetype size = sizeof kMagic + 4 + 4 + 8 + 8;
    for (const FieldDef& d : data.defs) {
        names.push_back(d.name.toUtf8());
        size += 4 + names.back().size() + 1 + 4 + 1;
    }
    for (const Column& c : data.columns) {
        size += static_cast<qsizetype>(rows);
        switch (c.kind) {
        case ColumnKind::Int:
        case ColumnKind::Float:
            size += static_cast<qsizetype>(rows * 8);
            break;
        case ColumnKind::Text:
            size += static_cast<qsizetype>(rows * 4) + c.text.usedUnits() * 2;
            break;
        case ColumnKind::Bytes:
            size += static_cast<qsizetype>(rows * 4);
            for (size_t r = 0; r < rows; ++r)
                size += c.bytes[r].size();
            break;
        }
    }
    QByteArray out(size, Qt::Uninitialized);
    Writer w(out.data(), size - 8);
    w.raw(kMagic, sizeof kMagic);
    w.put<quint32>(kVersion);
    w.put<quint32>(static_cast<quint32>(data.defs.size()));
    for (size_t i = 0; i < data.defs.size(); ++i) {
        const FieldDef& d = data.defs[i];
        w.put<quint32>(static_cast<quint32>(names[i].size()));
        w.raw(names[i].constData(), names[i].size());
        w.put<quint8>(typeCode(d.type));
        w.put<qint32>(d.size);
        w.put<quint8>(d.required ? 1 : 0);
    }
    w.put<quint64>(rows);
    for (const Column& c : data.columns) {
        w.array(c.nulls.data(), rows);
        switch (c.kind) {
        case ColumnKind::Int:
            w.array(c.ints.data(), rows);
            break;
        case ColumnKind::Float:
            w.array(c.floats.data(), rows);
            break;
        case ColumnKind::Text:
            w.array(c.text.lengths(), rows);
            if (c.text.packed()) { // the column's units as they lie
                w.array(reinterpret_cast<const quint16*>(c.text.units()),
                        static_cast<size_t>(c.text.usedUnits()));
            } else {
                for (size_t r = 0; r < rows; ++r) {
                    const QStringView s = c.text.view(r);
                    w.array(reinterpret_cast<const quint16*>(s.utf16()),
                            static_cast<size_t>(s.size()));
                }
            }
            break;
        case ColumnKind::Bytes:
            for (size_t r = 0; r < rows; ++r)
                w.put<quint32>(static_cast<quint32>(c.bytes[r].size()));
            for (size_t r = 0; r < rows; ++r)
                w.raw(c.bytes[r].constData(), c.bytes[r].size());
            break;
        }
    }
    Q_ASSERT(w.at() - out.constData() == size - 8);
    w.put<quint64>(w.checksum());
    Q_ASSERT(w.at() == out.constData() + out.size());
    return out;
}

bool BinaryTableFormat::recognizes(const QByteArray& bytes)
{
    return bytes.size() >= static_cast<qsizetype>(sizeof kMagic) &&
           std::memcmp(bytes.constData(), kMagic, sizeof kMagic) == 0;
}

namespace {

// Everything after the magic, as far as the checksum.
TableData readBody(Reader& r, qsizetype body)
{
    r.take(sizeof kMagic);
    const quint32 version = r.get<quint32>();
    if (version != kVersion)
        throw Error(QStringLiteral("A fájl %1. változatú; ez a program az %2. változatot "
                                   "olvassa.")
                        .arg(version)
                        .arg(kVersion));
    const quint32 fieldCount = r.get<quint32>();
    std::vector<FieldDef> defs;
    for (quint32 i = 0; i < fieldCount; ++i) {
        const quint32 len = r.get<quint32>();
        FieldDef d;
        d.name = QString::fromUtf8(r.take(len), len);
        if (!typeFromCode(r.get<quint8>(), &d.type))
            throw Error(QStringLiteral("A(z) %1 mező típusa ismeretlen.").arg(d.name));
        d.size = r.get<qint32>();
        d.required = r.get<quint8>() != 0;
        if (d.name.isEmpty() || d.size < 0)
            throw Error(QStringLiteral("A fájl mezőleírása sérült."));
        if (!hasSize(d.type))
            d.size = 0; // as a defined table keeps it
        defs.push_back(d);
    }
    TableData data;
    data.reset(defs);
    const quint64 rows = r.get<quint64>();
    if (rows > static_cast<quint64>(body))
        throw Error(QStringLiteral("A fájl csonka vagy sérült."));
    for (Column& c : data.columns) {
        r.array(c.nulls, rows);
        switch (c.kind) {
        case ColumnKind::Int:
            r.array(c.ints, rows);
            break;
        case ColumnKind::Float:
            r.array(c.floats, rows);
            for (double& v : c.floats)
                v = storedFloat(v);
            break;
        case ColumnKind::Text: {
            std::vector<quint32> lengths;
            r.array(lengths, rows);
            quint64 units = 0;
            for (quint32 n : lengths)
                units += n;
            if (units > static_cast<quint64>(body))
                throw Error(QStringLiteral("A fájl csonka vagy sérült."));
            const char* src = r.take(static_cast<qsizetype>(units * 2));
            c.text.assign(std::move(lengths), [&](char16_t* to) { // all texts at once
                r.copy(src, reinterpret_cast<quint16*>(to), units);
            });
            break;
        }
        case ColumnKind::Bytes: {
            std::vector<quint32> lengths;
            r.array(lengths, rows);
            c.bytes.resize(rows);
            for (quint64 i = 0; i < rows; ++i)
                c.bytes[i] = QByteArray(r.take(lengths[i]), lengths[i]);
            break;
        }
        }
    }
    if (!r.atEnd())
        throw Error(QStringLiteral("A fájl sérült: a táblán túl is van adat."));
    data.rowCount = static_cast<int>(rows);
    return data;
}

} // namespace

TableData BinaryTableFormat::read(const QByteArray& bytes)
{
    if (!recognizes(bytes))
        throw Error(QStringLiteral("A fájl nem a memóriatábla saját formátumában van."));
    const qsizetype body = bytes.size() - 8;
    if (body < static_cast<qsizetype>(sizeof kMagic) + 8)
        throw Error(QStringLiteral("A fájl csonka vagy sérült."));
    quint64 stored;
    std::memcpy(&stored, bytes.constData() + body, 8);
    stored = qFromLittleEndian(stored);
    const auto damaged = [] {
        return Error(QStringLiteral("A fájl csonka vagy sérült (az ellenőrzőösszeg nem egyezik)."));
    };
    // The body is read and its checksum taken in the same pass. A body that does not match its
    // checksum is refused as damaged, whatever else reading it found.
    Reader r(bytes.constData(), body);
    TableData data;
    try {
        data = readBody(r, body);
    } catch (const Error&) {
        if (stored != checksum(bytes.constData(), body))
            throw damaged();
        throw;
    }
    if (stored != r.checksum())
        throw damaged();
    return data;
}

} // namespace platform
