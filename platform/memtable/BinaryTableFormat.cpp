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

// Writes into a buffer sized beforehand for the whole file.
class Writer {
public:
    explicit Writer(char* at) : p_(at) {}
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
        if (n == 0)
            return;
        qToLittleEndian<T>(v, static_cast<qsizetype>(n), p_);
        p_ += n * sizeof(T);
    }
    char* at() const { return p_; }

private:
    char* p_;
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
            size += static_cast<qsizetype>(rows * 4);
            for (size_t r = 0; r < rows; ++r)
                size += c.text[r].size() * 2;
            break;
        case ColumnKind::Bytes:
            size += static_cast<qsizetype>(rows * 4);
            for (size_t r = 0; r < rows; ++r)
                size += c.bytes[r].size();
            break;
        }
    }
    QByteArray out(size, Qt::Uninitialized);
    Writer w(out.data());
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
        w.raw(c.nulls.data(), static_cast<qsizetype>(rows));
        switch (c.kind) {
        case ColumnKind::Int:
            w.array(c.ints.data(), rows);
            break;
        case ColumnKind::Float:
            w.array(c.floats.data(), rows);
            break;
        case ColumnKind::Text:
            for (size_t r = 0; r < rows; ++r)
                w.put<quint32>(static_cast<quint32>(c.text[r].size()));
            for (size_t r = 0; r < rows; ++r) // straight from each text's own storage
                w.array(reinterpret_cast<const quint16*>(c.text[r].constData()),
                        static_cast<size_t>(c.text[r].size()));
            break;
        case ColumnKind::Bytes:
            for (size_t r = 0; r < rows; ++r)
                w.put<quint32>(static_cast<quint32>(c.bytes[r].size()));
            for (size_t r = 0; r < rows; ++r)
                w.raw(c.bytes[r].constData(), c.bytes[r].size());
            break;
        }
    }
    const qsizetype body = w.at() - out.constData();
    w.put<quint64>(checksum(out.constData(), body));
    Q_ASSERT(w.at() == out.constData() + out.size());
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
            quint64 units = 0;
            for (quint32 n : lengths)
                units += n;
            if (units > static_cast<quint64>(body))
                throw Error(QStringLiteral("A fájl csonka vagy sérült."));
            const char* src = r.take(static_cast<qsizetype>(units * 2));
            c.text.reserve(rows);
            c.heads.reserve(rows);
            for (quint64 i = 0; i < rows; ++i) {
                const qsizetype n = lengths[i];
                if (n == 0) {
                    c.appendText({});
                } else if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
                    c.appendText(QString(reinterpret_cast<const QChar*>(src), n));
                } else {
                    QString s(n, Qt::Uninitialized);
                    qFromLittleEndian<quint16>(src, n, s.data());
                    c.appendText(std::move(s));
                }
                src += n * 2;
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
