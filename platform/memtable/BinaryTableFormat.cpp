#include "platform/memtable/BinaryTableFormat.h"

#include "platform/Error.h"

#include <QtEndian>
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

// A 64-bit checksum over 8-byte words; any changed or missing byte changes it.
quint64 BinaryTableFormat::checksum(const char* p, qsizetype n)
{
    constexpr quint64 kMul = 0x9E3779B97F4A7C15ULL;
    quint64 h = 0xCBF29CE484222325ULL ^ static_cast<quint64>(n);
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ qFromLittleEndian(w)) * kMul;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * kMul;
    h ^= h >> 32;
    return h;
}

namespace {

class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out) {}
    template <typename T> void put(T v)
    {
        v = qToLittleEndian(v);
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void raw(const void* p, qsizetype n)
    {
        if (n > 0) // an empty vector's data() may be null
            out_.append(static_cast<const char*>(p), n);
    }
    template <typename T> void array(const std::vector<T>& v)
    {
        if (v.empty())
            return;
        const qsizetype at = out_.size();
        out_.resize(at + static_cast<qsizetype>(v.size() * sizeof(T)));
        qToLittleEndian<T>(v.data(), static_cast<qsizetype>(v.size()), out_.data() + at);
    }

private:
    QByteArray& out_;
};

class Reader {
public:
    Reader(const char* p, qsizetype n) : p_(p), n_(n) {}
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
        const char* src = take(static_cast<qsizetype>(count * sizeof(T)));
        if (count > 0) // an empty vector's data() may be null
            qFromLittleEndian<T>(src, static_cast<qsizetype>(count), v.data());
    }
    bool atEnd() const { return pos_ == n_; }

private:
    const char* p_;
    qsizetype n_;
    qsizetype pos_ = 0;
};

} // namespace

QByteArray BinaryTableFormat::write(const TableData& data)
{
    QByteArray out;
    Writer w(out);
    w.raw(kMagic, sizeof kMagic);
    w.put<quint32>(kVersion);
    w.put<quint32>(static_cast<quint32>(data.defs.size()));
    for (const FieldDef& d : data.defs) {
        const QByteArray name = d.name.toUtf8();
        w.put<quint32>(static_cast<quint32>(name.size()));
        w.raw(name.constData(), name.size());
        w.put<quint8>(typeCode(d.type));
        w.put<qint32>(d.size);
        w.put<quint8>(d.required ? 1 : 0);
    }
    const auto rows = static_cast<size_t>(data.rowCount);
    w.put<quint64>(rows);
    for (const Column& c : data.columns) {
        w.raw(c.nulls.data(), static_cast<qsizetype>(rows));
        switch (c.kind) {
        case ColumnKind::Int:
            w.array(c.ints);
            break;
        case ColumnKind::Float:
            w.array(c.floats);
            break;
        case ColumnKind::Text: {
            std::vector<quint32> lengths(rows);
            quint64 total = 0;
            for (size_t r = 0; r < rows; ++r) {
                lengths[r] = static_cast<quint32>(c.text[r].size());
                total += lengths[r];
            }
            w.array(lengths);
            const qsizetype at = out.size();
            out.resize(at + static_cast<qsizetype>(total * 2));
            char* dst = out.data() + at;
            for (size_t r = 0; r < rows; ++r) {
                const qsizetype n = lengths[r];
                if (n == 0)
                    continue;
                qToLittleEndian<quint16>(c.text[r].utf16(), n, dst);
                dst += n * 2;
            }
            break;
        }
        case ColumnKind::Bytes: {
            std::vector<quint32> lengths(rows);
            for (size_t r = 0; r < rows; ++r)
                lengths[r] = static_cast<quint32>(c.bytes[r].size());
            w.array(lengths);
            for (size_t r = 0; r < rows; ++r)
                w.raw(c.bytes[r].constData(), c.bytes[r].size());
            break;
        }
        }
    }
    w.put<quint64>(checksum(out.constData(), out.size()));
    return out;
}

bool BinaryTableFormat::recognizes(const QByteArray& bytes)
{
    return bytes.size() >= static_cast<qsizetype>(sizeof kMagic) &&
           std::memcmp(bytes.constData(), kMagic, sizeof kMagic) == 0;
}

TableData BinaryTableFormat::read(const QByteArray& bytes)
{
    if (!recognizes(bytes))
        throw Error(QStringLiteral("A fájl nem a memóriatábla saját formátumában van."));
    const qsizetype body = bytes.size() - 8;
    if (body < static_cast<qsizetype>(sizeof kMagic) + 8)
        throw Error(QStringLiteral("A fájl csonka vagy sérült."));
    quint64 stored;
    std::memcpy(&stored, bytes.constData() + body, 8);
    if (qFromLittleEndian(stored) != checksum(bytes.constData(), body))
        throw Error(QStringLiteral("A fájl csonka vagy sérült (az ellenőrzőösszeg nem egyezik)."));

    Reader r(bytes.constData(), body);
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
            c.text.resize(rows);
            for (quint64 i = 0; i < rows; ++i) {
                const qsizetype n = lengths[i];
                const char* src = r.take(n * 2);
                if (n == 0)
                    continue;
                QString s(n, Qt::Uninitialized);
                qFromLittleEndian<quint16>(src, n, s.data());
                c.text[i] = std::move(s);
            }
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

} // namespace platform
