#include "platform/memtable/DataPacketXml.h"

#include "platform/Error.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <pugixml.hpp>

namespace platform {

namespace {

struct XmlType {
    const char* fieldtype;
    const char* subtype; // nullptr: none
};

XmlType xmlType(FieldType t)
{
    switch (t) {
    case FieldType::String:
        return {"string", nullptr};
    case FieldType::WideString:
        return {"string.uni", nullptr};
    case FieldType::Memo:
        return {"bin.hex", "Text"};
    case FieldType::Integer:
        return {"i4", nullptr};
    case FieldType::SmallInt:
        return {"i2", nullptr};
    case FieldType::LargeInt:
        return {"i8", nullptr};
    case FieldType::Float:
        return {"r8", nullptr};
    case FieldType::Currency:
        return {"r8", "Money"};
    case FieldType::Boolean:
        return {"boolean", nullptr};
    case FieldType::Date:
        return {"date", nullptr};
    case FieldType::Time:
        return {"time", nullptr};
    case FieldType::DateTime:
        return {"dateTime", nullptr};
    case FieldType::TimeStamp:
        return {"SQLdateTime", nullptr};
    case FieldType::Bytes:
        return {"bin.hex", "Binary"};
    case FieldType::Unknown:
        break;
    }
    return {"string", nullptr};
}

bool fieldTypeOf(const QString& fieldtype, const QString& subtype, FieldType* t)
{
    const QString ft = fieldtype.toLower();
    const QString st = subtype.toLower();
    if (ft == QLatin1String("string"))
        *t = FieldType::String;
    else if (ft == QLatin1String("string.uni"))
        *t = FieldType::WideString;
    else if (ft == QLatin1String("bin.hex"))
        *t = st == QLatin1String("text") || st == QLatin1String("widetext") ? FieldType::Memo
                                                                            : FieldType::Bytes;
    else if (ft == QLatin1String("i4") || ft == QLatin1String("ui4"))
        *t = FieldType::Integer;
    else if (ft == QLatin1String("i2") || ft == QLatin1String("ui2") || ft == QLatin1String("i1") ||
             ft == QLatin1String("ui1"))
        *t = FieldType::SmallInt;
    else if (ft == QLatin1String("i8"))
        *t = FieldType::LargeInt;
    else if (ft == QLatin1String("r8") || ft == QLatin1String("r4") ||
             ft == QLatin1String("fixed") || ft == QLatin1String("fixedfmt"))
        *t = st == QLatin1String("money") ? FieldType::Currency : FieldType::Float;
    else if (ft == QLatin1String("boolean"))
        *t = FieldType::Boolean;
    else if (ft == QLatin1String("date"))
        *t = FieldType::Date;
    else if (ft == QLatin1String("time"))
        *t = FieldType::Time;
    else if (ft == QLatin1String("datetime"))
        *t = FieldType::DateTime;
    else if (ft == QLatin1String("sqldatetime"))
        *t = FieldType::TimeStamp;
    else
        return false;
    return true;
}

QByteArray timeText(const QTime& t)
{
    return t.toString(QStringLiteral("hh:mm:sszzz")).toLatin1();
}

// yyyyMMdd (the year as its digits, at least four).
void appendDate(QByteArray& out, const QDate& d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    if (year < 0 || year > 9999) {
        out.append(QByteArray::number(year).rightJustified(4, '0') +
                   QByteArray::number(month).rightJustified(2, '0') +
                   QByteArray::number(day).rightJustified(2, '0'));
        return;
    }
    const char text[8] = {char('0' + year / 1000),    char('0' + year / 100 % 10),
                          char('0' + year / 10 % 10), char('0' + year % 10),
                          char('0' + month / 10),     char('0' + month % 10),
                          char('0' + day / 10),       char('0' + day % 10)};
    out.append(text, 8);
}

// A text as the document writes an attribute value: a control character as &#NN;, quote,
// ampersand and less-than as entities; a NUL ends the value.
void appendEscaped(QByteArray& out, const QByteArray& text)
{
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
        const char* plain = p;
        while (p < end && static_cast<unsigned char>(*p) >= 32 && *p != '"' && *p != '&' &&
               *p != '<')
            ++p;
        out.append(plain, p - plain);
        if (p == end)
            return;
        const auto c = static_cast<unsigned char>(*p++);
        if (c == 0)
            return;
        if (c < 32) {
            const char ref[5] = {'&', '#', char('0' + c / 10), char('0' + c % 10), ';'};
            out.append(ref, 5);
        } else if (c == '"') {
            out.append("&quot;");
        } else if (c == '&') {
            out.append("&amp;");
        } else {
            out.append("&lt;");
        }
    }
}

QTime parseTime(const QString& s)
{
    for (const char* f : {"hh:mm:sszzz", "hh:mm:ss.zzz", "hh:mm:ss", "hh:mm"}) {
        const QTime t = QTime::fromString(s, QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    return {};
}

QDate parseDate(const QString& s)
{
    for (const char* f : {"yyyyMMdd", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

// The plain forms this program writes, read without building a text first; nullopt sends the
// value to the general reading below, which accepts the same and more.
std::optional<QVariant> parsePlainValue(FieldType type, const char* raw)
{
    const char* end = raw + std::strlen(raw);
    switch (type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        qint64 v = 0;
        const auto [at, ec] = std::from_chars(raw, end, v);
        if (ec != std::errc() || at != end || at == raw)
            return std::nullopt;
        return QVariant::fromValue<qint64>(v);
    }
    case FieldType::Float:
    case FieldType::Currency: {
        // Digits, a point, a sign and an exponent only: no blanks, "+", "inf" or "nan".
        bool nonZeroDigit = false;
        for (const char* c = raw; c < end; ++c) {
            if (*c == 'e' || *c == 'E')
                break;
            nonZeroDigit = nonZeroDigit || (*c >= '1' && *c <= '9');
        }
        if (raw == end || *raw == '+')
            return std::nullopt;
        double v = 0;
        const auto [at, ec] = std::from_chars(raw, end, v);
        // Tiny values that lose precision or vanish are left to the general reading's rules.
        if (ec != std::errc() || at != end || !(std::isnormal(v) || (v == 0 && !nonZeroDigit)))
            return std::nullopt;
        return QVariant(v);
    }
    case FieldType::Date: {
        // yyyyMMdd
        if (end - raw != 8)
            return std::nullopt;
        int digits[8];
        for (int i = 0; i < 8; ++i) {
            if (raw[i] < '0' || raw[i] > '9')
                return std::nullopt;
            digits[i] = raw[i] - '0';
        }
        const QDate d(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                      digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
        if (!d.isValid())
            return std::nullopt;
        return QVariant(d);
    }
    default:
        return std::nullopt;
    }
}

// Parses one attribute value for a field; an invalid QVariant when it does not fit.
QVariant parseValue(FieldType type, const char* raw)
{
    if (std::optional<QVariant> plain = parsePlainValue(type, raw))
        return *std::move(plain);
    const QString s = QString::fromUtf8(raw);
    bool ok = false;
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
        return s;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        const qint64 v = s.trimmed().toLongLong(&ok);
        return ok ? QVariant::fromValue<qint64>(v) : QVariant();
    }
    case FieldType::Float:
    case FieldType::Currency: {
        const double v = s.trimmed().toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case FieldType::Boolean: {
        const QString t = s.trimmed();
        if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return false;
        return {};
    }
    case FieldType::Date: {
        const QDate d = parseDate(s.trimmed());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Time: {
        const QTime t = parseTime(s.trimmed());
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldType::DateTime:
    case FieldType::TimeStamp: {
        const QString t = s.trimmed();
        const int sep = t.indexOf(QLatin1Char('T'));
        const QDate d = parseDate(sep < 0 ? t : t.left(sep));
        const QTime tm = sep < 0 ? QTime(0, 0) : parseTime(t.mid(sep + 1));
        if (!d.isValid() || !tm.isValid())
            return {};
        const QDateTime dt(d, tm);
        return dt.isValid() ? QVariant(dt) : QVariant(); // not in the hour daylight saving skips
    }
    case FieldType::Bytes: {
        const QByteArray hex = QByteArray(raw).trimmed();
        if (hex.size() % 2 != 0)
            return {};
        for (char c : hex) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return {};
        }
        return QByteArray::fromHex(hex);
    }
    case FieldType::Unknown:
        break;
    }
    return {};
}

struct ByteWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override
    {
        out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

bool isXmlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QChar c0 = name[0];
    if (!(c0.isLetter() || c0 == QLatin1Char('_')))
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
              c == QLatin1Char('.')))
            return false;
    }
    return true;
}

} // namespace

QByteArray DataPacketXml::write(const TableData& data)
{
    // A packet without fields is refused when read, so none is written.
    if (data.defs.empty())
        throw Error(QStringLiteral("Mezők nélküli tábla nem írható XML adatcsomagba."));
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node packet = doc.append_child("DATAPACKET");
    packet.append_attribute("Version") = "2.0";
    pugi::xml_node fields = packet.append_child("METADATA").append_child("FIELDS");
    std::vector<QByteArray> names;
    for (const FieldDef& d : data.defs) {
        if (!isXmlName(d.name))
            throw Error(
                QStringLiteral("A(z) \"%1\" mezőnév nem írható XML adatcsomagba.").arg(d.name));
        names.push_back(d.name.toUtf8());
        pugi::xml_node f = fields.append_child("FIELD");
        f.append_attribute("attrname") = names.back().constData();
        const XmlType xt = xmlType(d.type);
        f.append_attribute("fieldtype") = xt.fieldtype;
        if (d.type == FieldType::String && d.size > 0)
            f.append_attribute("WIDTH") = d.size;
        if (d.type == FieldType::WideString && d.size > 0)
            f.append_attribute("WIDTH") = static_cast<long long>(d.size) * 2; // bytes
        if (xt.subtype)
            f.append_attribute("SUBTYPE") = xt.subtype;
        if (d.required)
            f.append_attribute("required") = "true";
    }
    fields.parent().append_child("PARAMS");
    packet.append_child("ROWDATA");
    ByteWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    if (data.rowCount == 0)
        return writer.out;
    // The rows are written here as the document would write them, without a node per value:
    // <ROW NAME="value" .../>, escaped as in any attribute.
    QByteArray& out = writer.out;
    const QByteArray emptyRows("<ROWDATA/></DATAPACKET>");
    Q_ASSERT(out.endsWith(emptyRows));
    out.chop(emptyRows.size());
    out.append("<ROWDATA>");
    for (int r = 0; r < data.rowCount; ++r) {
        out.append("<ROW");
        for (size_t i = 0; i < data.columns.size(); ++i) {
            const Column& c = data.columns[i];
            const auto ri = static_cast<size_t>(r);
            if (c.nulls[ri])
                continue;
            out.append(' ').append(names[i]).append("=\"");
            switch (c.type) {
            case FieldType::String:
            case FieldType::WideString:
            case FieldType::Memo:
                appendEscaped(out, c.text.view(ri).toUtf8());
                break;
            case FieldType::Integer:
            case FieldType::SmallInt:
            case FieldType::LargeInt: {
                char digits[24];
                const auto done = std::to_chars(digits, digits + sizeof digits, c.ints[ri]);
                out.append(digits, done.ptr - digits);
                break;
            }
            case FieldType::Float:
            case FieldType::Currency:
                // The shortest form drops the sign of a negative zero.
                out.append(
                    c.floats[ri] == 0 && std::signbit(c.floats[ri])
                        ? QByteArray("-0")
                        : QByteArray::number(c.floats[ri], 'g', QLocale::FloatingPointShortest));
                break;
            case FieldType::Boolean:
                out.append(c.ints[ri] ? "TRUE" : "FALSE");
                break;
            case FieldType::Date:
                appendDate(out, QDate::fromJulianDay(c.ints[ri]));
                break;
            case FieldType::Time:
                out.append(timeText(Column::decode(c.type, c.ints[ri]).toTime()));
                break;
            case FieldType::DateTime:
            case FieldType::TimeStamp: {
                const QDateTime dt = Column::decode(c.type, c.ints[ri]).toDateTime();
                appendDate(out, dt.date());
                out.append('T').append(timeText(dt.time()));
                break;
            }
            case FieldType::Bytes:
                out.append(c.bytes[ri].toHex().toUpper());
                break;
            case FieldType::Unknown:
                break;
            }
            out.append('"');
        }
        out.append("/>");
    }
    out.append("</ROWDATA></DATAPACKET>");
    return out;
}

bool DataPacketXml::recognizes(const QByteArray& bytes)
{
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i])))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

TableData DataPacketXml::read(const QByteArray& bytes)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                        pugi::parse_default | pugi::parse_declaration, pugi::encoding_auto);
    if (!parsed)
        throw Error(QStringLiteral("Hibás XML adatcsomag: %1 (%2. bájt).")
                        .arg(QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset + 1));
    const pugi::xml_node packet = doc.child("DATAPACKET");
    if (!packet)
        throw Error(QStringLiteral("Az XML nem adatcsomag: hiányzik a DATAPACKET elem."));
    const pugi::xml_node fields = packet.child("METADATA").child("FIELDS");
    if (!fields)
        throw Error(QStringLiteral("Az adatcsomagból hiányzik a mezők leírása (METADATA/FIELDS)."));
    std::vector<FieldDef> defs;
    std::vector<QByteArray> names;
    for (const pugi::xml_node f : fields.children("FIELD")) {
        FieldDef d;
        d.name = QString::fromUtf8(f.attribute("attrname").value());
        if (d.name.isEmpty())
            throw Error(QStringLiteral("Az adatcsomag egyik mezőjének nincs neve."));
        for (const FieldDef& o : defs) {
            if (o.name.compare(d.name, Qt::CaseInsensitive) == 0)
                throw Error(
                    QStringLiteral("A(z) %1 mező kétszer szerepel az adatcsomagban.").arg(d.name));
        }
        const QString ft = QString::fromUtf8(f.attribute("fieldtype").value());
        if (!fieldTypeOf(ft, QString::fromUtf8(f.attribute("SUBTYPE").value()), &d.type))
            throw Error(QStringLiteral("A(z) %1 mező típusa (\"%2\") nem ismert.").arg(d.name, ft));
        const long long width = f.attribute("WIDTH").as_llong(0);
        const long long size = d.type == FieldType::WideString ? width / 2 : width;
        if (size > INT_MAX)
            throw Error(QStringLiteral("A(z) %1 mező mérete túl nagy: %2.").arg(d.name).arg(width));
        if (hasSize(d.type))
            d.size = static_cast<int>(std::max(size, 0LL));
        d.required = f.attribute("required").as_bool(false);
        defs.push_back(d);
        names.push_back(d.name.toUtf8());
    }
    if (defs.empty())
        throw Error(QStringLiteral("Az adatcsomagban nincs egy mező sem."));
    const pugi::xml_node rowdata = packet.child("ROWDATA");
    if (!rowdata)
        throw Error(QStringLiteral("Az adatcsomagból hiányzik a ROWDATA elem."));

    TableData data;
    data.reset(defs);
    int rows = 0;
    for (const pugi::xml_node row : rowdata.children("ROW")) {
        (void)row;
        ++rows;
    }
    for (Column& c : data.columns)
        c.resize(rows);
    int r = 0;
    for (const pugi::xml_node row : rowdata.children("ROW")) {
        for (size_t i = 0; i < defs.size(); ++i) {
            const pugi::xml_attribute a = row.attribute(names[i].constData());
            if (!a)
                continue;
            const QVariant v = parseValue(defs[i].type, a.value());
            if (!v.isValid())
                throw Error(QStringLiteral("Az adatcsomag %1. sorában a(z) %2 mező értéke hibás: "
                                           "\"%3\".")
                                .arg(r + 1)
                                .arg(defs[i].name, QString::fromUtf8(a.value())));
            data.columns[i].set(r, v);
        }
        ++r;
    }
    data.rowCount = rows;
    return data;
}

} // namespace platform
