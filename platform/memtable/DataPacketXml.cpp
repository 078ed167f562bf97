/*
 * Converts a TableData to and from the XML data packet. write builds the declaration,
 * METADATA/FIELDS, PARAMS and an empty ROWDATA with pugixml and saves it raw. It then cuts off the
 * empty ROWDATA and its closing tags and appends the rows as bytes through RowWriter. read first
 * tries readDirectly and falls back to readTree, which loads the whole tree, takes the fields from
 * readHeader and turns each ROW attribute into a value through parseValue. The value forms write
 * produces (yyyyMMdd, hh:mm:sszzz, TRUE/FALSE, uppercase hex) are the forms parseValue and the
 * plain readers accept first.
 */
#include "platform/memtable/DataPacketXml.h"
#include "platform/memtable/DataPacketXmlParts.h"

#include "platform/Error.h"
#include "platform/text/NumberText.h"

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

namespace platform {

namespace {

// The fieldtype attribute and the optional SUBTYPE attribute written for one field type.
struct XmlType {
    const char* fieldtype;
    const char* subtype; // nullptr: none
};

// Memo and Bytes share "bin.hex" and differ only in SUBTYPE, which fieldTypeOf reads back. Unknown
// falls through to plain "string", so every field gets some fieldtype.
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

// The reverse of xmlType, case-insensitive on both attributes and wider than what xmlType writes:
// ui4 maps to Integer, i1/ui1/ui2 to SmallInt, and r4/fixed/fixedFMT to Float unless the subtype
// is Money. For bin.hex, only "Text" or "WideText" give Memo; any other subtype, or none, gives
// Bytes. On false *t is left untouched and readHeader raises.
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

// zzz is milliseconds, three digits written straight after the seconds with no point. For example,
// 13:05:09 and 42 ms give "13:05:09042", which is the first form parseTime tries.
QByteArray timeText(const QTime& t)
{
    return t.toString(QStringLiteral("hh:mm:sszzz")).toLatin1();
}

// yyyyMMdd into 8 bytes for the years 0 to 9999; false for the others.
bool writeDate(char* text, const QDate& d)
{
    // For example, year 42, month 3 and day 7 give "00420307": each part is split into decimal
    // digits and zero-padded by position.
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
    // Years beyond 9999 keep all their digits. For example, year 10000, month 1 and day 2 give
    // "100000102", which is longer than the eight bytes writeDate produces.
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
    // Copies each run of ordinary bytes in one append and stops only at a control byte or one of
    // the three specials. Bytes of 128 and above pass unchanged, so UTF-8 sequences survive
    // intact. '>' and the apostrophe stay as they are, since values sit between double quotes.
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
        // Always two decimal digits: tab (9) becomes "&#09;" and 31 becomes "&#31;".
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

// Formats are tried in order and the first valid one wins. The compact millisecond form that
// timeText writes comes first. "hh:mm" alone gives zero seconds, and an invalid QTime means no
// format fits.
QTime parseTime(const QString& s)
{
    for (const char* f : {"hh:mm:sszzz", "hh:mm:ss.zzz", "hh:mm:ss", "hh:mm"}) {
        const QTime t = QTime::fromString(s, QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    return {};
}

// The compact form write produces is tried first, then the dashed form.
QDate parseDate(const QString& s)
{
    for (const char* f : {"yyyyMMdd", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace

namespace packet {

// The plain forms this program writes, read without building a text first; false sends the
// value to the general reading below, which accepts the same and more.
bool plainInt(const char* raw, const char* end, qint64* v)
{
    // from_chars accepts a leading '-' but not '+' or blanks. The whole text must be consumed and
    // must not be empty. So "-42" is read here, while " 42" returns false and is trimmed and
    // accepted by parseValue. An out-of-range number also returns false.
    const auto [at, ec] = std::from_chars(raw, end, *v);
    return ec == std::errc() && at == end && at != raw;
}

bool plainFloat(const char* raw, const char* end, double* v)
{
    // Digits, a point, a sign and an exponent only: no blanks, "+", "inf" or "nan".
    bool nonZeroDigit = false;
    // Only the mantissa, before any exponent, is checked for a non-zero digit. This is how a true
    // zero such as "0.000" is told apart from a value that underflowed to zero.
    for (const char* c = raw; c < end; ++c) {
        if (*c == 'e' || *c == 'E')
            break;
        nonZeroDigit = nonZeroDigit || (*c >= '1' && *c <= '9');
    }
    if (raw == end || *raw == '+')
        return false;
    // isnormal rejects inf, nan, zero and subnormals. So "1e-310" (subnormal, with a non-zero
    // digit) returns false and goes to the general reading, while "0.0" passes through the zero
    // case.
    const auto [at, ec] = std::from_chars(raw, end, *v);
    // Tiny values that lose precision or vanish are left to the general reading's rules.
    return ec == std::errc() && at == end && (std::isnormal(*v) || (*v == 0 && !nonZeroDigit));
}

// yyyyMMdd
bool plainDate(const char* raw, const char* end, QDate* d)
{
    // Exactly eight ASCII digits are required. The QDate constructor then rejects impossible
    // parts, such as month 13 or day 31 in a 30-day month, by producing an invalid date.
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

// Only integer, float and date fields have a fast form; every other type goes to the general
// reading. raw must be NUL-terminated because its end is found with strlen.
static std::optional<QVariant> parsePlainValue(FieldType type, const char* raw)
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
    // The fast forms are tried first; a value they refuse is decoded to a QString and read again
    // below.
    if (std::optional<QVariant> plain = parsePlainValue(type, raw))
        return *std::move(plain);
    const QString s = QString::fromUtf8(raw);
    bool ok = false;
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
        // Text is returned exactly as decoded from UTF-8, with no trimming.
        return s;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        // Surrounding blanks are trimmed. Every integer width is stored as qint64, and no range
        // check for SmallInt or Integer is done here.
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
        // Only the words TRUE and FALSE, in any letter case, are accepted; digits such as 1 or 0
        // are refused.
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
        // The date and the time are split at the first 'T'. Without a 'T', the whole text is read
        // as a date at midnight.
        const int sep = t.indexOf(QLatin1Char('T'));
        const QDate d = parseDate(sep < 0 ? t : t.left(sep));
        const QTime tm = sep < 0 ? QTime(0, 0) : parseTime(t.mid(sep + 1));
        if (!d.isValid() || !tm.isValid())
            return {};
        const QDateTime dt(d, tm);
        return dt.isValid() ? QVariant(dt) : QVariant(); // not in the hour daylight saving skips
    }
    case FieldType::Bytes: {
        // The text must be trimmed hex of even length, in either letter case. An empty value gives
        // an empty byte array, which is a valid value and not a null.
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

} // namespace packet

namespace {

// Collects pugixml's save output into one QByteArray.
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
    // n_ is the written length, while out_'s size is capacity that may run past n_ with unused
    // bytes until finish. Writing starts at the end of whatever out already holds.
    explicit RowWriter(QByteArray& out) : out_(out), n_(out.size()) {}
    // Room for k bytes at the end.
    char* room(qsizetype k)
    {
        // The buffer doubles, or grows to the exact need if that is larger. For example, size
        // 1000, n_ 990 and k 24 grow it to 2000. Any pointer from an earlier room call is stale
        // after this.
        if (n_ + k > out_.size())
            out_.resize(std::max(out_.size() * 2, n_ + k));
        return out_.data() + n_;
    }
    // Counts k bytes written into the last room call; k must not exceed what was asked for.
    void advance(qsizetype k) { n_ += k; }
    void add(const char* p, qsizetype k)
    {
        std::memcpy(room(k), p, static_cast<size_t>(k));
        n_ += k;
    }
    void add(const QByteArray& b) { add(b.constData(), b.size()); }
    void addDate(const QDate& d)
    {
        // If writeDate refuses the year, nothing has been counted, so add writes the longer text
        // from the same position.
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
                // n_ has not yet moved in this call, so the general path overwrites the bytes
                // written so far with the whole text.
                if (u >= 0xD800 && u <= 0xDFFF) { // surrogates: the general way
                    addEscaped(text.toUtf8());
                    return;
                }
                // Two-byte form: for example, U+00E9 becomes C3 A9.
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
                // The units before the NUL are still counted when n_ is advanced below.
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
                    // A control unit below 32 uses two decimal digits, the same as appendEscaped;
                    // a line feed becomes "&#10;".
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
        // Only grows the buffer and never shrinks it; n_ is unchanged.
        if (total > out_.size())
            out_.resize(total);
    }
    qsizetype size() const { return n_; }
    // Cuts off the unused capacity so that later appends follow the written bytes directly.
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

// A letter or '_' first, then letters, digits, '_', '-' or '.', all judged by Unicode category.
// The names are written unescaped into the row bytes, so each one must be usable as an attribute
// name.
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
        // The UTF-8 names are kept to build the per-field prefixes used for the rows.
        names.push_back(d.name.toUtf8());
        pugi::xml_node f = fields.append_child("FIELD");
        f.append_attribute("attrname") = names.back().constData();
        const XmlType xt = xmlType(d.type);
        f.append_attribute("fieldtype") = xt.fieldtype;
        // String WIDTH is in characters. WideString WIDTH is in bytes, so size 50 becomes WIDTH
        // 100, which readHeader halves back. Widening to long long before doubling keeps the
        // product from overflowing int.
        if (d.type == FieldType::String && d.size > 0)
            f.append_attribute("WIDTH") = d.size;
        if (d.type == FieldType::WideString && d.size > 0)
            f.append_attribute("WIDTH") = static_cast<long long>(d.size) * 2; // bytes
        if (xt.subtype)
            f.append_attribute("SUBTYPE") = xt.subtype;
        if (d.required)
            f.append_attribute("required") = "true";
    }
    // PARAMS is placed inside METADATA, the parent of FIELDS, as an empty element.
    fields.parent().append_child("PARAMS");
    packet.append_child("ROWDATA");
    ByteWriter writer;
    // format_raw adds no indentation, so the output ends exactly with the empty ROWDATA and the
    // closing DATAPACKET tag, which the assertion below relies on.
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // With no rows, the self-closing ROWDATA is kept as it is.
    if (data.rowCount == 0)
        return writer.out;
    // The rows are written here as the document would write them, without a node per value:
    // <ROW NAME="value" .../>, escaped as in any attribute.
    QByteArray& out = writer.out;
    const QByteArray emptyRows("<ROWDATA/></DATAPACKET>");
    Q_ASSERT(out.endsWith(emptyRows));
    // The self-closing ROWDATA and the packet's end tag are removed, and ROWDATA is reopened as an
    // element to hold the rows.
    out.chop(emptyRows.size());
    out.append("<ROWDATA>");
    RowWriter w(out);
    // For example, field NEV gives the prefix ` NEV="`, with the leading blank that separates it
    // from the previous attribute.
    std::vector<QByteArray> prefixes; // ' NAME="'
    for (const QByteArray& name : names)
        prefixes.push_back(' ' + name + "=\"");
    const qsizetype start = w.size();
    constexpr int kSampleRows = 256;
    for (int r = 0; r < data.rowCount; ++r) {
        // The estimate is the average bytes per row so far, times the row count, plus a tenth. For
        // example, 25600 bytes over 256 rows is 100 per row; for 10000 rows, 100*10000/10*11
        // reserves 1,100,000 bytes after start.
        if (r == kSampleRows) // room for all rows like the first ones, and a tenth more
            w.expect(start + (w.size() - start) / kSampleRows * data.rowCount / 10 * 11);
        w.add("<ROW", 4);
        for (size_t i = 0; i < data.columns.size(); ++i) {
            const Column& c = data.columns[i];
            const auto ri = static_cast<size_t>(r);
            // A null value is written as no attribute at all.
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
                // Any qint64 in decimal, sign included, takes at most 20 of these 24 bytes.
                char* at = w.room(24);
                w.advance(std::to_chars(at, at + 24, c.ints[ri]).ptr - at);
                break;
            }
            case FieldType::Float:
            case FieldType::Currency: {
                const double v = c.floats[ri];
                // Infinities and NaN are written in Qt's text form rather than through NumberText.
                if (!std::isfinite(v)) {
                    w.add(QByteArray::number(v, 'g', QLocale::FloatingPointShortest));
                } else if (v == 0 && std::signbit(v)) {
                    w.add("-0", 2); // the shortest form would drop the sign of a negative zero
                } else {
                    // QByteArray::number(v, 'g', QLocale::FloatingPointShortest), without the
                    // QString Qt makes on the way
                    static const NumberText plain{QLocale::c()};
                    char16_t text[NumberText::kMaxUnits];
                    const int n = plain.write(v, text); // a finite number in the C locale
                    // Each UTF-16 unit is narrowed to one byte. This relies on the C locale's
                    // digits, sign, point and exponent all being ASCII.
                    char* at = w.room(n);
                    std::copy(text, text + n, at);
                    w.advance(n);
                }
                break;
            }
            case FieldType::Boolean:
                // Any non-zero stored integer is written as TRUE.
                if (c.ints[ri])
                    w.add("TRUE", 4);
                else
                    w.add("FALSE", 5);
                break;
            case FieldType::Date:
                // Dates are stored as Julian day numbers, the same way readDirectly stores them
                // through toJulianDay.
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
                // The result has the form yyyyMMddThh:mm:sszzz, which parseValue splits at the
                // 'T'.
                text.append('T').append(timeText(dt.time()));
                w.add(text);
                break;
            }
            case FieldType::Bytes:
                // Two uppercase hex digits are written per byte; parseValue accepts either letter
                // case.
                w.add(c.bytes[ri].toHex().toUpper());
                break;
            case FieldType::Unknown:
                break;
            }
            w.add("\"", 1);
        }
        w.add("/>", 2);
    }
    // Must come before the tail is appended; otherwise the tail would land after the unused
    // capacity bytes.
    w.finish();
    out.append("</ROWDATA></DATAPACKET>");
    return out;
}

bool DataPacketXml::recognizes(const QByteArray& bytes)
{
    // Skips a UTF-8 byte order mark and any ASCII blanks, then checks only that the next byte is
    // '<'. Any XML-like text passes, and read decides the rest.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i])))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

namespace packet {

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
        // Duplicate names are checked case-insensitively here, although rows are matched to fields
        // case-sensitively.
        for (const FieldDef& o : h.defs) {
            if (o.name.compare(d.name, Qt::CaseInsensitive) == 0)
                throw Error(
                    QStringLiteral("A(z) %1 mező kétszer szerepel az adatcsomagban.").arg(d.name));
        }
        const QString ft = QString::fromUtf8(f.attribute("fieldtype").value());
        if (!fieldTypeOf(ft, QString::fromUtf8(f.attribute("SUBTYPE").value()), &d.type))
            throw Error(QStringLiteral("A(z) %1 mező típusa (\"%2\") nem ismert.").arg(d.name, ft));
        // A missing or non-numeric WIDTH reads as 0. A WideString WIDTH is halved, so 101 becomes
        // 50. The INT_MAX check comes before the narrowing cast, and negative sizes become 0 for
        // types hasSize accepts.
        const long long width = f.attribute("WIDTH").as_llong(0);
        const long long size = d.type == FieldType::WideString ? width / 2 : width;
        if (size > INT_MAX)
            throw Error(QStringLiteral("A(z) %1 mező mérete túl nagy: %2.").arg(d.name).arg(width));
        if (hasSize(d.type))
            d.size = static_cast<int>(std::max(size, 0LL));
        // pugixml's as_bool reads a value starting with 1, t, T, y or Y as true.
        d.required = f.attribute("required").as_bool(false);
        h.defs.push_back(d);
        // The UTF-8 names are kept for byte comparison with the raw attribute names of the rows.
        h.names.push_back(d.name.toUtf8());
    }
    if (h.defs.empty())
        throw Error(QStringLiteral("Az adatcsomagban nincs egy mező sem."));
    // ROWDATA must be present, even when it is empty.
    h.rowdata = packet.child("ROWDATA");
    if (!h.rowdata)
        throw Error(QStringLiteral("Az adatcsomagból hiányzik a ROWDATA elem."));
    return h;
}

} // namespace packet

TableData DataPacketXml::read(const QByteArray& bytes)
{
    if (std::optional<TableData> data = readDirectly(bytes))
        return *std::move(data);
    return readTree(bytes);
}

TableData DataPacketXml::readTree(const QByteArray& bytes)
{
    pugi::xml_document doc;
    // encoding_auto detects the encoding from a BOM or the declaration. pugixml hands values back
    // as UTF-8, which fromUtf8 below expects.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), packet::kParseOptions,
                        pugi::encoding_auto);
    if (!parsed)
        throw Error(QStringLiteral("Hibás XML adatcsomag: %1 (%2. bájt).")
                        .arg(QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset + 1));
    const packet::Header h = packet::readHeader(doc);
    const std::vector<FieldDef>& defs = h.defs;
    const std::vector<QByteArray>& names = h.names;

    TableData data;
    data.reset(defs);
    std::vector<pugi::xml_node> rowNodes; // found once: the rows are a long list to walk
    // The rows are counted before anything is stored, so each column is resized once to its final
    // length.
    for (const pugi::xml_node row : h.rowdata.children("ROW"))
        rowNodes.push_back(row);
    const int rows = static_cast<int>(rowNodes.size());
    for (Column& c : data.columns)
        c.resize(rows);
    // A row's attributes are matched to the fields in one pass over them, the field after the
    // last one matched tried first: this program writes them in the fields' order. The first
    // attribute of a name counts, as xml_node::attribute finds it.
    std::vector<pugi::xml_attribute> values(defs.size());
    // Names are matched exactly and case-sensitively, trying the guess first. names.size() marks
    // an attribute that names no field, and such attributes are ignored.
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
        // For example, with fields A, B and C and a row with A and C: A matches its guess of 0 and
        // next becomes 1; for C, the guess B fails and the full scan finds 2. A repeated attribute
        // name keeps its first value.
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
            // Text columns store the value as pugixml decoded it and skip parseValue; only other
            // kinds are parsed and can fail.
            if (c.kind == ColumnKind::Text && c.type != FieldType::Unknown) { // texts as they are
                c.text.set(static_cast<size_t>(r), QString::fromUtf8(a.value()));
                c.nulls[static_cast<size_t>(r)] = 0;
                continue;
            }
            const QVariant v = packet::parseValue(defs[i].type, a.value());
            // The error gives the row number counted from 1, the field name and the raw value.
            if (!v.isValid())
                throw Error(QStringLiteral("Az adatcsomag %1. sorában a(z) %2 mező értéke hibás: "
                                           "\"%3\".")
                                .arg(r + 1)
                                .arg(defs[i].name, QString::fromUtf8(a.value())));
            c.set(r, v);
        }
        ++r;
    }
    // rowCount is set only after every row is stored, because an error raised above leaves no
    // TableData to return.
    data.rowCount = rows;
    return data;
}

} // namespace platform
