/*
 * Reads and edits a spreadsheet package, a zip archive of XML parts. open parses the package
 * relationships, the workbook and its relationships, the shared strings, the styles, and each
 * worksheet with its tables into pugixml documents held by Impl, and indexes rows and cells by
 * number. Cell getters and setters work on those trees. Edits set dirty flags or record entries in
 * changedParts and removedParts. saveAs copies the original file, replaces only those parts in the
 * copy, streams edited sheets through DeflatedPart, and commits the copy. deleteColumns carries a
 * deletion through cells, formulas on every sheet, widths, merges, filters, views, tables, rules
 * and defined names.
 */
#include "platform/workbook/OoxmlWorkbook.h"

#include "platform/Error.h"
#include "platform/os/AtomicFile.h"
#include "platform/workbook/CellAddress.h"
#include "platform/workbook/FormulaRefs.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace platform {

namespace {

// The longest text a cell may hold. setCell rejects a longer text before it touches the cell.
constexpr int kMaxCellText = 32767;
// The deflate level used both for sheets compressed here and for the other changed parts handed to
// the archive.
constexpr zip_uint32_t kCompressionLevel = 6;

// Collects serialised XML in one string, for parts that are held whole.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override
    {
        out.append(static_cast<const char*>(data), size);
    }
};

std::string toXml(const pugi::xml_document& doc)
{
    StringWriter w;
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return w.out;
}

// A part deflated while it is serialised, handed to the archive as deflated data: the text of
// a large sheet is never held whole, and the archive copies the part as it stands.
class DeflatedPart : public pugi::xml_writer {
public:
    // Negative window bits give raw deflate data with no zlib header or trailer, which is the form
    // a zip entry stores. Memory level 8 and the default strategy are used.
    DeflatedPart()
    {
        zip_error_init(&error_);
        if (deflateInit2(&z_, static_cast<int>(kCompressionLevel), Z_DEFLATED, -MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error(QStringLiteral("Cannot compress a workbook part"));
    }
    ~DeflatedPart() override
    {
        deflateEnd(&z_);
        zip_error_fini(&error_);
    }
    DeflatedPart(const DeflatedPart&) = delete;
    DeflatedPart& operator=(const DeflatedPart&) = delete;

    // Data is fed in slices of at most 2^30 bytes, because zlib counts lengths in uInt. The CRC
    // and size_ cover the uncompressed bytes, which the archive's STAT query reports.
    void write(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const Bytef*>(data);
        for (size_t left = size; left > 0;) {
            const auto n = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
            crc_ = crc32(crc_, bytes, n);
            deflateSome(bytes, n, Z_NO_FLUSH);
            bytes += n;
            left -= n;
        }
        size_ += size;
    }
    // Must be called once, after the document has been saved into this writer and before the
    // archive reads source. It drives the deflate stream to its end.
    void finish() { deflateSome(nullptr, 0, Z_FINISH); }

    // The archive's view of the part (a zip_source_function callback).
    static zip_int64_t source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        // state is the DeflatedPart given to zip_source_function. It must stay alive until
        // zip_close, which is when the archive reads it.
        auto& p = *static_cast<DeflatedPart*>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Each open restarts at the beginning of the compressed bytes.
            p.read_ = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Returns 0 once every byte has been handed out, which ends the read.
            const size_t n = std::min<size_t>(len, p.out_.size() - p.read_);
            std::memcpy(data, p.out_.data() + p.read_, n);
            p.read_ += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            // size and crc describe the uncompressed XML, while comp_size gives the length of the
            // deflated bytes in out_.
            st->size = p.size_;
            st->comp_size = p.out_.size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = static_cast<zip_uint32_t>(p.crc_);
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&p.error_, data, len);
        case ZIP_SOURCE_SUPPORTS:
            // Only these commands are offered. Any other command reaching the callback sets
            // ZIP_ER_OPNOTSUPP and returns -1.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&p.error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    // Calls deflate until it no longer fills the 64 KiB stack buffer; with Z_FINISH it keeps going
    // until the stream ends. Every chunk is appended to out_.
    void deflateSome(const Bytef* data, uInt size, int flush)
    {
        // The const_cast is there only because zlib's input pointer is not const; deflate reads
        // the input and does not write to it.
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = size;
        Bytef buf[65536];
        int r = Z_OK;
        do {
            z_.next_out = buf;
            z_.avail_out = sizeof buf;
            r = deflate(&z_, flush);
            // Only Z_STREAM_ERROR throws. Z_BUF_ERROR, which deflate returns when it can make no
            // progress, ends the loop quietly.
            if (r == Z_STREAM_ERROR)
                throw Error(QStringLiteral("Cannot compress a workbook part"));
            out_.append(reinterpret_cast<const char*>(buf), sizeof buf - z_.avail_out);
        } while (z_.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    }

    z_stream z_{};
    std::string out_;
    // The running CRC starts from the value crc32 gives for no data.
    uLong crc_ = crc32(0, nullptr, 0);
    zip_uint64_t size_ = 0;
    // How far the archive has read into out_; reset on each open.
    size_t read_ = 0;
    zip_error_t error_;
};

QString qs(const char* s)
{
    return QString::fromUtf8(s);
}

// Folder part of a part name ("xl/workbook.xml" -> "xl/").
std::string folderOf(const std::string& part)
{
    const auto pos = part.rfind('/');
    return pos == std::string::npos ? std::string() : part.substr(0, pos + 1);
}

// Part name a relationship target points to, relative to the folder of its source part.
std::string resolveTarget(const std::string& folder, std::string target)
{
    // A leading '/' makes the target a name from the package root.
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    std::string base = folder;
    // Each "../" drops the last folder of base. For example, folder "xl/worksheets/" with
    // "../tables/table1.xml" gives "xl/tables/table1.xml". Going past the root leaves base empty.
    while (target.rfind("../", 0) == 0) {
        target.erase(0, 3);
        if (!base.empty())
            base.pop_back();
        const auto pos = base.rfind('/');
        base = pos == std::string::npos ? std::string() : base.substr(0, pos + 1);
    }
    return base + target;
}

std::string relsPartOf(const std::string& part)
{
    const auto pos = part.rfind('/');
    const std::string folder = pos == std::string::npos ? std::string() : part.substr(0, pos + 1);
    const std::string name = pos == std::string::npos ? part : part.substr(pos + 1);
    // For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
    return folder + "_rels/" + name + ".rels";
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The value of the attribute "r:id" whatever the namespace prefix is.
const char* relationshipId(const pugi::xml_node& node)
{
    for (pugi::xml_attribute a : node.attributes()) {
        const std::string name = a.name();
        // The first attribute named "id", or with any prefix before ":id", is the one returned.
        if (name == "id" || endsWith(name, ":id"))
            return a.value();
    }
    return "";
}

// Only the built-in ids listed here are known. Any other id reads as "General", which holds none
// of the letters isDateFormat looks for, so it counts as no date.
QString builtinFormat(int id)
{
    switch (id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 14:
        return QStringLiteral("mm-dd-yy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("m/d/yy h:mm");
    case 49:
        return QStringLiteral("@");
    default:
        return QStringLiteral("General");
    }
}

bool isDateFormat(const QString& code)
{
    // Letters of date and time parts outside quoted text and brackets.
    bool quoted = false, bracket = false;
    for (QChar c : code) {
        // A '"' opens or closes quoted text, and brackets such as "[Red]" are skipped. So
        // "yyyy.mm.dd" counts as a date, while "0.00" and "[Red]0" do not.
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'[')
            bracket = true;
        else if (c == u']')
            bracket = false;
        else if (!quoted && !bracket && QStringLiteral("dmyhsDMYHS").contains(c))
            return true;
    }
    return false;
}

// Texts of cells escape characters XML cannot carry (and a literal escape) as _xHHHH_.
QString decodeText(const char* utf8)
{
    QString text = QString::fromUtf8(utf8);
    // Without "_x" there is nothing to decode, so the regular expression is not used.
    if (!text.contains(QLatin1String("_x")))
        return text;
    // Each _xHHHH_ becomes the UTF-16 unit HHHH. "_x005F_" gives '_', which is how encodeText
    // protects a literal escape: "_x005F_x0041_" reads back as "_x0041_", because matching resumes
    // after the first escape.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

// The inverse of decodeText. A text with no "_x" and no control character other than tab and
// newline is returned as UTF-8 unchanged. Otherwise the '_' of a literal "_xHHHH_" is written as
// "_x005F_", and each other control character becomes an escape; for example a carriage return
// becomes "_x000D_".
QByteArray encodeText(const QString& text)
{
    bool plain = !text.contains(QLatin1String("_x"));
    for (qsizetype i = 0; plain && i < text.size(); ++i)
        plain = text[i].unicode() >= 0x20 || text[i] == u'\t' || text[i] == u'\n';
    if (plain)
        return text.toUtf8();
    static const QRegularExpression literal(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString t = text;
    t.replace(literal, QStringLiteral("_x005F_\\1"));
    QString out;
    for (QChar c : t) {
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n')
            out += QStringLiteral("_x%1_")
                       .arg(c.unicode(), 4, 16, QChar(u'0'))
                       .toUpper()
                       .replace(QLatin1String("_X"), QLatin1String("_x"));
        else
            out += c;
    }
    return out.toUtf8();
}

int cellColumn(const pugi::xml_node& c)
{
    int row = 0, column = 0;
    // Returns 0 when "r" does not parse. open gives every indexed cell a readable "r".
    parseCellName(qs(c.attribute("r").value()), row, column);
    return column;
}

// A cell's name ("B3") in a buffer, without a text object per cell.
const char* cellRef(char (&buf)[16], int row, int column)
{
    // At most three letters are produced, which reaches the last column, XFD. The 16-byte buffer
    // holds those three letters, the seven digits of kMaxSheetRow and the terminating zero.
    char letters[4];
    int n = 0;
    for (; column > 0 && n < 3; column = (column - 1) / 26)
        letters[n++] = static_cast<char>('A' + (column - 1) % 26);
    int i = 0;
    while (n > 0)
        buf[i++] = letters[--n];
    std::snprintf(buf + i, sizeof buf - static_cast<size_t>(i), "%d", row);
    return buf;
}

// The first cell of a range ("B2:D5" -> row 2, column 2); false when it names none.
bool rangeStart(const QString& range, int& row, int& column)
{
    // section takes the text before the first ':', or all of it when there is none.
    return parseCellName(range.section(u':', 0, 0), row, column);
}

QString text(const pugi::xml_node& n)
{
    return qs(n.text().get());
}

void setText(pugi::xml_node n, const QString& value)
{
    n.text() = value.toUtf8().constData();
}

void setAttr(pugi::xml_node n, const char* name, const QString& value)
{
    // An existing attribute keeps its place among the others; a missing one is added at the end.
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a = value.toUtf8().constData();
}

// The children of a node with that name, taken before any is removed.
std::vector<pugi::xml_node> childList(pugi::xml_node n, const char* name)
{
    // The nodes are copied into a vector, so removing one while looping over the result does not
    // disturb the iteration.
    return {n.children(name).begin(), n.children(name).end()};
}

// The local part of a name ("x14:dataValidation" -> "dataValidation").
std::string localName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

} // namespace

// Holds the parsed parts of one open workbook and records what save must write: dirty flags on
// sheets, tables and the workbook, plus changedParts and removedParts. A changedParts entry with
// an empty value only marks a part whose document save serialises; content types and styles are
// marked this way.
struct OoxmlWorkbook::Impl {
    // A row and its cells by column, in order: a cell is found and added without reading the
    // names of the others.
    struct Row {
        // The row element. cells holds (column, c element) pairs in ascending column order.
        pugi::xml_node node;
        std::vector<std::pair<int, pugi::xml_node>> cells;
        // One template serves both the const and the non-const overload. lower_bound gives the
        // column's cell, or the place where that cell would be inserted.
        template <typename Self> static auto at(Self& row, int column)
        {
            return std::lower_bound(row.cells.begin(), row.cells.end(), column,
                                    [](const auto& c, int col) { return c.first < col; });
        }
        auto at(int column) { return at(*this, column); }
        auto at(int column) const { return at(*this, column); }
        // Puts the index in column order; a damaged file may list cells out of order or twice:
        // the first of a column counts.
        void sort()
        {
            std::stable_sort(cells.begin(), cells.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // A duplicate leaves only the index. Its c element stays in the row's XML.
            cells.erase(
                std::unique(cells.begin(), cells.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                cells.end());
        }
    };
    // A table part of one sheet, together with the id of the sheet relationship that names it,
    // which is needed to remove that relationship.
    struct Table {
        std::string part;
        std::string relId;
        pugi::xml_document doc;
        bool dirty = false;
    };
    struct Sheet {
        QString name;
        std::string part;
        pugi::xml_document doc;
        // The worksheet's sheetData element, where new rows are inserted.
        pugi::xml_node sheetData;
        std::map<int, Row> rows;
        // Set by any edit to the sheet's XML. At save it causes the sheet to be rewritten, all
        // formula results to be dropped, and the calculation chain to be removed.
        bool dirty = false;
        std::string relsPart; // its relationships (tables, hyperlinks), when it has any
        pugi::xml_document rels;
        // Set when a relationship was removed. At save it makes rels be serialised into
        // changedParts.
        bool relsDirty = false;
        std::vector<std::unique_ptr<Table>> tables;
    };

    QString path;
    std::map<std::string, std::string> changedParts; // parts written anew on save
    std::set<std::string> removedParts;
    std::string workbookPart;
    std::vector<std::unique_ptr<Sheet>> sheets;
    std::vector<QString> sharedStrings;
    pugi::xml_document styles;
    std::string stylesPart;
    pugi::xml_document contentTypes;
    pugi::xml_document workbook;
    bool workbookDirty = false;
    pugi::xml_document workbookRels;
    // kind is 0 for a number format and 1 for bold. Repeating a request returns the xf made the
    // first time instead of adding another.
    std::map<std::tuple<int, int, QString>, int> derivedStyles; // (xf, kind, value) -> xf
    // Cache for isDateStyle, by xf index.
    std::map<int, bool> dateStyles;

    // For a missing part that is not required, returns an empty string. Callers treat an empty
    // part as absent.
    static std::string readEntry(zip_t* z, const std::string& name, bool required)
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(z, name.c_str(), 0, &st) != 0) {
            if (required)
                throw Error(QStringLiteral("The workbook has no part %1").arg(qs(name.c_str())));
            return {};
        }
        zip_file_t* f = zip_fopen(z, name.c_str(), 0);
        if (!f)
            throw Error(QStringLiteral("Cannot read the part %1").arg(qs(name.c_str())));
        // Read in slices: the size the archive declares is not trusted for the allocation (a
        // damaged file may claim gigabytes), only checked against what really arrives.
        std::string data;
        char slice[65536];
        zip_int64_t n = 0;
        // The loop stops when a slice would pass the declared size. n is then positive and the
        // check below throws. A negative n is a read error and throws too.
        while ((n = zip_fread(f, slice, sizeof slice)) > 0 &&
               data.size() + static_cast<size_t>(n) <= st.size)
            data.append(slice, static_cast<size_t>(n));
        zip_fclose(f);
        if (n != 0 || data.size() != st.size)
            throw Error(QStringLiteral("Cannot read the part %1").arg(qs(name.c_str())));
        return data;
    }

    static void parse(pugi::xml_document& doc, const std::string& data, const std::string& name)
    {
        // parse_ws_pcdata_single keeps a text made only of blanks, such as a cell holding " ", as
        // its element's text. parse_declaration keeps the part's own XML declaration, so it is
        // written back; save adds none of its own.
        const auto r = doc.load_buffer(data.data(), data.size(),
                                       pugi::parse_default | pugi::parse_declaration |
                                           pugi::parse_ws_pcdata_single);
        if (!r)
            throw Error(QStringLiteral("Damaged workbook part %1: %2")
                            .arg(qs(name.c_str()), qs(r.description())));
    }

    Sheet& sheet(int i) const
    {
        // The index counts from zero, but the message names the sheet counting from one.
        if (i < 0 || i >= static_cast<int>(sheets.size()))
            throw Error(QStringLiteral("No worksheet number %1").arg(i + 1));
        return *sheets[static_cast<size_t>(i)];
    }

    pugi::xml_node findCell(const Sheet& s, int row, int column) const
    {
        // Returns a null node when the row or the cell is missing. Nothing is created.
        const auto it = s.rows.find(row);
        if (it == s.rows.end())
            return {};
        const Row& r = it->second;
        const auto c = r.at(column);
        return c != r.cells.end() && c->first == column ? c->second : pugi::xml_node();
    }

    // Finds or creates the c element at row and column. It keeps row elements ascending in
    // sheetData and cells ascending within their row, and marks the sheet dirty even when the cell
    // already exists.
    pugi::xml_node cellForWrite(Sheet& s, int row, int column)
    {
        if (row < 1 || column < 1 || row > kMaxSheetRow || column > kMaxSheetColumn)
            throw Error(QStringLiteral("No cell at row %1, column %2").arg(row).arg(column));
        s.dirty = true;
        auto it = s.rows.find(row);
        if (it == s.rows.end()) {
            // The new row goes before the first row with a higher number, or at the end when there
            // is none.
            const auto next = s.rows.upper_bound(row);
            pugi::xml_node r = next == s.rows.end()
                                   ? s.sheetData.append_child("row")
                                   : s.sheetData.insert_child_before("row", next->second.node);
            r.append_attribute("r") = row;
            it = s.rows.emplace(row, Row{r, {}}).first;
        }
        Row& r = it->second;
        // Adding a cell could make the row's spans wrong, so the attribute is dropped rather than
        // recomputed.
        r.node.remove_attribute("spans");
        const auto at = r.at(column);
        if (at != r.cells.end() && at->first == column)
            return at->second;
        pugi::xml_node n = at == r.cells.end() ? r.node.append_child("c")
                                               : r.node.insert_child_before("c", at->second);
        char buf[16];
        n.append_attribute("r") = cellRef(buf, row, column);
        // at is still valid, because the vector has not changed since it was found.
        r.cells.insert(at, {column, n});
        return n;
    }

    // Gives every cell of a shared formula group its own formula (its master's, moved to the
    // cell), for the groups of a sheet that the deletion changes: afterwards their cells would
    // no longer read alike.
    static void unshareFormulas(Sheet& sh, const ColumnDeletion& del, bool wholeSheet)
    {
        struct Master {
            int row, column;
            QString text;
        };
        // Shared formula groups by their si id. The master is the cell with t="shared", a ref
        // range and a non-empty text; emplace keeps the first master found for each si.
        std::map<std::string, Master> masters;
        for (auto& [row, r] : sh.rows)
            for (auto& [column, c] : r.cells) {
                pugi::xml_node f = c.child("f");
                if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 &&
                    f.attribute("ref") && !text(f).isEmpty())
                    masters.emplace(f.attribute("si").value(), Master{row, column, text(f)});
            }
        if (masters.empty())
            return;
        for (auto& [row, r] : sh.rows)
            for (auto& [column, c] : r.cells) {
                pugi::xml_node f = c.child("f");
                // Cells outside any known group, including groups without a readable master, are
                // left as they are.
                if (!f || std::strcmp(f.attribute("t").value(), "shared") != 0)
                    continue;
                const auto m = masters.find(f.attribute("si").value());
                if (m == masters.end())
                    continue;
                // On other sheets a group is unshared only when the deletion changes its master's
                // text. On the deleted sheet every group is unshared, because its cells move.
                if (!wholeSheet &&
                    shiftFormulaColumns(m->second.text, sh.name, del) == m->second.text)
                    continue;
                // Each cell gets the master's text moved by its offset from the master. The master
                // itself has offset 0, so it keeps its text, but it also loses t, si and ref.
                setText(f, translateFormula(m->second.text, row - m->second.row,
                                            column - m->second.column));
                f.remove_attribute("t");
                f.remove_attribute("si");
                f.remove_attribute("ref");
                sh.dirty = true;
            }
    }

    // A rule that applies to ranges (a conditional format, a validation) writes its formulas as
    // seen from the first cell of its first range; when that cell moves or goes, the formulas are
    // first moved to the cell that becomes the first one.
    static QString ruleFormula(const QString& formula, const QString& sheetName,
                               const QString& oldRanges, const ColumnDeletion& del, bool target)
    {
        QString f = formula;
        int r0 = 0, c0 = 0;
        const QStringList ranges = oldRanges.split(u' ', Qt::SkipEmptyParts);
        // Only on the sheet whose columns went. The formulas are first moved from the old first
        // cell (r0, c0) to the cell that becomes the first one, then shifted like any other
        // formula.
        if (target && !ranges.isEmpty() && rangeStart(ranges[0], r0, c0)) {
            for (const QString& range : ranges) {
                int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
                // Ranges whose columns all go are skipped. The first range that keeps any column
                // decides where the formulas move.
                if (!rangeStart(range, r1, c1) || !parseCellName(range.section(u':', -1), r2, c2))
                    continue;
                int a = std::min(c1, c2), b = std::max(c1, c2);
                const int left = a;
                if (!del.mapSpan(a, b))
                    continue;
                // The left edge stays if its column survives. Otherwise the first remaining column
                // is the one just after the deleted block, old number first+count. For ranges
                // "A1:D4" with columns 1 and 2 deleted, oldColumn is 3: the formula moves 2
                // columns right, then the shift moves its references 2 columns left.
                const int oldColumn = del.map(left) ? left : del.first + del.count;
                f = translateFormula(f, std::min(r1, r2) - r0, oldColumn - c0);
                break;
            }
        }
        return shiftFormulaColumns(f, sheetName, del);
    }

    // Conditional formats and validations of a sheet (also those kept in its extension list):
    // their ranges on the sheet whose columns went, their formulas wherever they point there.
    // A rule left without a range goes.
    static bool shiftRules(pugi::xml_node holder, const QString& sheetName,
                           const ColumnDeletion& del, bool target)
    {
        pugi::xml_node sqrefNode;
        for (pugi::xml_node c : holder.children())
            if (localName(c.name()) == "sqref")
                sqrefNode = c;
        // The ranges come from the sqref attribute, or else from a child element whose local name
        // is sqref.
        const QString ranges =
            holder.attribute("sqref") ? qs(holder.attribute("sqref").value()) : text(sqrefNode);
        // On other sheets the ranges stay; only formulas pointing into the deleted sheet change
        // there.
        const QString newRanges = target ? shiftRangeList(ranges, del) : ranges;
        // A false return tells the caller to remove the rule: it had ranges and none is left.
        if (target && newRanges.isEmpty() && !ranges.isEmpty())
            return false;
        std::vector<pugi::xml_node> formulas;
        // Depth-first walk over all descendants. A formula element is collected and not searched
        // further.
        std::vector<pugi::xml_node> todo{holder};
        while (!todo.empty()) {
            const pugi::xml_node n = todo.back();
            todo.pop_back();
            for (pugi::xml_node c : n.children()) {
                if (c.type() != pugi::node_element)
                    continue;
                const std::string name = localName(c.name());
                // Only elements whose first child is text are collected, so an empty formula
                // element is left alone.
                if ((name == "formula" || name == "formula1" || name == "formula2" ||
                     name == "f") &&
                    c.first_child().type() == pugi::node_pcdata)
                    formulas.push_back(c);
                else
                    todo.push_back(c);
            }
        }
        for (pugi::xml_node f : formulas)
            setText(f, ruleFormula(text(f), sheetName, ranges, del, target));
        if (holder.attribute("sqref"))
            setAttr(holder, "sqref", newRanges);
        else if (sqrefNode)
            setText(sqrefNode, newRanges);
        return true;
    }

    void shiftSheetFormulas(Sheet& sh, const ColumnDeletion& del, bool target)
    {
        // Collects every conditionalFormatting and dataValidation element outside sheetData,
        // whatever its namespace prefix.
        pugi::xml_node ws = sh.doc.child("worksheet");
        bool changed = false;
        std::vector<pugi::xml_node> holders;
        std::vector<pugi::xml_node> todo;
        // sheetData is skipped, because deleteColumns shifts cell formulas itself.
        for (pugi::xml_node c : ws.children())
            if (std::strcmp(c.name(), "sheetData") != 0)
                todo.push_back(c);
        while (!todo.empty()) {
            const pugi::xml_node n = todo.back();
            todo.pop_back();
            const std::string name = localName(n.name());
            // A holder is not searched further here; its inner formulas are reached through
            // shiftRules.
            if (name == "conditionalFormatting" || name == "dataValidation")
                holders.push_back(n);
            else
                for (pugi::xml_node c : n.children())
                    if (c.type() == pugi::node_element)
                        todo.push_back(c);
        }
        for (pugi::xml_node h : holders) {
            // shiftRules reports only removal, so the holder's serialised text before and after
            // tells whether anything changed.
            const std::string old = toXmlNode(h);
            if (!shiftRules(h, sh.name, del, target)) {
                pugi::xml_node parent = h.parent();
                parent.remove_child(h);
                // A validations list keeps its count attribute in step, and a list left without
                // children is removed as well.
                if (localName(parent.name()) == "dataValidations") {
                    if (parent.attribute("count"))
                        parent.attribute("count") = static_cast<int>(
                            std::distance(parent.children().begin(), parent.children().end()));
                    if (!parent.first_child())
                        parent.parent().remove_child(parent);
                }
                changed = true;
            } else if (toXmlNode(h) != old) {
                changed = true;
            }
        }
        pugi::xml_node links = ws.child("hyperlinks");
        for (pugi::xml_node h : childList(links, "hyperlink")) {
            // Only the deleted sheet's hyperlinks have cell ranges that move. On any sheet a
            // link's location is a reference that may point into the deleted sheet.
            if (target) {
                const QString ref = qs(h.attribute("ref").value());
                const QString moved = shiftRangeList(ref, del);
                if (moved.isEmpty()) {
                    links.remove_child(h);
                    changed = true;
                    continue;
                }
                if (moved != ref) {
                    setAttr(h, "ref", moved);
                    changed = true;
                }
            }
            if (h.attribute("location")) {
                const QString location = qs(h.attribute("location").value());
                const QString moved = shiftFormulaColumns(location, sh.name, del);
                if (moved != location) {
                    setAttr(h, "location", moved);
                    changed = true;
                }
            }
        }
        // An emptied hyperlinks list is removed rather than left empty.
        if (links && !links.child("hyperlink"))
            ws.remove_child(links);
        if (changed)
            sh.dirty = true;
    }

    static std::string toXmlNode(const pugi::xml_node& n)
    {
        StringWriter w;
        n.print(w, "", pugi::format_raw);
        return w.out;
    }

    // A filter's range and the columns it filters (counted from its first column).
    static bool shiftAutoFilter(pugi::xml_node filter, const ColumnDeletion& del)
    {
        const QString ref = qs(filter.attribute("ref").value());
        int r1 = 0, c1 = 0;
        // A ref that names no cell is left as it is, and the filter is kept.
        if (!rangeStart(ref, r1, c1))
            return true;
        const QString moved = shiftRangeList(ref, del);
        if (moved.isEmpty())
            return false;
        int nr = 0, nc = 0;
        rangeStart(moved, nr, nc);
        setAttr(filter, "ref", moved);
        for (pugi::xml_node fc : childList(filter, "filterColumn")) {
            // colId counts from the filter's old first column. It is mapped to that column's new
            // number and counted again from the new first column. For a filter on C1:F9 with
            // columns 1 and 2 deleted, colId 1 (column D) maps to column 2, the new start is 1,
            // and colId stays 1. A filter column that was deleted goes.
            const int column = del.map(c1 + fc.attribute("colId").as_int());
            if (!column)
                filter.remove_child(fc);
            else
                fc.attribute("colId") = column - nc;
        }
        pugi::xml_node sort = filter.child("sortState");
        if (sort) {
            // The sort state's range and each condition's range are mapped; a condition whose
            // range is wholly deleted goes.
            setAttr(sort, "ref", shiftRangeList(qs(sort.attribute("ref").value()), del));
            for (pugi::xml_node sc : childList(sort, "sortCondition")) {
                const QString r = shiftRangeList(qs(sc.attribute("ref").value()), del);
                if (r.isEmpty())
                    sort.remove_child(sc);
                else
                    setAttr(sc, "ref", r);
            }
        }
        return true;
    }

    // The sheet's filter, sort, view and selection.
    static void shiftRangeLists(Sheet& s, const ColumnDeletion& del)
    {
        // Only the deleted sheet's own filter, sort state, views and selections are handled here.
        pugi::xml_node ws = s.doc.child("worksheet");
        if (pugi::xml_node f = ws.child("autoFilter"); f && !shiftAutoFilter(f, del))
            ws.remove_child(f);
        if (pugi::xml_node sort = ws.child("sortState"); sort) {
            const QString r = shiftRangeList(qs(sort.attribute("ref").value()), del);
            if (r.isEmpty())
                ws.remove_child(sort);
            else
                setAttr(sort, "ref", r);
        }
        for (pugi::xml_node view : ws.child("sheetViews").children("sheetView")) {
            auto keep = [&](pugi::xml_node n, const char* attr) {
                int row = 0, column = 0;
                if (!parseCellName(qs(n.attribute(attr).value()), row, column))
                    return;
                // A corner or active cell in a deleted column moves to del.first, which is 1 in
                // deleteColumns; max and min keep the result on the sheet.
                const int moved = std::max(1, del.map(column) ? del.map(column) : del.first);
                setAttr(n, attr, cellName(row, std::min(moved, kMaxSheetColumn)));
            };
            keep(view, "topLeftCell");
            keep(view.child("pane"), "topLeftCell");
            for (pugi::xml_node sel : view.children("selection")) {
                keep(sel, "activeCell");
                if (sel.attribute("sqref")) {
                    const QString r = shiftRangeList(qs(sel.attribute("sqref").value()), del);
                    // A selection whose ranges all went falls back to its active cell, already
                    // moved, or to "A1" when it has none.
                    setAttr(sel, "sqref",
                            r.isEmpty() ? qs(sel.attribute("activeCell").as_string("A1")) : r);
                }
            }
        }
    }

    // The sheet's tables: their range and columns; a table whose columns all went goes with its
    // part and relationship.
    void shiftTables(Sheet& s, const ColumnDeletion& del)
    {
        pugi::xml_node ws = s.doc.child("worksheet");
        for (size_t i = 0; i < s.tables.size();) {
            Table& t = *s.tables[i];
            pugi::xml_node table = t.doc.child("table");
            const QString ref = qs(table.attribute("ref").value());
            int r1 = 0, c1 = 0;
            // A table whose ref names no cell is kept untouched.
            if (!rangeStart(ref, r1, c1)) {
                ++i;
                continue;
            }
            const QString moved = shiftRangeList(ref, del);
            if (moved.isEmpty()) {
                // A removed table loses its part in the archive, its content type override, its
                // sheet relationship and its tablePart entry. The changedParts entry makes save
                // write the content types again.
                removedParts.insert(t.part);
                pugi::xml_node types = contentTypes.child("Types");
                for (pugi::xml_node o : childList(types, "Override"))
                    if (std::string(o.attribute("PartName").value()) == "/" + t.part)
                        types.remove_child(o);
                changedParts["[Content_Types].xml"];
                pugi::xml_node rels = s.rels.child("Relationships");
                for (pugi::xml_node r : childList(rels, "Relationship"))
                    if (t.relId == r.attribute("Id").value())
                        rels.remove_child(r);
                s.relsDirty = true;
                pugi::xml_node parts = ws.child("tableParts");
                for (pugi::xml_node p : childList(parts, "tablePart"))
                    if (t.relId == relationshipId(p))
                        parts.remove_child(p);
                if (parts) {
                    setCount(parts, "tablePart");
                    if (!parts.child("tablePart"))
                        ws.remove_child(parts);
                }
                // i is not advanced, because the next table now stands at i.
                s.tables.erase(s.tables.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            setAttr(table, "ref", moved);
            pugi::xml_node columns = table.child("tableColumns");
            int k = 0;
            for (pugi::xml_node c : childList(columns, "tableColumn")) {
                // Table columns are matched to sheet columns in order from the table's first
                // column; k counts each one, whether it is removed or kept.
                if (!del.map(c1 + k++)) {
                    columns.remove_child(c);
                    continue;
                }
                for (const char* formula : {"calculatedColumnFormula", "totalsRowFormula"})
                    if (pugi::xml_node f = c.child(formula))
                        setText(f, shiftFormulaColumns(text(f), s.name, del));
            }
            if (columns)
                setCount(columns, "tableColumn");
            if (pugi::xml_node f = table.child("autoFilter"); f && !shiftAutoFilter(f, del))
                table.remove_child(f);
            if (pugi::xml_node sort = table.child("sortState"); sort)
                setAttr(sort, "ref", shiftRangeList(qs(sort.attribute("ref").value()), del));
            // Marked dirty even when nothing changed, so save writes every table part of the sheet
            // again.
            t.dirty = true;
            ++i;
        }
    }

    // A workbook whose cells changed keeps no result of a formula: each is worked out again by
    // the program that opens it (a kept one could show the template's old totals).
    void dropFormulaResults()
    {
        // Every cell with an f child loses its v. Cells of all sheets are covered, not only the
        // edited one.
        bool any = false;
        for (auto& sh : sheets)
            for (auto& [row, r] : sh->rows)
                for (auto& [col, c] : r.cells)
                    if (c.child("f")) {
                        any = true;
                        if (pugi::xml_node v = c.child("v")) {
                            c.remove_child(v);
                            // The t attribute described the removed value, so it goes with it.
                            c.remove_attribute("t");
                            sh->dirty = true;
                        }
                    }
        if (!any)
            return;
        pugi::xml_node wb = workbook.child("workbook");
        pugi::xml_node calc = wb.child("calcPr");
        if (!calc) {
            // After the sheets and names, before what the schema puts behind it.
            pugi::xml_node before;
            // The first of these elements that is present decides the place of a new calcPr; with
            // none present it goes last.
            for (const char* next :
                 {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                  "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"})
                if ((before = wb.child(next)))
                    break;
            calc = before ? wb.insert_child_before("calcPr", before) : wb.append_child("calcPr");
        }
        // The program opening the file is asked to recalculate everything, since no results are
        // stored.
        setAttr(calc, "fullCalcOnLoad", QStringLiteral("1"));
        workbookDirty = true;
    }

    pugi::xml_node cellXfs() const { return styles.child("styleSheet").child("cellXfs"); }

    // The xf at index in document order. An index past the end gives a null node, whose attributes
    // then read as 0.
    pugi::xml_node xf(int index) const
    {
        int i = 0;
        for (pugi::xml_node x : cellXfs().children("xf"))
            if (i++ == index)
                return x;
        return {};
    }

    QString formatCode(int numFmtId) const
    {
        // A custom numFmt with the same id wins over a built-in one.
        for (pugi::xml_node f : styles.child("styleSheet").child("numFmts").children("numFmt"))
            if (f.attribute("numFmtId").as_int() == numFmtId)
                return qs(f.attribute("formatCode").value());
        return builtinFormat(numFmtId);
    }

    // "General" and "@" map to their built-in ids. Any other code reuses a custom format with the
    // same text, or gets a new one whose id is one above the largest found, and at least 164.
    int numFmtIdOf(const QString& code)
    {
        if (code == QLatin1String("General"))
            return 0;
        if (code == QLatin1String("@"))
            return 49;
        pugi::xml_node root = styles.child("styleSheet");
        pugi::xml_node fmts = root.child("numFmts");
        int maxId = 163;
        for (pugi::xml_node f : fmts.children("numFmt")) {
            if (qs(f.attribute("formatCode").value()) == code)
                return f.attribute("numFmtId").as_int();
            maxId = std::max(maxId, f.attribute("numFmtId").as_int());
        }
        // A new numFmts element is put first in styleSheet.
        if (!fmts)
            fmts = root.prepend_child("numFmts");
        pugi::xml_node f = fmts.append_child("numFmt");
        f.append_attribute("numFmtId") = maxId + 1;
        f.append_attribute("formatCode") = code.toUtf8().constData();
        fmts.remove_attribute("count");
        fmts.append_attribute("count") = static_cast<int>(
            std::distance(fmts.children("numFmt").begin(), fmts.children("numFmt").end()));
        return maxId + 1;
    }

    // Writes count as the first attribute, equal to the number of such children.
    static void setCount(pugi::xml_node list, const char* child)
    {
        const auto n = std::distance(list.children(child).begin(), list.children(child).end());
        list.remove_attribute("count");
        list.prepend_attribute("count") = static_cast<int>(n);
    }

    // A cell format made from format xfIndex with the number format or bold font changed.
    int derivedStyle(int xfIndex, int kind, const QString& value)
    {
        const auto key = std::make_tuple(xfIndex, kind, value);
        const auto found = derivedStyles.find(key);
        if (found != derivedStyles.end())
            return found->second;
        pugi::xml_node list = cellXfs();
        if (!list)
            throw Error(QStringLiteral("The workbook has no cell formats"));
        pugi::xml_node base = xf(xfIndex);
        // A missing base xf gives a new, empty xf.
        pugi::xml_node copy = base ? list.append_copy(base) : list.append_child("xf");
        if (kind == 0) {
            const int id = numFmtIdOf(value);
            copy.remove_attribute("numFmtId");
            copy.remove_attribute("applyNumberFormat");
            copy.append_attribute("numFmtId") = id;
            copy.append_attribute("applyNumberFormat") = 1;
        } else {
            pugi::xml_node fonts = styles.child("styleSheet").child("fonts");
            pugi::xml_node font;
            int i = 0;
            const int fontId = copy.attribute("fontId").as_int();
            for (pugi::xml_node f : fonts.children("font"))
                if (i++ == fontId)
                    font = f;
            // The font is copied even when it is already bold, so the new xf has a font of its
            // own. The copy goes last, so its id is the font count minus one.
            pugi::xml_node bold = font ? fonts.append_copy(font) : fonts.append_child("font");
            if (!bold.child("b"))
                bold.prepend_child("b");
            setCount(fonts, "font");
            copy.remove_attribute("fontId");
            copy.remove_attribute("applyFont");
            copy.append_attribute("fontId") = static_cast<int>(
                std::distance(fonts.children("font").begin(), fonts.children("font").end()) - 1);
            copy.append_attribute("applyFont") = 1;
        }
        setCount(list, "xf");
        // The copy was appended, so its index is that of the last xf.
        const int index = static_cast<int>(
            std::distance(list.children("xf").begin(), list.children("xf").end()) - 1);
        // Marks the styles part to be serialised at save.
        changedParts[stylesPart];
        derivedStyles[key] = index;
        return index;
    }

    // Whether a cell format shows a date, kept per format: a format never changes once made
    // (a changed cell gets a new one).
    bool isDateStyle(int xfIndex)
    {
        // try_emplace reports whether the entry is new; only then is the format read.
        const auto [it, fresh] = dateStyles.try_emplace(xfIndex, false);
        if (fresh)
            it->second = isDateFormat(styleFormatCode(xfIndex));
        return it->second;
    }

    QString styleFormatCode(int xfIndex) const
    {
        return formatCode(xf(xfIndex).attribute("numFmtId").as_int());
    }

    QString cellFormatCode(const pugi::xml_node& c) const
    {
        return c ? styleFormatCode(c.attribute("s").as_int()) : QStringLiteral("General");
    }
};

OoxmlWorkbook::OoxmlWorkbook() : d(std::make_unique<Impl>()) {}
OoxmlWorkbook::~OoxmlWorkbook() = default;

void OoxmlWorkbook::open(const QString& path)
{
    // The new state is built apart in fresh and swapped in only at the end, so an open that throws
    // leaves the object as it was.
    auto fresh = std::make_unique<Impl>();
    fresh->path = path;
    int err = 0;
    // QFile::encodeName gives the path in the local 8-bit form that zip_open expects.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        throw Error(QStringLiteral("Cannot open the workbook %1").arg(path));
    try {
        pugi::xml_document rootRels;
        Impl::parse(rootRels, Impl::readEntry(z, "_rels/.rels", true), "_rels/.rels");
        // The package's officeDocument relationship names the workbook part; if there are several,
        // the last one wins.
        for (pugi::xml_node r : rootRels.child("Relationships").children("Relationship"))
            if (endsWith(r.attribute("Type").value(), "/officeDocument"))
                fresh->workbookPart = resolveTarget("", r.attribute("Target").value());
        if (fresh->workbookPart.empty())
            throw Error(QStringLiteral("%1 is no workbook").arg(path));
        Impl::parse(fresh->contentTypes, Impl::readEntry(z, "[Content_Types].xml", true),
                    "[Content_Types].xml");

        const std::string folder = folderOf(fresh->workbookPart);
        pugi::xml_document& wb = fresh->workbook;
        Impl::parse(wb, Impl::readEntry(z, fresh->workbookPart, true), fresh->workbookPart);
        const std::string relsPart = relsPartOf(fresh->workbookPart);
        Impl::parse(fresh->workbookRels, Impl::readEntry(z, relsPart, true), relsPart);

        std::map<std::string, std::string> targets;
        std::string sharedPart;
        for (pugi::xml_node r :
             fresh->workbookRels.child("Relationships").children("Relationship")) {
            const std::string type = r.attribute("Type").value();
            const std::string target = resolveTarget(folder, r.attribute("Target").value());
            // Every workbook relationship target by Id; sheets look their parts up here.
            targets[r.attribute("Id").value()] = target;
            if (endsWith(type, "/sharedStrings"))
                sharedPart = target;
            else if (endsWith(type, "/styles"))
                fresh->stylesPart = target;
        }
        if (!sharedPart.empty()) {
            pugi::xml_document sst;
            Impl::parse(sst, Impl::readEntry(z, sharedPart, true), sharedPart);
            // A shared string is its own t followed by the t of each rich-text run. The order of
            // the list gives the index that cells with t="s" use.
            for (pugi::xml_node si : sst.child("sst").children("si")) {
                QString text;
                if (si.child("t"))
                    text = decodeText(si.child("t").text().get());
                for (pugi::xml_node run : si.children("r"))
                    text += decodeText(run.child("t").text().get());
                fresh->sharedStrings.push_back(text);
            }
        }
        if (fresh->stylesPart.empty())
            throw Error(QStringLiteral("The workbook %1 has no styles part").arg(path));
        Impl::parse(fresh->styles, Impl::readEntry(z, fresh->stylesPart, true), fresh->stylesPart);

        for (pugi::xml_node s : wb.child("workbook").child("sheets").children("sheet")) {
            auto sheet = std::make_unique<Impl::Sheet>();
            sheet->name = qs(s.attribute("name").value());
            sheet->part = targets[relationshipId(s)];
            // A damaged file may name one part for two sheets: it is the first one's alone
            // (both written back to it would overwrite each other).
            if (std::any_of(fresh->sheets.begin(), fresh->sheets.end(),
                            [&](const auto& other) { return other->part == sheet->part; }))
                continue;
            const std::string data = Impl::readEntry(z, sheet->part, false);
            // The missing and empty cases both come back as an empty string from readEntry.
            if (data.empty())
                continue; // a chart sheet or a missing part: not a worksheet
            Impl::parse(sheet->doc, data, sheet->part);
            sheet->sheetData = sheet->doc.child("worksheet").child("sheetData");
            // A part without sheetData is skipped too, so it is never indexed or written back.
            if (!sheet->sheetData)
                continue;
            int lastRow = 0;
            for (pugi::xml_node r : sheet->sheetData.children("row")) {
                // A missing or unreadable r reads as 0 here.
                int n = r.attribute("r").as_int();
                if (n <= 0) {
                    // A row without its number follows the previous one; it gets it written.
                    n = lastRow + 1;
                    r.remove_attribute("r");
                    r.prepend_attribute("r") = n;
                }
                lastRow = n;
                Impl::Row& row = sheet->rows[n];
                row = Impl::Row{r, {}};
                // Cells without a reference take the next position in their row.
                int col = 0;
                for (pugi::xml_node c : r.children("c")) {
                    int cr = 0, cc = 0;
                    // A cell whose r does not parse is placed after the previous cell and given
                    // that name; after B3, for example, it becomes C3.
                    if (!parseCellName(qs(c.attribute("r").value()), cr, cc)) {
                        cc = col + 1;
                        c.remove_attribute("r");
                        c.prepend_attribute("r") = cellName(n, cc).toUtf8().constData();
                    }
                    col = cc;
                    row.cells.emplace_back(cc, c);
                }
                // Cells written out of order are indexed in column order, and for a repeated
                // column only the first is kept.
                row.sort();
            }
            // The sheet's tables, which move with its columns.
            sheet->relsPart = relsPartOf(sheet->part);
            const std::string rels = Impl::readEntry(z, sheet->relsPart, false);
            if (!rels.empty()) {
                Impl::parse(sheet->rels, rels, sheet->relsPart);
                for (pugi::xml_node r :
                     sheet->rels.child("Relationships").children("Relationship")) {
                    // Only internal table relationships are loaded. A table part missing from the
                    // archive is left out.
                    if (!endsWith(r.attribute("Type").value(), "/table") ||
                        std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
                        continue;
                    auto table = std::make_unique<Impl::Table>();
                    table->part =
                        resolveTarget(folderOf(sheet->part), r.attribute("Target").value());
                    table->relId = r.attribute("Id").value();
                    const std::string data = Impl::readEntry(z, table->part, false);
                    if (data.empty())
                        continue;
                    Impl::parse(table->doc, data, table->part);
                    sheet->tables.push_back(std::move(table));
                }
            }
            fresh->sheets.push_back(std::move(sheet));
        }
    } catch (...) {
        // zip_discard closes the archive without writing to it, both on failure and at the end.
        zip_discard(z);
        throw;
    }
    zip_discard(z);
    d = std::move(fresh);
}

QString OoxmlWorkbook::path() const
{
    return d->path;
}

QStringList OoxmlWorkbook::sheetNames() const
{
    QStringList out;
    for (const auto& s : d->sheets)
        out << s->name;
    return out;
}

int OoxmlWorkbook::sheetIndex(const QString& name) const
{
    // The first sheet whose name matches, ignoring letter case; -1 when none does.
    for (size_t i = 0; i < d->sheets.size(); ++i)
        if (d->sheets[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int OoxmlWorkbook::rowCount(int sheet) const
{
    const auto& s = d->sheet(sheet);
    // The highest row number that holds at least one cell. Rows with no cells do not count.
    for (auto it = s.rows.rbegin(); it != s.rows.rend(); ++it)
        if (!it->second.cells.empty())
            return it->first;
    return 0;
}

int OoxmlWorkbook::columnCount(int sheet) const
{
    // The highest column holding a cell on any row. Cells are sorted, so back() is each row's
    // last.
    int last = 0;
    for (const auto& [n, r] : d->sheet(sheet).rows)
        if (!r.cells.empty())
            last = std::max(last, r.cells.back().first);
    return last;
}

QVariant OoxmlWorkbook::cell(int sheet, int row, int column) const
{
    const pugi::xml_node c = d->findCell(d->sheet(sheet), row, column);
    if (!c)
        return {};
    const std::string t = c.attribute("t").value();
    // An inline text is its t followed by the t of each rich-text run, read like a shared string.
    if (t == "inlineStr") {
        pugi::xml_node is = c.child("is");
        QString text = decodeText(is.child("t").text().get());
        for (pugi::xml_node run : is.children("r"))
            text += decodeText(run.child("t").text().get());
        return text;
    }
    // A cell without v, such as a formula whose result was dropped, reads as empty.
    if (!c.child("v"))
        return {};
    const char* v = c.child("v").text().get();
    if (t == "s") {
        // as_int(-1) makes a missing or non-numeric index fail the range check.
        const int i = c.child("v").text().as_int(-1);
        if (i < 0 || i >= static_cast<int>(d->sharedStrings.size()))
            throw Error(
                QStringLiteral("Damaged shared string reference in %1").arg(cellName(row, column)));
        return d->sharedStrings[static_cast<size_t>(i)];
    }
    // Formula text results and error values both come back as text.
    if (t == "str" || t == "e")
        return qs(v);
    if (t == "b")
        return c.child("v").text().as_int() != 0;
    // Everything else reads as a double. A date is a serial number, and only numberFormat shows it
    // is one.
    return c.child("v").text().as_double();
}

QString OoxmlWorkbook::numberFormat(int sheet, int row, int column) const
{
    return d->cellFormatCode(d->findCell(d->sheet(sheet), row, column));
}

bool OoxmlWorkbook::bold(int sheet, int row, int column) const
{
    const pugi::xml_node c = d->findCell(d->sheet(sheet), row, column);
    if (!c)
        return false;
    // A cell without s reads as xf 0. A b element without val means bold; one with val "0" does
    // not.
    const int fontId = d->xf(c.attribute("s").as_int()).attribute("fontId").as_int();
    int i = 0;
    for (pugi::xml_node f : d->styles.child("styleSheet").child("fonts").children("font"))
        if (i++ == fontId)
            return f.child("b") && std::string(f.child("b").attribute("val").as_string("1")) != "0";
    return false;
}

double OoxmlWorkbook::columnWidth(int sheet, int column) const
{
    // Returns the width of the first col range that contains the column, or 0 when none does.
    for (pugi::xml_node c : d->sheet(sheet).doc.child("worksheet").child("cols").children("col"))
        if (c.attribute("min").as_int() <= column && column <= c.attribute("max").as_int())
            return c.attribute("width").as_double();
    return 0;
}

void OoxmlWorkbook::setCell(int sheet, int row, int column, const QVariant& value)
{
    QString text;
    const bool isText = value.typeId() == QMetaType::QString ||
                        value.typeId() == QMetaType::QByteArray ||
                        value.typeId() == QMetaType::QChar;
    // Checked before cellForWrite, so a text that is too long leaves the sheet unchanged.
    if (isText) {
        text = value.toString();
        if (text.size() > kMaxCellText)
            throw Error(QStringLiteral("The text of cell %1 is longer than %2 characters")
                            .arg(cellName(row, column))
                            .arg(kMaxCellText));
    }
    auto& s = d->sheet(sheet);
    pugi::xml_node c = d->cellForWrite(s, row, column);
    // The cell's type and all its children (value, formula, inline text) are removed, but its
    // style s stays.
    c.remove_attribute("t");
    while (pugi::xml_node child = c.first_child())
        c.remove_child(child);
    // An invalid or null value leaves the cell present and empty, keeping its style.
    if (!value.isValid() || value.isNull())
        return;
    if (isText) {
        c.append_attribute("t") = "inlineStr";
        pugi::xml_node t = c.append_child("is").append_child("t");
        // xml:space="preserve" keeps leading and trailing blanks of the text.
        t.append_attribute("xml:space") = "preserve";
        t.text() = encodeText(text).constData();
        return;
    }
    if (value.typeId() == QMetaType::Bool) {
        c.append_attribute("t") = "b";
        c.append_child("v").text() = value.toBool() ? "1" : "0";
        return;
    }
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.typeId() == QMetaType::QDate
                                 ? QDateTime(value.toDate(), QTime(0, 0))
                                 : value.toDateTime();
        // A date gets a date format only when the cell's current style shows no date. It gets
        // "yyyy.mm.dd", with the time added when the time is not midnight.
        if (!d->isDateStyle(c.attribute("s").as_int())) {
            const QString code = dt.time() == QTime(0, 0) ? QStringLiteral("yyyy.mm.dd")
                                                          : QStringLiteral("yyyy.mm.dd hh:mm:ss");
            const int style = d->derivedStyle(c.attribute("s").as_int(), 0, code);
            c.remove_attribute("s");
            // s is put right after r, where it stands in cells written here.
            c.insert_attribute_after("s", c.attribute("r")) = style;
        }
        // 17 significant digits make the serial read back as the same double.
        c.append_child("v").text() =
            QString::number(dateTimeToSerial(dt), 'g', 17).toUtf8().constData();
        return;
    }
    bool ok = false;
    // Other types, such as integers, are written as numbers. A value that does not convert to a
    // double throws.
    const double number = value.toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("The value of cell %1 is no number").arg(cellName(row, column)));
    // The shortest text that reads back as the same double.
    c.append_child("v").text() =
        QString::number(number, 'g', QLocale::FloatingPointShortest).toUtf8().constData();
}

void OoxmlWorkbook::setNumberFormat(int sheet, int row, int column, const QString& code)
{
    pugi::xml_node c = d->cellForWrite(d->sheet(sheet), row, column);
    // The cell gets a derived copy of its current xf. The same xf and code reuse the copy made
    // earlier.
    const int s = d->derivedStyle(c.attribute("s").as_int(), 0, code);
    c.remove_attribute("s");
    c.insert_attribute_after("s", c.attribute("r")) = s;
}

void OoxmlWorkbook::setBold(int sheet, int row, int column)
{
    pugi::xml_node c = d->cellForWrite(d->sheet(sheet), row, column);
    const int s = d->derivedStyle(c.attribute("s").as_int(), 1, {});
    c.remove_attribute("s");
    c.insert_attribute_after("s", c.attribute("r")) = s;
}

void OoxmlWorkbook::setColumnWidth(int sheet, int firstColumn, int lastColumn, double width)
{
    auto& s = d->sheet(sheet);
    s.dirty = true;
    pugi::xml_node ws = s.doc.child("worksheet");
    pugi::xml_node cols = ws.child("cols");
    // A new cols element goes before sheetData.
    if (!cols)
        cols = ws.insert_child_before("cols", s.sheetData);
    // Split existing ranges around the new one, then insert it in order.
    std::vector<pugi::xml_node> old(cols.children("col").begin(), cols.children("col").end());
    // An overlapping range keeps only its parts outside the new one: a copy before it with max at
    // firstColumn-1, and a copy after it with min at lastColumn+1. For example, an existing 2..8
    // and a new 4..5 give 2..3, 4..5 and 6..8.
    for (pugi::xml_node c : old) {
        const int mn = c.attribute("min").as_int(), mx = c.attribute("max").as_int();
        if (mx < firstColumn || mn > lastColumn)
            continue;
        if (mn < firstColumn) {
            pugi::xml_node left = cols.insert_copy_before(c, c);
            left.attribute("max") = firstColumn - 1;
        }
        if (mx > lastColumn) {
            pugi::xml_node right = cols.insert_copy_after(c, c);
            right.attribute("min") = lastColumn + 1;
        }
        cols.remove_child(c);
    }
    pugi::xml_node before;
    // The new range goes before the first range that starts after it, which keeps the ranges in
    // order.
    for (pugi::xml_node c : cols.children("col"))
        if (c.attribute("min").as_int() > lastColumn) {
            before = c;
            break;
        }
    pugi::xml_node n = before ? cols.insert_child_before("col", before) : cols.append_child("col");
    n.append_attribute("min") = firstColumn;
    n.append_attribute("max") = lastColumn;
    n.append_attribute("width") = width;
    n.append_attribute("customWidth") = 1;
}

void OoxmlWorkbook::deleteColumns(int sheet, int count)
{
    if (count <= 0)
        return;
    auto& s = d->sheet(sheet);
    // Always the leftmost count columns, since first is 1: deleting 2 columns removes A and B, and
    // C becomes A.
    const ColumnDeletion del{s.name, 1, count};
    s.dirty = true;
    // Shared formulas are unshared first, on every sheet, while each cell still stands at its old
    // offset from its master.
    for (auto& sh : d->sheets)
        Impl::unshareFormulas(*sh, del, sh.get() == &s);

    // The cells: those of the deleted columns go, the others move left.
    for (auto& [row, r] : s.rows) {
        // The row's index is rebuilt from its c elements; cells of deleted columns are removed
        // from the XML.
        r.node.remove_attribute("spans");
        r.cells.clear();
        for (pugi::xml_node c : childList(r.node, "c")) {
            const int col = del.map(cellColumn(c));
            if (!col) {
                r.node.remove_child(c);
                continue;
            }
            char buf[16];
            c.attribute("r") = cellRef(buf, row, col);
            // A formula that still carries a ref range, such as an array formula or a kept shared
            // master, has that range moved too.
            if (pugi::xml_node f = c.child("f"); f && f.attribute("ref"))
                setAttr(f, "ref", shiftRangeList(qs(f.attribute("ref").value()), del));
            r.cells.emplace_back(col, c);
        }
        r.sort();
    }
    // Formulas on every sheet that point into this one.
    for (auto& sh : d->sheets)
        for (auto& [row, r] : sh->rows)
            for (auto& [col, c] : r.cells)
                if (pugi::xml_node f = c.child("f"); f && !text(f).isEmpty()) {
                    const QString before = text(f);
                    // Each formula resolves references without a prefix against its own sheet's
                    // name.
                    const QString after = shiftFormulaColumns(before, sh->name, del);
                    if (after != before) {
                        setText(f, after);
                        sh->dirty = true;
                    }
                }

    pugi::xml_node ws = s.doc.child("worksheet");
    pugi::xml_node cols = ws.child("cols");
    // Width ranges are mapped like spans, and a range whose columns were all deleted goes.
    for (pugi::xml_node c : childList(cols, "col")) {
        int mn = c.attribute("min").as_int(), mx = c.attribute("max").as_int();
        if (!del.mapSpan(mn, mx)) {
            cols.remove_child(c);
            continue;
        }
        c.attribute("min") = mn;
        c.attribute("max") = mx;
    }
    if (cols && !cols.child("col"))
        ws.remove_child(cols);

    // Merged ranges lose their deleted part; one left with a single cell is no merge.
    pugi::xml_node merges = ws.child("mergeCells");
    for (pugi::xml_node m : childList(merges, "mergeCell")) {
        // A merge whose ref comes back without ':', meaning nothing of it is left, is removed.
        const QString ref = shiftRangeList(qs(m.attribute("ref").value()), del);
        if (!ref.contains(u':'))
            merges.remove_child(m);
        else
            setAttr(m, "ref", ref);
    }
    if (merges) {
        Impl::setCount(merges, "mergeCell");
        if (!merges.child("mergeCell"))
            ws.remove_child(merges);
    }

    // Filters, views, tables and rules are handled after the cells. Rules and hyperlink locations
    // are shifted on every sheet, but their ranges only on the deleted one.
    d->shiftRangeLists(s, del);
    d->shiftTables(s, del);
    for (auto& sh : d->sheets)
        d->shiftSheetFormulas(*sh, del, sh.get() == &s);

    // Names of the workbook (print areas, filters, the user's own).
    for (pugi::xml_node n :
         d->workbook.child("workbook").child("definedNames").children("definedName")) {
        const QString before = text(n);
        // Defined names are given no sheet, so only the references in them that carry a sheet
        // prefix change.
        const QString after = shiftFormulaColumns(before, {}, del);
        if (after != before) {
            setText(n, after);
            d->workbookDirty = true;
        }
    }
}

void OoxmlWorkbook::save()
{
    saveAs(d->path);
}

void OoxmlWorkbook::saveAs(const QString& target)
{
    // An edited sheet makes every formula result be dropped first, and this can also mark other
    // sheets and the workbook dirty.
    if (std::any_of(d->sheets.begin(), d->sheets.end(), [](const auto& s) { return s->dirty; }))
        d->dropFormulaResults();
    // Holds each deflated sheet until zip_close has read it.
    std::vector<std::pair<std::string, std::unique_ptr<DeflatedPart>>> sheetParts;
    bool anyDirty = false;
    for (auto& s : d->sheets) {
        if (s->relsDirty)
            d->changedParts[s->relsPart] = toXml(s->rels);
        for (const auto& t : s->tables)
            if (t->dirty)
                d->changedParts[t->part] = toXml(t->doc);
        if (!s->dirty)
            continue;
        anyDirty = true;
        pugi::xml_node dim = s->doc.child("worksheet").child("dimension");
        // &s - &d->sheets[0] is the index of s in sheets.
        const int rows = rowCount(static_cast<int>(&s - &d->sheets[0]));
        const int cols = columnCount(static_cast<int>(&s - &d->sheets[0]));
        // dimension is updated only when the sheet has one. A sheet with no cells gets "A1".
        if (dim)
            dim.attribute("ref") =
                (rows && cols ? QStringLiteral("A1:") + cellName(rows, cols) : QStringLiteral("A1"))
                    .toUtf8()
                    .constData();
        // A sheet part goes through DeflatedPart; any changedParts entry under its name is
        // dropped, so the part is not written twice.
        d->changedParts.erase(s->part);
        auto& part = sheetParts.emplace_back(s->part, std::make_unique<DeflatedPart>());
        s->doc.save(*part.second, "", pugi::format_raw | pugi::format_no_declaration,
                    pugi::encoding_utf8);
        part.second->finish();
    }
    // Styles, workbook and content types are serialised only after every edit that could change
    // them.
    if (d->changedParts.count(d->stylesPart))
        d->changedParts[d->stylesPart] = toXml(d->styles);
    if (d->workbookDirty)
        d->changedParts[d->workbookPart] = toXml(d->workbook);
    if (d->changedParts.count("[Content_Types].xml"))
        d->changedParts["[Content_Types].xml"] = toXml(d->contentTypes);
    if (anyDirty) {
        // The calculation chain may name cells that moved or lost their formulas: the program
        // that opens the workbook builds it again.
        pugi::xml_node rels = d->workbookRels.child("Relationships");
        std::vector<pugi::xml_node> relList(rels.children("Relationship").begin(),
                                            rels.children("Relationship").end());
        // The calculation chain is removed together with its relationship and its content type
        // override.
        for (pugi::xml_node r : relList)
            if (endsWith(r.attribute("Type").value(), "/calcChain")) {
                const std::string part =
                    resolveTarget(folderOf(d->workbookPart), r.attribute("Target").value());
                d->removedParts.insert(part);
                rels.remove_child(r);
                pugi::xml_node types = d->contentTypes.child("Types");
                for (pugi::xml_node o : types.children("Override"))
                    if (std::string(o.attribute("PartName").value()) == "/" + part) {
                        types.remove_child(o);
                        break;
                    }
                d->changedParts[relsPartOf(d->workbookPart)] = toXml(d->workbookRels);
                d->changedParts["[Content_Types].xml"] = toXml(d->contentTypes);
            }
    }

    // The archive is changed in place, in a copy of the workbook that replaces the target whole.
    AtomicFile file(target);
    // The original file at d->path is copied into the AtomicFile in 1 MiB blocks, and the archive
    // is then opened on that copy.
    QFile source(d->path);
    bool copied = file.open() && source.open(QIODevice::ReadOnly);
    for (QByteArray block; copied && !(block = source.read(1 << 20)).isEmpty();)
        copied = file.device().write(block) == block.size();
    if (!copied || source.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot write the workbook %1").arg(target));
    // Let go of the workbook read: Windows replaces no file that is still open (saving in place).
    source.close();
    file.device().close();
    const QString temp = file.tempPath();
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(temp).constData(), 0, &err);
    // fail discards the archive and the temporary file, then throws; it never returns.
    auto fail = [&](const QString& why) {
        if (z)
            zip_discard(z);
        file.discard();
        throw Error(QStringLiteral("Cannot write the workbook %1: %2").arg(target, why));
    };
    if (!z)
        fail(QStringLiteral("zip error %1").arg(err));
    // A removed part that is not in the copy is ignored.
    for (const std::string& part : d->removedParts) {
        const zip_int64_t i = zip_name_locate(z, part.c_str(), 0);
        if (i >= 0)
            zip_delete(z, static_cast<zip_uint64_t>(i));
    }
    for (const auto& [part, data] : d->changedParts) {
        // The buffer is not copied or freed by the source (freep 0), so the data must stay alive
        // until zip_close; it does, held in changedParts.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        const zip_int64_t index =
            src ? zip_file_add(z, part.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            fail(qs(zip_strerror(z)));
        }
        // zlib's default level, as the new workbook is written: the archive's own default (the
        // best compression) takes four times as long on a large sheet for 8 % less size. The
        // archive keeps a level only with a method other than the part's old one, and both
        // names below mean deflate.
        zip_stat_t old;
        const bool wasDeflated =
            zip_stat_index(z, static_cast<zip_uint64_t>(index), ZIP_FL_UNCHANGED, &old) == 0 &&
            (old.valid & ZIP_STAT_COMP_METHOD) && old.comp_method == ZIP_CM_DEFLATE;
        if (zip_set_file_compression(z, static_cast<zip_uint64_t>(index),
                                     wasDeflated ? ZIP_CM_DEFAULT : ZIP_CM_DEFLATE,
                                     kCompressionLevel) != 0)
            fail(qs(zip_strerror(z)));
    }
    // Sheets are added after the other parts. Their bytes are pulled from DeflatedPart when
    // zip_close runs.
    for (const auto& [part, data] : sheetParts) {
        zip_source_t* src = zip_source_function(z, &DeflatedPart::source, data.get());
        if (!src || zip_file_add(z, part.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            fail(qs(zip_strerror(z)));
        }
    }
    // zip_close writes every change into the copy; only after it succeeds is the copy committed
    // over the target.
    if (zip_close(z) != 0)
        fail(qs(zip_strerror(z)));
    z = nullptr;
    if (!file.commit())
        fail(file.errorString());
    // The workbook now refers to target, so a later save copies from it.
    d->path = target;
    d->removedParts.clear();
    for (auto& s : d->sheets)
        s->dirty = false;
}

} // namespace platform
