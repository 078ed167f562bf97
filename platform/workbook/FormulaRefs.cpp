/*
 * Rewrites the A1 references inside formula text. rewriteRefs reads the formula once. It copies
 * quoted texts, error values, bracketed workbook or table parts and all other characters
 * unchanged, and passes each cell, area, column-span or row-span reference it recognises to a
 * callback whose answer takes its place. shiftFormulaColumns and translateFormula are two such
 * callbacks. shiftRangeList applies the same column mapping to blank-separated range lists without
 * scanning a formula. ColumnDeletion::mapSpan gives what remains of a span of columns.
 */
#include "platform/workbook/FormulaRefs.h"

#include "platform/workbook/CellAddress.h"

#include <QStringList>
#include <functional>

namespace platform {

namespace {

// One end of a reference: a cell ("$B3"), a column ("B") or a row ("3").
struct Point {
    // A 0 marks a part that is absent: a column point such as "B" has row 0, and a row point such
    // as "3" has column 0.
    int row = 0, column = 0;
    bool absRow = false, absColumn = false;
};

struct Ref {
    // Copied back in front of the rewritten reference, quotes and "!" included, so a sheet prefix
    // keeps its original spelling.
    QString prefix; // the sheet as written, with its "!"; may be empty
    QString sheet;  // the sheet's name without quotes
    // Set when a bracketed part such as "[1]" came just before, or when a quoted sheet name starts
    // with '['. shiftFormulaColumns leaves such references untouched.
    bool external = false;
    // A Cell uses only a; the other kinds use both a and b.
    enum Kind { Cell, Area, Columns, Rows } kind = Cell;
    Point a, b;
};

// Accepts "[$]letters[$]digits" made of ASCII letters and digits only. A lone "$3" becomes an
// absolute row. For example, "$B$3" gives column 2 and row 3, both absolute, and "B" gives column
// 2 alone. "$$" and "A$" fail. On failure p may be left partly filled.
bool parsePoint(const QString& text, Point& p)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    p = {};
    if (i < n && text[i] == u'$') {
        p.absColumn = true;
        ++i;
    }
    QString letters;
    while (i < n && text[i].unicode() < 128 && text[i].isLetter())
        letters += text[i++];
    if (i < n && text[i] == u'$') {
        if (letters.isEmpty()) {
            if (p.absColumn)
                return false; // "$$"
        }
        p.absRow = true;
        ++i;
    }
    QString digits;
    while (i < n && text[i].unicode() < 128 && text[i].isDigit())
        digits += text[i++];
    if (i != n || (letters.isEmpty() && digits.isEmpty()))
        return false;
    if (letters.isEmpty()) { // a row: "$3" marks the row, not a column
        p.absRow = p.absRow || p.absColumn;
        p.absColumn = false;
    } else if (digits.isEmpty() && p.absRow) {
        return false; // "A$"
    }
    if (!letters.isEmpty()) {
        // More than three letters lies beyond the last column in any case. columnNumber returns 0
        // past kMaxSheetColumn, and the assignment inside the test stores the column.
        if (letters.size() > 3 || !(p.column = columnNumber(letters)))
            return false;
    }
    if (!digits.isEmpty()) {
        bool ok = false;
        p.row = digits.toInt(&ok);
        if (!ok || p.row < 1 || p.row > kMaxSheetRow)
            return false;
    }
    return true;
}

// The inverse of parsePoint. Only the parts that are set are written, each with its '$' when
// absolute, and the letters come out in upper case.
QString pointText(const Point& p)
{
    QString out;
    if (p.column) {
        if (p.absColumn)
            out += u'$';
        out += columnLetters(p.column);
    }
    if (p.row) {
        if (p.absRow)
            out += u'$';
        out += QString::number(p.row);
    }
    return out;
}

QString refText(const Ref& r)
{
    // Builds the text from the parsed parts, so for example "b3" comes back as "B3". Area, column
    // and row kinds write "a:b" in the order held in r.
    return r.prefix + pointText(r.a) + (r.kind == Ref::Cell ? QString() : u':' + pointText(r.b));
}

bool identChar(QChar c)
{
    // '$' belongs to the character set so that "$B$3" is read as one token.
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\' || c == u'?';
}

// Calls rewrite for every reference of the formula and puts its answer in the reference's place.
QString rewriteRefs(const QString& f, const std::function<QString(const Ref&)>& rewrite)
{
    QString out;
    out.reserve(f.size() + 8);
    const qsizetype n = f.size();
    qsizetype i = 0;
    // Set by a bracketed part and consumed by the next token. In "[1]Sheet1!A1" it therefore marks
    // the reference external. Any other token between the two clears it.
    bool externalPending = false;

    auto readIdent = [&](qsizetype from) {
        qsizetype j = from;
        while (j < n && identChar(f[j]))
            ++j;
        return j;
    };
    // A reference (or whatever stands there) at i, after the given sheet prefix.
    auto reference = [&](const QString& prefix, const QString& sheet, bool external) {
        // The reference has been replaced by an error value. Only the prefix is copied here, and
        // the main loop copies the error value next.
        if (i < n && f[i] == u'#') { // "Adat!#REF!"
            out += prefix;
            return;
        }
        const qsizetype end1 = readIdent(i);
        const QString t1 = f.mid(i, end1 - i);
        Ref r;
        r.prefix = prefix;
        r.sheet = sheet;
        r.external = external;
        // A name followed by "(" or "[" is a function call or a structured table reference, and it
        // is copied as written.
        if (end1 < n && (f[end1] == u'(' || f[end1] == u'[')) { // a function or a table
            out += prefix + t1;
            i = end1;
            return;
        }
        // Two ends joined by ':' form one reference only when both parse and are of the same kind.
        // Otherwise the first token is handled alone below, and the ':' and the second end are
        // copied or parsed later by the main loop.
        if (end1 < n && f[end1] == u':') {
            const qsizetype end2 = readIdent(end1 + 1);
            Point a, b;
            if (end2 > end1 + 1 && parsePoint(t1, a) &&
                parsePoint(f.mid(end1 + 1, end2 - end1 - 1), b)) {
                // For example "A1:C3" is an area, "A:C" spans columns and "1:3" spans rows. "A1:C"
                // matches none of these.
                const bool cells = a.row && a.column && b.row && b.column;
                const bool columns = !a.row && !b.row && a.column && b.column;
                const bool rows = !a.column && !b.column && a.row && b.row;
                if (cells || columns || rows) {
                    r.kind = cells ? Ref::Area : columns ? Ref::Columns : Ref::Rows;
                    r.a = a;
                    r.b = b;
                    out += rewrite(r);
                    i = end2;
                    return;
                }
            }
        }
        Point a;
        // Only a full cell counts as a single reference. A bare "B" or "12" parses as a point with
        // one part missing.
        if (parsePoint(t1, a) && a.row && a.column) {
            r.a = a;
            out += rewrite(r);
        } else {
            // Names, numbers and lone column or row tokens are copied unchanged.
            out += prefix + t1; // a name, a number
        }
        i = end1;
    };

    while (i < n) {
        const QChar c = f[i];
        if (c == u'"') { // a text: up to its closing quote ("" inside stands for one)
            qsizetype j = i + 1;
            while (j < n) {
                if (f[j] == u'"') {
                    if (j + 1 < n && f[j + 1] == u'"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A text with no closing quote runs to the end of the formula and is copied whole.
            j = std::min(j + 1, n);
            out += f.mid(i, j - i);
            i = j;
        } else if (c == u'\'') { // a quoted sheet name
            qsizetype j = i + 1;
            QString name;
            while (j < n) {
                if (f[j] == u'\'') {
                    if (j + 1 < n && f[j + 1] == u'\'') {
                        name += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += f[j++];
            }
            // A quoted name followed by '!' is a sheet prefix. Any other quoted text is copied as
            // it stands.
            if (j + 1 < n && f[j + 1] == u'!') {
                const QString prefix = f.mid(i, j + 2 - i);
                i = j + 2;
                const bool external = externalPending || name.startsWith(u'[');
                externalPending = false;
                reference(prefix, name, external);
            } else {
                j = std::min(j + 1, n);
                out += f.mid(i, j - i);
                i = j;
            }
        } else if (c == u'[') { // another workbook's number, or a table's column
            // Brackets nest, so "[Table[Column]]" is copied as one piece. The continue skips the
            // reset at the end of the loop, which keeps externalPending set for the token that
            // follows.
            int depth = 0;
            qsizetype j = i;
            for (; j < n; ++j) {
                if (f[j] == u'[')
                    ++depth;
                else if (f[j] == u']' && --depth == 0)
                    break;
            }
            j = std::min(j + 1, n);
            out += f.mid(i, j - i);
            i = j;
            externalPending = true;
            continue;
        } else if (c == u'#') { // an error value such as #REF! or #N/A
            qsizetype j = i + 1;
            while (j < n && (f[j].isLetterOrNumber() || f[j] == u'/'))
                ++j;
            // The '!' of "#REF!" and the '?' of "#NAME?" belong to the error value.
            if (j < n && (f[j] == u'!' || f[j] == u'?'))
                ++j;
            out += f.mid(i, j - i);
            i = j;
        } else if (identChar(c)) {
            const qsizetype end = readIdent(i);
            // An identifier followed by '!' is an unquoted sheet prefix, as in "Adat!A1". Both
            // branches skip the reset at the end of the loop, because reference has already
            // consumed externalPending.
            if (end < n && f[end] == u'!') {
                const QString name = f.mid(i, end - i);
                const QString prefix = f.mid(i, end + 1 - i);
                i = end + 1;
                const bool external = externalPending;
                externalPending = false;
                reference(prefix, name, external);
            } else {
                const bool external = externalPending;
                externalPending = false;
                reference({}, {}, external);
            }
            continue;
        } else {
            out += c;
            ++i;
        }
        // Any other token breaks the link between a bracketed workbook part and what follows it.
        externalPending = false;
    }
    return out;
}

} // namespace

// Orders the two ends, then maps each one. An end inside the deleted block moves to its edge: the
// left end to first, the right end to first-1. With first 2 and count 3 (columns 2 to 4 deleted),
// 1..6 becomes 1..3, 3..8 becomes 2..5, and 2..4 returns false. The resulting span is ascending.
bool ColumnDeletion::mapSpan(int& c1, int& c2) const
{
    int a = std::min(c1, c2), b = std::max(c1, c2);
    const int last = first + count - 1;
    if (a >= first && b <= last)
        return false;
    c1 = a < first ? a : a <= last ? first : a - count;
    c2 = b < first ? b : b <= last ? first - 1 : b - count;
    return true;
}

bool sameSheet(const QString& written, const QString& sheet)
{
    QString name = written;
    // Strips one pair of outer quotes and turns doubled quotes back into single ones, so "'It''s'"
    // matches "It's".
    if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\''))
        name = name.mid(1, name.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return name.compare(sheet, Qt::CaseInsensitive) == 0;
}

QString shiftFormulaColumns(const QString& formula, const QString& formulaSheet,
                            const ColumnDeletion& d)
{
    if (d.count <= 0)
        return formula;
    return rewriteRefs(formula, [&](const Ref& ref) {
        // A reference without a prefix belongs to the formula's own sheet. With no formulaSheet,
        // as for a workbook-level name, such a reference is left unchanged.
        const bool here = ref.prefix.isEmpty()
                              ? !formulaSheet.isEmpty() && sameSheet(formulaSheet, d.sheet)
                              : sameSheet(ref.sheet, d.sheet);
        // A row span loses no columns. A reference to another sheet or another workbook is written
        // back from its parsed parts.
        if (ref.external || !here || ref.kind == Ref::Rows)
            return refText(ref);
        Ref r = ref;
        if (r.kind == Ref::Cell) {
            r.a.column = d.map(r.a.column);
            // A single cell inside the deleted block has nowhere to go, so it becomes #REF!.
            if (!r.a.column)
                return QStringLiteral("#REF!");
            return refText(r);
        }
        int c1 = r.a.column, c2 = r.b.column;
        // Remembers a reference written right to left, such as "C1:A1", so that the mapped ends
        // are put back in the same order.
        const bool reversed = c1 > c2;
        if (!d.mapSpan(c1, c2))
            return QStringLiteral("#REF!");
        r.a.column = reversed ? c2 : c1;
        r.b.column = reversed ? c1 : c2;
        return refText(r);
    });
}

// Relative parts move and absolute parts stay. For example, "A1+$B$2+C$3" moved 1 row and 2
// columns reads "C2+$B$2+E$3". If any end leaves the sheet, the whole reference becomes #REF!.
QString translateFormula(const QString& formula, int rows, int columns)
{
    if (!rows && !columns)
        return formula;
    return rewriteRefs(formula, [&](const Ref& ref) {
        Ref r = ref;
        for (Point* p : {&r.a, &r.b}) {
            // A cell reference has only its a end; b stays empty.
            if (r.kind == Ref::Cell && p == &r.b)
                break;
            // Absent parts (0) are neither moved nor range-checked, so "A:C" moves columns only.
            const bool hasColumn = p->column != 0, hasRow = p->row != 0;
            if (hasColumn && !p->absColumn)
                p->column += columns;
            if (hasRow && !p->absRow)
                p->row += rows;
            if ((hasColumn && (p->column < 1 || p->column > kMaxSheetColumn)) ||
                (hasRow && (p->row < 1 || p->row > kMaxSheetRow)))
                return QStringLiteral("#REF!");
        }
        return refText(r);
    });
}

QString shiftRangeList(const QString& ranges, const ColumnDeletion& d)
{
    QStringList out;
    for (const QString& range : ranges.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList ends = range.split(u':');
        Point a, b;
        // Each item is "X" or "X:Y". A single "X" is parsed as both ends, so both go through the
        // same mapping.
        if (ends.size() > 2 || !parsePoint(ends[0], a) || !parsePoint(ends.value(1, ends[0]), b)) {
            out << range; // not a range this program knows: kept
            continue;
        }
        // Whole-row items lose no columns.
        if (!a.column || !b.column) { // whole rows
            out << range;
            continue;
        }
        int c1 = a.column, c2 = b.column;
        // An item wholly inside the deleted block is dropped, so the result can be empty.
        if (!d.mapSpan(c1, c2))
            continue;
        a.column = c1;
        b.column = c2;
        // Written back in the form pointText gives, with its '$' signs kept.
        out << (ends.size() == 1 ? pointText(a) : pointText(a) + u':' + pointText(b));
    }
    return out.join(u' ');
}

} // namespace platform
