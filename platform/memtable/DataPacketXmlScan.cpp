// The row scanner of the XML data packet: the ROW elements read straight from the document's
// bytes into the columns, without a document tree.
#include "platform/memtable/DataPacketXml.h"
#include "platform/memtable/DataPacketXmlParts.h"

#include "platform/Error.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

namespace platform {

namespace {

using namespace packet;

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
        if (h.rowdata.offset_debug() != static_cast<ptrdiff_t>(open + 1) || h.rowdata.first_child())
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
                if (close == std::string_view::npos ||
                    rest.substr(0, close).find('\0') != std::string_view::npos)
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
            if (!c.text.appendWritten(
                    end - v, [v, end](char16_t* out) { return decodeText(v, end, out); })) {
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
                c.text.reserveUnits(
                    static_cast<qsizetype>(static_cast<double>(c.text.usedUnits()) * factor));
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

} // namespace platform
