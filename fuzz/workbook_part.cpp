// Workbook parts: a small workbook with one of its parts replaced by the input (its first byte
// chooses the part; an input beginning with "PK" is taken as the whole file) either opens or raises
// only the module's own Error and leaves the object empty; an opened workbook reads every cell,
// saves, and reopens with the same sheets, cells, formats and widths. Then the first columns of
// a sheet are deleted (every other cell moves left with its value and format, the last used
// column with them) and a cell is written (it reads back, also after being emptied and written
// again); the result saves, or is refused without a file, and reopens as it reads.
#include "FuzzSupport.h"

#include "platform/Error.h"
#include "platform/workbook/OoxmlWorkbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

using platform::Error;
using platform::OoxmlWorkbook;

namespace {

// The part of a sheet compared: at most 40 rows and 20 columns, so a cell placed far away
// costs no time.
constexpr int kRows = 40, kColumns = 20;

// One cell's value, format and weight as the comparisons see it ("!": a damaged cell, which
// stays damaged).
QString cellText(OoxmlWorkbook& wb, int s, int r, int c)
{
    QString v;
    try {
        const QVariant cell = wb.cell(s, r, c);
        v = QString::fromLatin1(cell.typeName()) + u':' + cell.toString();
    } catch (const Error&) {
        v = QStringLiteral("!");
    }
    return v + u'|' + wb.numberFormat(s, r, c) + u'|' + (wb.bold(s, r, c) ? u'b' : u'-');
}

QStringList contents(OoxmlWorkbook& wb)
{
    QStringList out = wb.sheetNames();
    for (int s = 0; s < wb.sheetNames().size(); ++s) {
        out << QStringLiteral("%1x%2").arg(wb.rowCount(s)).arg(wb.columnCount(s));
        for (int c = 1; c <= std::min(wb.columnCount(s), kColumns); ++c)
            out << QString::number(wb.columnWidth(s, c));
        for (int r = 1; r <= std::min(wb.rowCount(s), kRows); ++r)
            for (int c = 1; c <= std::min(wb.columnCount(s), kColumns); ++c)
                out << cellText(wb, s, r, c);
    }
    return out;
}

// The parts of a small workbook: two sheets, shared strings, a bold and a date format.
const char* const kParts[]
                        [2] = {
                            {"[Content_Types].xml",
                             R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>)"},
                            {"_rels/.rels",
                             R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
                            {"xl/workbook.xml", R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Adatok" sheetId="1" r:id="rId1"/><sheet name="Második" sheetId="2" r:id="rId2"/></sheets><definedNames><definedName name="Nev">Adatok!$B$1:$C$2</definedName></definedNames></workbook>)"},
                            {"xl/_rels/workbook.xml.rels",
                             R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
                            {"xl/worksheets/sheet1.xml",
                             R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:C3"/><cols><col min="1" max="2" width="12.5" customWidth="1"/></cols><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1" t="s"><v>1</v></c></row><row r="2"><c r="A2" s="2"><v>46023.5</v></c><c t="b"><v>1</v></c><c r="C2" t="inlineStr"><is><t>sor</t><r><t>darab</t></r></is></c></row><row><c r="C3" t="str"><v>képlet</v><f>A1</f></c><c r="D3"><f t="shared" ref="D3:E3" si="0">A2+B$2*SUM($A:B)</f><v>1</v></c><c r="E3"><f t="shared" si="0"/><v>2</v></c></row></sheetData><mergeCells count="1"><mergeCell ref="A4:C4"/></mergeCells><conditionalFormatting sqref="B2:C3"><cfRule type="expression" priority="1"><formula>B2&gt;A2</formula></cfRule></conditionalFormatting><dataValidations count="1"><dataValidation type="list" sqref="C2"><formula1>Adatok!$A$1:$B$1</formula1></dataValidation></dataValidations><hyperlinks><hyperlink ref="B1" location="'Második'!A1"/></hyperlinks></worksheet>)"},
                            {"xl/worksheets/sheet2.xml",
                             R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)"},
                            {"xl/sharedStrings.xml",
                             R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2"><si><t>Név</t></si><si><r><t>Árvíz</t></r><r><t xml:space="preserve"> tűrő</t></r></si></sst>)"},
                            {"xl/styles.xml",
                             R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy.mm.dd"/></numFmts><fonts count="2"><font><sz val="11"/></font><font><b/><sz val="11"/></font></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0" fontId="0"/><xf numFmtId="0" fontId="1" applyFont="1"/><xf numFmtId="164" fontId="0" applyNumberFormat="1"/></cellXfs></styleSheet>)"},
};
constexpr int kPartCount = sizeof kParts / sizeof kParts[0];

// The workbook file with part `replaced` holding the given bytes instead.
void workbookWith(int replaced, const QByteArray& part, const QString& path)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    FUZZ_CHECK(z);
    QByteArray contents[kPartCount]; // kept until the archive is closed
    for (int i = 0; i < kPartCount; ++i) {
        contents[i] = i == replaced ? part : QByteArray(kParts[i][1]);
        zip_source_t* src = zip_source_buffer(z, contents[i].constData(),
                                              static_cast<zip_uint64_t>(contents[i].size()), 0);
        FUZZ_CHECK(src && zip_file_add(z, kParts[i][0], src, ZIP_FL_OVERWRITE) >= 0);
    }
    FUZZ_CHECK(zip_close(z) == 0);
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Deletes the first columns of a sheet and writes one cell, as the template fill does, with
// choices taken from the input; checks what moved and what was written, then that the workbook
// saves (or is refused without a file) and reopens as it reads.
void edit(OoxmlWorkbook& wb, quint32 choice, const QString& out)
{
    const int sheets = static_cast<int>(wb.sheetNames().size());
    if (sheets == 0)
        return;
    const int s = static_cast<int>(choice % static_cast<quint32>(sheets));
    const int count = 1 + static_cast<int>((choice >> 4) % 3);
    const int rows = std::min(wb.rowCount(s), kRows),
              columns = std::min(wb.columnCount(s), kColumns);
    const int lastColumn = wb.columnCount(s);
    QStringList moved;
    for (int r = 1; r <= rows; ++r)
        for (int c = count + 1; c <= columns; ++c)
            moved << cellText(wb, s, r, c);
    wb.deleteColumns(s, count);
    QStringList after;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c + count <= columns; ++c)
            after << cellText(wb, s, r, c);
    FUZZ_CHECK(after == moved);
    FUZZ_CHECK(wb.columnCount(s) == std::max(0, lastColumn - count));

    const int row = 1 + static_cast<int>((choice >> 8) % kRows);
    const int column = 1 + static_cast<int>((choice >> 14) % kColumns);
    const QVariant values[] = {QStringLiteral("új <szöveg> & _x0041_\x01"), 12.5, true, QVariant()};
    const QVariant value = values[(choice >> 20) % 4];
    wb.setCell(s, row, column, value);
    const QVariant back = wb.cell(s, row, column);
    FUZZ_CHECK(value.isValid() ? back == value : !back.isValid());
    wb.setCell(s, row, column, QVariant());
    wb.setCell(s, row, column, value);

    QFile::remove(out);
    try {
        wb.saveAs(out);
    } catch (const Error&) {
        FUZZ_CHECK(!QFile::exists(out));
        return;
    }
    const QStringList saved = contents(wb); // formula results are dropped on saving
    OoxmlWorkbook reopened;
    reopened.open(out);
    FUZZ_CHECK(contents(reopened) == saved);
    FUZZ_CHECK(reopened.cell(s, row, column) == back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.xlsx"));
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    const QByteArray input = fuzz::bytes(data, size);
    if (input.startsWith("PK"))
        FUZZ_CHECK(write(in, input)); // a whole file
    else
        workbookWith(input.isEmpty() ? 0 : static_cast<unsigned char>(input[0]) % kPartCount,
                     input.mid(1), in);

    OoxmlWorkbook wb;
    try {
        wb.open(in);
    } catch (const Error&) {
        FUZZ_CHECK(wb.sheetNames().isEmpty()); // refused: the object stays empty
        return 0;
    }
    const QStringList before = contents(wb);
    QFile::remove(out);
    try {
        wb.saveAs(out);
    } catch (const Error&) {
        FUZZ_CHECK(!QFile::exists(out)); // refused, not half-written
        return 0;
    }
    OoxmlWorkbook again;
    again.open(out);
    FUZZ_CHECK(contents(again) == before);
    edit(again, fuzz::mix(input), dir.filePath(QStringLiteral("edited.xlsx")));
    return 0;
}
