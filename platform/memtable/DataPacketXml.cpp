#include "platform/memtable/DataPacketXml.h"

#include "platform/Error.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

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

// yyyyMMdd into 8 bytes for the years 0 to 9999; false for the others.
bool writeDate(char* text, const QDate& d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    if (year < 0 || year > 9999)
        return false;
    const char digits[8] = {char('0' + year / 1000),    char('0' + year / 100 % 10),
                            char('0' + year / 10 % 10), char('0' + year % 10),
                            char('0' + month / 10),     char('0' + month % 10),
                            char('0' + day / 10),       char('0' + day % 10)};
    std::memcpy(text, digits, 8);
    return true;
}

// yyyyMMdd (the year as its digits, at least four).
void appendDate(QByteArray& out, const QDate& d)
{
    char text[8];
    if (writeDate(text, d)) {
        out.append(text, 8);
        return;
    }
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    out.append(QByteArray::number(year).rightJustified(4, '0') +
               QByteArray::number(month).rightJustified(2, '0') +
               QByteArray::number(day).rightJustified(2, '0'));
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

// A finite number as QByteArray::number(v, 'g', QLocale::FloatingPointShortest) writes it: the
// fewest digits that read back as v, in the decimal form unless the exponent form ("1.5e-07",
// a signed exponent of at least two digits) is shorter; a tie keeps the decimal form. At most 24
// characters. Returns the end of the text.
char* shortestG(double v, char* out)
{
    char sci[32];
    const char* const end =
        std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
    const char* p = sci;
    if (*p == '-')
        *out++ = *p++;
    const char* const mantissa = p;
    char digits[24];
    int n = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[n++] = *p;
    const bool negativeExponent = p[1] == '-';
    int x = 0;
    for (p += 2; p < end; ++p)
        x = x * 10 + (*p - '0');
    if (negativeExponent)
        x = -x;
    const int exponentLength = n + (n > 1 ? 1 : 0) + 2 + (x >= 100 || x <= -100 ? 3 : 2);
    const int decimalLength = x < 0 ? n + 1 - x : (x + 1 >= n ? x + 1 : n + 1);
    if (decimalLength > exponentLength)
        return std::copy(mantissa, end, out);
    if (x < 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -x - 1, '0');
        return std::copy(digits, digits + n, out);
    }
    if (x + 1 >= n) {
        out = std::copy(digits, digits + n, out);
        return std::fill_n(out, x + 1 - n, '0');
    }
    out = std::copy(digits, digits + x + 1, out);
    *out++ = '.';
    return std::copy(digits + x + 1, digits + n, out);
}

// The plain forms this program writes, read without building a text first; false sends the
// value to the general reading below, which accepts the same and more.
bool plainInt(const char* raw, const char* end, qint64* v)
{
    const auto [at, ec] = std::from_chars(raw, end, *v);
    return ec == std::errc() && at == end && at != raw;
}

bool plainFloat(const char* raw, const char* end, double* v)
{
    // Digits, a point, a sign and an exponent only: no blanks, "+", "inf" or "nan".
    bool nonZeroDigit = false;
    for (const char* c = raw; c < end; ++c) {
        if (*c == 'e' || *c == 'E')
            break;
        nonZeroDigit = nonZeroDigit || (*c >= '1' && *c <= '9');
    }
    if (raw == end || *raw == '+')
        return false;
    const auto [at, ec] = std::from_chars(raw, end, *v);
    // Tiny values that lose precision or vanish are left to the general reading's rules.
    return ec == std::errc() && at == end && (std::isnormal(*v) || (*v == 0 && !nonZeroDigit));
}

// yyyyMMdd
bool plainDate(const char* raw, const char* end, QDate* d)
{
    if (end - raw != 8)
        return false;
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        if (raw[i] < '0' || raw[i] > '9')
            return false;
        digits[i] = raw[i] - '0';
    }
    *d = QDate(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
               digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
    return d->isValid();
}

std::optional<QVariant> parsePlainValue(FieldType type, const char* raw)
{
    const char* end = raw + std::strlen(raw);
    switch (type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        qint64 v = 0;
        if (!plainInt(raw, end, &v))
            return std::nullopt;
        return QVariant::fromValue<qint64>(v);
    }
    case FieldType::Float:
    case FieldType::Currency: {
        double v = 0;
        if (!plainFloat(raw, end, &v))
            return std::nullopt;
        return QVariant(v);
    }
    case FieldType::Date: {
        QDate d;
        if (!plainDate(raw, end, &d))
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

// Appends the rows of a packet straight into the document's bytes, which grow by doubling and
// are cut to their length at the end.
class RowWriter {
public:
    explicit RowWriter(QByteArray& out) : out_(out), n_(out.size()) {}
    // Room for k bytes at the end.
    char* room(qsizetype k)
    {
        if (n_ + k > out_.size())
            out_.resize(std::max(out_.size() * 2, n_ + k));
        return out_.data() + n_;
    }
    void advance(qsizetype k) { n_ += k; }
    void add(const char* p, qsizetype k)
    {
        std::memcpy(room(k), p, static_cast<size_t>(k));
        n_ += k;
    }
    void add(const QByteArray& b) { add(b.constData(), b.size()); }
    void addDate(const QDate& d)
    {
        char* o = room(8);
        if (!writeDate(o, d)) {
            QByteArray text;
            appendDate(text, d);
            add(text);
            return;
        }
        n_ += 8;
    }
    // A text as UTF-8, escaped as appendEscaped does.
    void addText(QStringView text)
    {
        // Up to three bytes a unit, six for an entity.
        char* o = room(text.size() * 6);
        char* const begin = o;
        const char16_t* units = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = units[i];
            if (u >= 0x80) {
                if (u >= 0xD800 && u <= 0xDFFF) { // surrogates: the general way
                    addEscaped(text.toUtf8());
                    return;
                }
                if (u < 0x800) {
                    *o++ = static_cast<char>(0xC0 | (u >> 6));
                } else {
                    *o++ = static_cast<char>(0xE0 | (u >> 12));
                    *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                }
                *o++ = static_cast<char>(0x80 | (u & 0x3F));
            } else if (u >= 32 && u != '"' && u != '&' && u != '<') {
                *o++ = static_cast<char>(u);
            } else {
                if (u == 0)
                    break; // a NUL ends the value
                const char* entity = u == '"'   ? "&quot;"
                                     : u == '&' ? "&amp;"
                                     : u == '<' ? "&lt;"
                                                : nullptr;
                if (entity) {
                    const size_t k = std::strlen(entity);
                    std::memcpy(o, entity, k);
                    o += k;
                } else {
                    const char ref[5] = {'&', '#', char('0' + u / 10), char('0' + u % 10), ';'};
                    std::memcpy(o, ref, 5);
                    o += 5;
                }
            }
        }
        n_ += o - begin;
    }
    // The whole document is expected to take about this many bytes.
    void expect(qsizetype total)
    {
        if (total > out_.size())
            out_.resize(total);
    }
    qsizetype size() const { return n_; }
    void finish() { out_.resize(n_); }

private:
    void addEscaped(const QByteArray& utf8)
    {
        QByteArray escaped;
        appendEscaped(escaped, utf8);
        add(escaped);
    }

    QByteArray& out_;
    qsizetype n_;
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
    RowWriter w(out);
    std::vector<QByteArray> prefixes; // ' NAME="'
    for (const QByteArray& name : names)
        prefixes.push_back(' ' + name + "=\"");
    const qsizetype start = w.size();
    constexpr int kSampleRows = 256;
    for (int r = 0; r < data.rowCount; ++r) {
        if (r == kSampleRows) // room for all rows like the first ones, and a tenth more
            w.expect(start + (w.size() - start) / kSampleRows * data.rowCount / 10 * 11);
        w.add("<ROW", 4);
        for (size_t i = 0; i < data.columns.size(); ++i) {
            const Column& c = data.columns[i];
            const auto ri = static_cast<size_t>(r);
            if (c.nulls[ri])
                continue;
            w.add(prefixes[i].constData(), prefixes[i].size());
            switch (c.type) {
            case FieldType::String:
            case FieldType::WideString:
            case FieldType::Memo:
                w.addText(c.text.view(ri));
                break;
            case FieldType::Integer:
            case FieldType::SmallInt:
            case FieldType::LargeInt: {
                char* at = w.room(24);
                w.advance(std::to_chars(at, at + 24, c.ints[ri]).ptr - at);
                break;
            }
            case FieldType::Float:
            case FieldType::Currency: {
                const double v = c.floats[ri];
                if (!std::isfinite(v)) {
                    w.add(QByteArray::number(v, 'g', QLocale::FloatingPointShortest));
                } else if (v == 0 && std::signbit(v)) {
                    w.add("-0", 2); // the shortest form would drop the sign of a negative zero
                } else {
                    char* at = w.room(32);
                    w.advance(shortestG(v, at) - at);
                }
                break;
            }
            case FieldType::Boolean:
                if (c.ints[ri])
                    w.add("TRUE", 4);
                else
                    w.add("FALSE", 5);
                break;
            case FieldType::Date:
                w.addDate(QDate::fromJulianDay(c.ints[ri]));
                break;
            case FieldType::Time:
                w.add(timeText(Column::decode(c.type, c.ints[ri]).toTime()));
                break;
            case FieldType::DateTime:
            case FieldType::TimeStamp: {
                const QDateTime dt = Column::decode(c.type, c.ints[ri]).toDateTime();
                QByteArray text;
                appendDate(text, dt.date());
                text.append('T').append(timeText(dt.time()));
                w.add(text);
                break;
            }
            case FieldType::Bytes:
                w.add(c.bytes[ri].toHex().toUpper());
                break;
            case FieldType::Unknown:
                break;
            }
            w.add("\"", 1);
        }
        w.add("/>", 2);
    }
    w.finish();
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

namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration;

// What the packet's header tells: the fields, the names the rows' attributes give them, and the
// ROWDATA element.
struct Header {
    std::vector<FieldDef> defs;
    std::vector<QByteArray> names;
    pugi::xml_node rowdata;
};

Header readHeader(const pugi::xml_document& doc)
{
    const pugi::xml_node packet = doc.child("DATAPACKET");
    if (!packet)
        throw Error(QStringLiteral("Az XML nem adatcsomag: hiányzik a DATAPACKET elem."));
    const pugi::xml_node fields = packet.child("METADATA").child("FIELDS");
    if (!fields)
        throw Error(QStringLiteral("Az adatcsomagból hiányzik a mezők leírása (METADATA/FIELDS)."));
    Header h;
    for (const pugi::xml_node f : fields.children("FIELD")) {
        FieldDef d;
        d.name = QString::fromUtf8(f.attribute("attrname").value());
        if (d.name.isEmpty())
            throw Error(QStringLiteral("Az adatcsomag egyik mezőjének nincs neve."));
        for (const FieldDef& o : h.defs) {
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
        h.defs.push_back(d);
        h.names.push_back(d.name.toUtf8());
    }
    if (h.defs.empty())
        throw Error(QStringLiteral("Az adatcsomagban nincs egy mező sem."));
    h.rowdata = packet.child("ROWDATA");
    if (!h.rowdata)
        throw Error(QStringLiteral("Az adatcsomagból hiányzik a ROWDATA elem."));
    return h;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters the document reader takes to begin an attribute's name, and to continue it.
bool isNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The entity or character reference at p (an '&') as the document reader decodes it in an
// attribute value: its code point, *after set past it. 0 for the forms left to that reader (an
// unknown entity, a reference without ';', one to NUL, a surrogate or beyond U+10FFFF).
char32_t reference(const char* p, const char* end, const char** after)
{
    const auto is = [p, end](const char* word, qsizetype n) {
        return end - p > n && std::memcmp(p + 1, word, static_cast<size_t>(n)) == 0;
    };
    if (is("amp;", 4)) {
        *after = p + 5;
        return '&';
    }
    if (is("lt;", 3)) {
        *after = p + 4;
        return '<';
    }
    if (is("gt;", 3)) {
        *after = p + 4;
        return '>';
    }
    if (is("quot;", 5)) {
        *after = p + 6;
        return '"';
    }
    if (is("apos;", 5)) {
        *after = p + 6;
        return '\'';
    }
    if (end - p < 2 || p[1] != '#')
        return 0;
    const char* q = p + 2;
    const bool hex = q < end && *q == 'x';
    if (hex)
        ++q;
    const char* const digits = q;
    char32_t v = 0;
    for (; q < end && *q != ';'; ++q) {
        const auto c = static_cast<unsigned char>(*q);
        unsigned d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            d = (c | 0x20) - 'a' + 10;
        else
            return 0;
        v = v * (hex ? 16 : 10) + d;
        if (v > 0x10FFFF)
            return 0;
    }
    if (q == end || q == digits || v == 0 || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *after = q + 1;
    return v;
}

void appendUtf8(QByteArray& out, char32_t v)
{
    if (v < 0x80) {
        out.append(static_cast<char>(v));
    } else if (v < 0x800) {
        out.append(static_cast<char>(0xC0 | (v >> 6)));
        out.append(static_cast<char>(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        out.append(static_cast<char>(0xE0 | (v >> 12)));
        out.append(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (v >> 18)));
        out.append(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (v & 0x3F)));
    }
}

// An attribute value's bytes as the document reader gives them: references decoded, each tab,
// line feed and carriage return made a space (a CR LF pair one space). False for a NUL or a
// reference `reference` leaves to that reader.
bool decodeValue(const char* p, const char* end, QByteArray& out)
{
    out.clear();
    while (p < end) {
        const char c = *p;
        if (c == '&') {
            const char* after = nullptr;
            const char32_t v = reference(p, end, &after);
            if (v == 0)
                return false;
            appendUtf8(out, v);
            p = after;
        } else if (c == '\r') {
            out.append(' ');
            p += p + 1 < end && p[1] == '\n' ? 2 : 1;
        } else if (c == '\n' || c == '\t') {
            out.append(' ');
            ++p;
        } else if (c == 0) {
            return false;
        } else {
            out.append(c);
            ++p;
        }
    }
    return true;
}

// A text value's UTF-16 units for the forms most texts take: printable ASCII, the five named
// entities, and UTF-8 sequences of two or three bytes for the characters of the BMP (but U+FEFF,
// U+FFFE and U+FFFF). At most one unit a byte. -1 for anything else (controls, other references,
// characters beyond the BMP, malformed UTF-8), which decodeValue and QString::fromUtf8 read.
qsizetype decodeText(const char* p, const char* end, char16_t* out)
{
    char16_t* o = out;
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x80) {
            if (c == '&') {
                const char* after = nullptr;
                const char32_t v = reference(p, end, &after);
                if (v == 0 || v >= 0x80 || v < 0x20)
                    return -1;
                *o++ = static_cast<char16_t>(v);
                p = after;
            } else {
                *o++ = c;
                ++p;
            }
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return -1;
            *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        if (c >= 0xE0 && c <= 0xEF) {
            if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return -1;
            const char32_t u = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFEFF || u >= 0xFFFE)
                return -1;
            *o++ = static_cast<char16_t>(u);
            p += 3;
            continue;
        }
        return -1;
    }
    return o - out;
}

// Reads the rows of a packet straight from its bytes, without a document tree: the document
// reader parses the packet with its rows cut out (so the header, the encoding and the place of
// ROWDATA are settled as before), the rows are scanned here and their values written into the
// columns. It takes ROW elements (self-closing or with an end tag and blanks between), blanks and
// comments between them; anything else, a fault or a value the general reading would refuse, and
// it gives up (nullopt): the document tree then reads the packet and reports its faults.
class DirectReader {
public:
    explicit DirectReader(const QByteArray& bytes) : bytes_(bytes) {}

    std::optional<TableData> read()
    {
        // The rows end where the last "</ROWDATA>" begins (near the end: found at once); an
        // earlier one among the rows stops the scan, as would anything else but rows.
        const std::string_view all(bytes_.constData(), static_cast<size_t>(bytes_.size()));
        constexpr std::string_view kOpen = "<ROWDATA>";
        const size_t open = all.find(kOpen);
        const size_t close = all.rfind("</ROWDATA>");
        if (open == std::string_view::npos || close == std::string_view::npos ||
            close < open + kOpen.size())
            return std::nullopt;
        const auto first = static_cast<qsizetype>(open + kOpen.size());
        QByteArray outer = bytes_.left(first);
        outer.append(bytes_.constData() + close, bytes_.size() - static_cast<qsizetype>(close));
        if (outer.contains('\0'))
            return std::nullopt;
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed =
            doc.load_buffer(outer.constData(), static_cast<size_t>(outer.size()), kParseOptions,
                            pugi::encoding_auto);
        if (!parsed || parsed.encoding != pugi::encoding_utf8)
            return std::nullopt;
        Header h;
        try {
            h = readHeader(doc);
        } catch (const Error&) {
            return std::nullopt;
        }
        // The ROWDATA element of the packet must be the one whose rows are cut out.
        if (h.rowdata.offset_debug() != static_cast<ptrdiff_t>(open + 1) ||
            h.rowdata.first_child())
            return std::nullopt;
        names_ = std::move(h.names);
        data_.reset(h.defs);
        if (!rows(bytes_.constData() + first, bytes_.constData() + close))
            return std::nullopt;
        data_.rowCount = static_cast<int>(rows_);
        return std::move(data_);
    }

private:
    // The rows from p to end, which is where "</ROWDATA>" begins.
    bool rows(const char* p, const char* const end)
    {
        const char* const begin = p;
        constexpr size_t kSampleRows = 256;
        while (true) {
            while (p < end && isSpace(*p))
                ++p;
            if (p == end)
                return true;
            if (*p != '<')
                return false;
            if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
                const std::string_view rest(p + 4, static_cast<size_t>(end - p - 4));
                const size_t close = rest.find("-->");
                // The document reader ends a comment at a NUL too, and calls it a fault.
                if (close == std::string_view::npos || rest.substr(0, close).find('\0') !=
                                                            std::string_view::npos)
                    return false;
                p += 4 + close + 3;
                continue;
            }
            if (end - p < 5 || std::memcmp(p, "<ROW", 4) != 0 ||
                !(isSpace(p[4]) || p[4] == '/' || p[4] == '>'))
                return false;
            p = row(p + 4, end);
            if (!p)
                return false;
            if (rows_ == kSampleRows) // room for all rows like the first ones, and a tenth more
                reserve(static_cast<double>(end - begin) / static_cast<double>(p - begin) * 1.1);
        }
    }

    // One ROW element from just after its name; returns where it ends, nullptr where it gives up.
    const char* row(const char* p, const char* const end)
    {
        size_t next = 0; // the field after the last one matched is tried first
        bool afterValue = false;
        while (true) {
            if (afterValue && p < end && isNameStart(*p))
                return nullptr; // a value must be followed by a blank, '/' or '>'
            afterValue = false;
            while (p < end && isSpace(*p))
                ++p;
            if (p == end)
                return nullptr;
            if (*p == '/') {
                if (end - p < 2 || p[1] != '>')
                    return nullptr;
                p += 2;
                break;
            }
            if (*p == '>') {
                ++p;
                while (p < end && isSpace(*p))
                    ++p;
                if (end - p < 6 || std::memcmp(p, "</ROW", 5) != 0)
                    return nullptr;
                p += 5;
                while (p < end && isSpace(*p))
                    ++p;
                if (p == end || *p != '>')
                    return nullptr;
                ++p;
                break;
            }
            if (!isNameStart(*p))
                return nullptr;
            const char* const name = p;
            while (p < end && isNameChar(*p))
                ++p;
            const size_t nameLength = static_cast<size_t>(p - name);
            while (p < end && isSpace(*p))
                ++p;
            if (p == end || *p != '=')
                return nullptr;
            ++p;
            while (p < end && isSpace(*p))
                ++p;
            if (p == end || (*p != '"' && *p != '\''))
                return nullptr;
            const char quote = *p++;
            const char* const value = p;
            p = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
            if (!p)
                return nullptr;
            const char* const valueEnd = p++;
            afterValue = true;
            const size_t i = fieldOf(name, nameLength, next);
            if (i == names_.size() || data_.columns[i].nulls.size() > rows_) {
                // Not a field, or not the first attribute of its name: only checked.
                if (std::memchr(value, 0, static_cast<size_t>(valueEnd - value)))
                    return nullptr;
            } else if (!take(data_.columns[i], value, valueEnd)) {
                return nullptr;
            }
            if (i != names_.size())
                next = i + 1;
        }
        for (Column& c : data_.columns) {
            if (c.nulls.size() == rows_)
                addNull(c);
        }
        ++rows_;
        return p;
    }

    size_t fieldOf(const char* name, size_t length, size_t guess) const
    {
        const auto is = [&](size_t i) {
            return static_cast<size_t>(names_[i].size()) == length &&
                   std::memcmp(names_[i].constData(), name, length) == 0;
        };
        if (guess < names_.size() && is(guess))
            return guess;
        for (size_t i = 0; i < names_.size(); ++i) {
            if (is(i))
                return i;
        }
        return names_.size();
    }

    // Writes a value into the column as the row's next one; false where the general reading
    // would refuse it or the value needs the document reader.
    bool take(Column& c, const char* v, const char* end)
    {
        switch (c.kind) {
        case ColumnKind::Text:
            if (c.type == FieldType::Unknown || end - v > qsizetype{UINT32_MAX})
                return false;
            if (!c.text.appendWritten(end - v,
                                      [v, end](char16_t* out) { return decodeText(v, end, out); })) {
                if (!decodeValue(v, end, value_))
                    return false;
                c.text.append(QString::fromUtf8(value_));
            }
            c.nulls.push_back(0);
            return true;
        case ColumnKind::Int: {
            qint64 x = 0;
            QDate d;
            if (c.type == FieldType::Integer || c.type == FieldType::SmallInt ||
                c.type == FieldType::LargeInt) {
                if (!plainInt(v, end, &x))
                    return general(c, v, end);
            } else if (c.type == FieldType::Boolean) {
                if (end - v == 4 && std::memcmp(v, "TRUE", 4) == 0)
                    x = 1;
                else if (!(end - v == 5 && std::memcmp(v, "FALSE", 5) == 0))
                    return general(c, v, end);
            } else if (c.type == FieldType::Date && plainDate(v, end, &d)) {
                x = d.toJulianDay();
            } else {
                return general(c, v, end);
            }
            c.ints.push_back(x);
            c.nulls.push_back(0);
            return true;
        }
        case ColumnKind::Float: {
            double x = 0;
            if (!plainFloat(v, end, &x))
                return general(c, v, end);
            c.floats.push_back(storedFloat(x));
            c.nulls.push_back(0);
            return true;
        }
        case ColumnKind::Bytes:
            return general(c, v, end);
        }
        return false;
    }

    // A value through the reading of the document tree's path.
    bool general(Column& c, const char* v, const char* end)
    {
        if (!decodeValue(v, end, value_))
            return false;
        const QVariant x = parseValue(c.type, value_.constData());
        if (!x.isValid())
            return false;
        addNull(c);
        c.set(static_cast<int>(rows_), x);
        return true;
    }

    void addNull(Column& c)
    {
        c.nulls.push_back(1);
        switch (c.kind) {
        case ColumnKind::Text:
            c.text.append({});
            break;
        case ColumnKind::Int:
            c.ints.push_back(0);
            break;
        case ColumnKind::Float:
            c.floats.push_back(0.0);
            break;
        case ColumnKind::Bytes:
            c.bytes.emplace_back();
            break;
        }
    }

    // Room for `factor` times the rows read so far.
    void reserve(double factor)
    {
        const double rows = static_cast<double>(rows_) * factor;
        if (!(rows < INT_MAX))
            return;
        for (Column& c : data_.columns) {
            c.reserve(static_cast<int>(rows));
            if (c.kind == ColumnKind::Text)
                c.text.reserveUnits(static_cast<qsizetype>(
                    static_cast<double>(c.text.usedUnits()) * factor));
        }
    }

    const QByteArray& bytes_;
    std::vector<QByteArray> names_;
    TableData data_;
    size_t rows_ = 0;
    QByteArray value_; // a value decoded the general way
};

} // namespace

std::optional<TableData> DataPacketXml::readDirectly(const QByteArray& bytes)
{
    return DirectReader(bytes).read();
}

TableData DataPacketXml::read(const QByteArray& bytes)
{
    if (std::optional<TableData> data = readDirectly(bytes))
        return *std::move(data);
    return readTree(bytes);
}

TableData DataPacketXml::readTree(const QByteArray& bytes)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), kParseOptions,
                        pugi::encoding_auto);
    if (!parsed)
        throw Error(QStringLiteral("Hibás XML adatcsomag: %1 (%2. bájt).")
                        .arg(QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset + 1));
    const Header h = readHeader(doc);
    const std::vector<FieldDef>& defs = h.defs;
    const std::vector<QByteArray>& names = h.names;

    TableData data;
    data.reset(defs);
    std::vector<pugi::xml_node> rowNodes; // found once: the rows are a long list to walk
    for (const pugi::xml_node row : h.rowdata.children("ROW"))
        rowNodes.push_back(row);
    const int rows = static_cast<int>(rowNodes.size());
    for (Column& c : data.columns)
        c.resize(rows);
    // A row's attributes are matched to the fields in one pass over them, the field after the
    // last one matched tried first: this program writes them in the fields' order. The first
    // attribute of a name counts, as xml_node::attribute finds it.
    std::vector<pugi::xml_attribute> values(defs.size());
    const auto fieldOf = [&names](const char* name, size_t guess) {
        if (guess < names.size() && std::strcmp(names[guess].constData(), name) == 0)
            return guess;
        for (size_t i = 0; i < names.size(); ++i) {
            if (std::strcmp(names[i].constData(), name) == 0)
                return i;
        }
        return names.size();
    };
    int r = 0;
    for (const pugi::xml_node row : rowNodes) {
        std::fill(values.begin(), values.end(), pugi::xml_attribute());
        size_t next = 0;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            const size_t i = fieldOf(a.name(), next);
            if (i == names.size())
                continue;
            if (!values[i])
                values[i] = a;
            next = i + 1;
        }
        for (size_t i = 0; i < defs.size(); ++i) {
            const pugi::xml_attribute a = values[i];
            if (!a)
                continue;
            Column& c = data.columns[i];
            if (c.kind == ColumnKind::Text && c.type != FieldType::Unknown) { // texts as they are
                c.text.set(static_cast<size_t>(r), QString::fromUtf8(a.value()));
                c.nulls[static_cast<size_t>(r)] = 0;
                continue;
            }
            const QVariant v = parseValue(defs[i].type, a.value());
            if (!v.isValid())
                throw Error(QStringLiteral("Az adatcsomag %1. sorában a(z) %2 mező értéke hibás: "
                                           "\"%3\".")
                                .arg(r + 1)
                                .arg(defs[i].name, QString::fromUtf8(a.value())));
            c.set(r, v);
        }
        ++r;
    }
    data.rowCount = rows;
    return data;
}

} // namespace platform
