/*
 * Tests cell-name and date-serial conversions, the rewriting of references when columns are
 * deleted or a formula is moved, and round trips of workbooks through XlsxWriter (new files) and
 * OoxmlWorkbook (opened, changed, saved). Each saved file is read back by OoxmlWorkbook and,
 * through ReadWithOpenpyxl, by openpyxl, whose JSON is queried per sheet and cell with
 * OpenpyxlCell. The Workbooks fixture gives each test a fresh temporary folder and a writable copy
 * of the template, and tests change only that copy. Failure tests cap the written file size or the
 * address space, then check that the original file and the folder are unchanged.
 */
#include "../text/FileSizeLimit.h"
#include "platform/Error.h"
#include "platform/text/Cp1250.h"
#include "platform/workbook/CellAddress.h"
#include "platform/workbook/FormulaRefs.h"
#include "platform/workbook/OoxmlWorkbook.h"
#include "platform/workbook/OpenpyxlReader.h"
#include "platform/workbook/XlsxWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif
#include <zip.h>

using namespace platform;

namespace {

// Template with two sheets, Adatok and Export; the tests rely on its cells, on Export having four
// columns, and on its worksheet parts being named sheet1.xml and sheet2.xml.
const QString kTemplate = QStringLiteral(MERKANT_FIXTURES_DIR "/export/template.xlsx");
// Holds ő and ű, which lie outside Latin-1, so any lossy text conversion on the way through a file
// shows in the read-back.
const QString kHungarian = QStringLiteral("Árvíztűrő tükörfúrógép");

TEST(CellAddress, LettersNumbersAndNames)
{
    // Each pair is checked in both directions: AB is 1×26+2 = 28, and AAA is 1×676+1×26+1 = 703.
    const struct {
        int column;
        const char* letters;
    } cases[] = {{1, "A"},    {26, "Z"},   {27, "AA"},  {52, "AZ"},
                 {130, "DZ"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& c : cases) {
        EXPECT_EQ(columnLetters(c.column), QString::fromLatin1(c.letters)) << c.column;
        // The letters are lower-cased before conversion, so columnNumber must ignore letter case.
        EXPECT_EQ(columnNumber(QString::fromLatin1(c.letters).toLower()), c.column);
    }
    int row = 0, column = 0;
    // Dollar signs of absolute references are accepted and ignored; row and column come back
    // 1-based.
    ASSERT_TRUE(parseCellName(QStringLiteral("$AB$12"), row, column));
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 28);
    // Letters must come before digits, and row 0 is refused because rows start at 1.
    EXPECT_FALSE(parseCellName(QStringLiteral("12AB"), row, column));
    EXPECT_FALSE(parseCellName(QStringLiteral("A0"), row, column));
    const QDateTime dt(QDate(2024, 1, 31), QTime(13, 30, 15));
    // Midnight gives a whole serial and the time of day becomes the fraction; the round trip below
    // checks that 13:30:15 comes back to the second.
    EXPECT_DOUBLE_EQ(dateTimeToSerial(QDateTime(QDate(2024, 1, 31), QTime(0, 0))), 45322.0);
    EXPECT_EQ(serialToDateTime(dateTimeToSerial(dt)), dt);
}

// Names beyond the sheet's limits are no cell names (long letter runs used to overflow the
// column number), and serial numbers outside years 1..9999 give an invalid date instead of
// undefined conversions.
TEST(CellAddress, OutOfRangeNamesAndSerialsAreRefused)
{
    int row = 0, column = 0;
    // XFD1048576 is the last cell of a sheet, so kMaxSheetRow and kMaxSheetColumn are the largest
    // accepted values.
    ASSERT_TRUE(parseCellName(QStringLiteral("XFD1048576"), row, column));
    EXPECT_EQ(row, kMaxSheetRow);
    EXPECT_EQ(column, kMaxSheetColumn);
    // One name is one column past the limit, one is one row past it, and two are far beyond
    // either.
    for (const char* name : {"XFE1", "A1048577", "ZZZZZZZZZZZZ1", "A99999999999"})
        EXPECT_FALSE(parseCellName(QString::fromLatin1(name), row, column)) << name;
    // An out-of-range letter run gives 0, a value no valid column has.
    EXPECT_EQ(columnNumber(QStringLiteral("XFE")), 0);
    EXPECT_EQ(columnNumber(QStringLiteral("ZZZZZZZZZZZZZZ")), 0);

    // Given that 2958465.5 is noon of 9999-12-31, 2958466 is the following day, so it is the first
    // whole serial past the range, alongside NaN, both infinities and huge magnitudes.
    for (double serial : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e19, 2958466.0})
        EXPECT_FALSE(serialToDateTime(serial).isValid()) << serial;
    EXPECT_EQ(serialToDateTime(2958465.5), QDateTime(QDate(9999, 12, 31), QTime(12, 0)));
    // The lower end: -693593 is 1 January of year 1, so negative serials are valid down to there.
    EXPECT_EQ(serialToDateTime(-693593.0).date(), QDate(1, 1, 1));
}

// References after deleting columns, as a spreadsheet program rewrites them: on the sheet and
// from other sheets, absolute and relative, ranges cut or gone, texts, names, functions, tables,
// other workbooks and whole rows left alone.
TEST(FormulaRefs, ColumnDeletionRewritesReferences)
{
    // first is the 1-based first deleted column and count how many, so 1 and 3 remove A to C and G
    // becomes D; with 2 and 2, B and C go, so C5 becomes #REF! and D5 becomes B5.
    const struct {
        const char *formula, *on;
        int first, count;
        const char* expected;
    } cases[] = {
        {"SUM(B2:H2)", "Export", 1, 3, "SUM(A2:E2)"},
        {"A2+G2", "Export", 1, 3, "#REF!+D2"},
        {"$G$2*COUNT($A:$C)", "Export", 1, 3, "$D$2*COUNT(#REF!)"},
        {"SUM(B:H)+SUM($2:$3)", "Export", 1, 3, "SUM(A:E)+SUM($2:$3)"},
        {"Export!G2+'Export'!$H$3", "Lap", 1, 3, "Export!D2+'Export'!$E$3"},
        {"export!A1*2", "Lap", 1, 3, "#REF!*2"},
        {"G2+Lap!G2", "Lap", 1, 3, "G2+Lap!G2"},
        {"\"Export!G2\"&G2", "Export", 1, 3, "\"Export!G2\"&D2"},
        {"[1]Export!G2+G2", "Export", 1, 3, "[1]Export!G2+D2"},
        {"LOG10(G2)+Sulyok+XFD1", "Export", 1, 3, "LOG10(D2)+Sulyok+XFA1"},
        {"SUM(Tabla1[Súly])+G2", "Export", 1, 3, "SUM(Tabla1[Súly])+D2"},
        {"'Export'!G2+'It''s'!G2", "Lap", 1, 3, "'Export'!D2+'It''s'!G2"},
        {"IF(G2>1.5E+3,\"a\",#N/A)&#REF!", "Export", 1, 3, "IF(D2>1.5E+3,\"a\",#N/A)&#REF!"},
        {"A1:D1+C5+D5+$E$5", "Export", 2, 2, "A1:B1+#REF!+B5+$C$5"},
        {"SUM(Export:Export!A1)", "Lap", 1, 1, "SUM(Export:#REF!)"},
    };
    // A range losing its left end starts at the first surviving column: B2:H2 keeps D..H, which
    // become A..E; a reference wholly inside the deleted span becomes #REF!.
    for (const auto& c : cases) {
        // Only sheet Export loses columns; a formula on Lap changes only where it names Export,
        // and the name match ignores case, as export!A1 shows.
        const ColumnDeletion del{QStringLiteral("Export"), c.first, c.count};
        EXPECT_EQ(shiftFormulaColumns(QString::fromUtf8(c.formula), QString::fromLatin1(c.on), del),
                  QString::fromUtf8(c.expected))
            << c.formula << " on " << c.on;
    }
    // The list is space-separated: A1:C3 lies wholly in the deleted span and is dropped, the other
    // ranges shift, row ranges stay, and an all-deleted list gives an empty string.
    const ColumnDeletion del{QStringLiteral("Export"), 1, 3};
    EXPECT_EQ(shiftRangeList(QStringLiteral("A1:C3 G2 B5:H5 2:4"), del),
              QStringLiteral("D2 A5:E5 2:4"));
    EXPECT_EQ(shiftRangeList(QStringLiteral("A1:C3"), del), QString());
}

// A shared formula read in its other cells: relative parts move, absolute ones stay, one pushed
// off the sheet becomes #REF!.
TEST(FormulaRefs, FormulaTranslatedToAnotherCell)
{
    // rows and columns are the offset from the formula's home cell to the cell it is read in.
    const struct {
        const char* formula;
        int rows, columns;
        const char* expected;
    } cases[] = {
        {"G2*2", 1, 0, "G3*2"},
        {"$G$2+G2+G$2+$G2", 2, 1, "$G$2+H4+H$2+$G4"},
        {"SUM(A1:B2)+Lap!C3", 0, 2, "SUM(C1:D2)+Lap!E3"},
        {"A1+SUM(A:A)", 0, -1, "#REF!+SUM(#REF!)"},
        {"\"A1\"&A1", 1, 1, "\"A1\"&B2"},
    };
    // A column offset of -1 pushes column A off the sheet, so both A1 and A:A become #REF!; quoted
    // text is never shifted.
    for (const auto& c : cases)
        EXPECT_EQ(translateFormula(QString::fromLatin1(c.formula), c.rows, c.columns),
                  QString::fromLatin1(c.expected))
            << c.formula;
}

// Gives each test its own temporary folder, removed with the fixture, and builds file paths inside
// it.
class Workbooks : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.path() + u'/' + name; }
    QString copyOfTemplate()
    {
        const QString p = path(QStringLiteral("template.xlsx"));
        // QFile::copy does not overwrite, so a test that copies again must first remove the
        // earlier copy.
        QFile::copy(kTemplate, p);
        // Owner read and write are set explicitly, so the copy can be changed and saved whatever
        // mode the source file had.
        QFile(p).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return p;
    }
    QTemporaryDir dir;
};

// A new workbook is read back alike by our own reader and by openpyxl: texts with Hungarian
// letters, numbers, dates, a formatted blank, bold, number formats and widths.
TEST_F(Workbooks, NewWorkbookReadsBackAlikeInBothReaders)
{
    const QString file = path(QStringLiteral("uj.xlsx"));
    {
        // Rows and columns are 1-based; the writer creates nothing at the target until close, as
        // the existence check below confirms.
        XlsxWriter w(file);
        w.addSheet(QStringLiteral("Lap"));
        // format(bold, numberFormat) builds a cell format: here bold text with the text format @.
        w.writeString(1, 1, kHungarian, w.format(true, QStringLiteral("@")));
        w.writeNumber(1, 2, 3.25);
        w.writeDateTime(2, 1, QDateTime(QDate(2024, 1, 31), QTime(0, 0)),
                        w.format(false, QStringLiteral("yyyy.mm.dd")));
        w.writeBlank(2, 2, w.format(false, QStringLiteral("@")));
        w.writeBoolean(3, 1, true);
        w.setColumnWidth(1, 2, 20);
        EXPECT_FALSE(QFileInfo::exists(file)) << "nothing is at the target before close";
        w.close();
    }
    OoxmlWorkbook book;
    book.open(file);
    EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("Lap")});
    EXPECT_EQ(book.cell(0, 1, 1).toString(), kHungarian);
    EXPECT_TRUE(book.bold(0, 1, 1));
    EXPECT_EQ(book.numberFormat(0, 1, 1), QStringLiteral("@"));
    EXPECT_DOUBLE_EQ(book.cell(0, 1, 2).toDouble(), 3.25);
    EXPECT_FALSE(book.bold(0, 1, 2));
    // Dates are stored as serial numbers, so the reader returns a double that serialToDateTime
    // turns back into a date.
    EXPECT_EQ(serialToDateTime(book.cell(0, 2, 1).toDouble()).date(), QDate(2024, 1, 31));
    EXPECT_EQ(book.numberFormat(0, 2, 1), QStringLiteral("yyyy.mm.dd"));
    // A blank written with a format reads back as no value (an invalid QVariant), yet it still
    // carries its format.
    EXPECT_FALSE(book.cell(0, 2, 2).isValid());
    EXPECT_EQ(book.numberFormat(0, 2, 2), QStringLiteral("@"));
    EXPECT_EQ(book.cell(0, 3, 1), QVariant(true));
    EXPECT_NEAR(book.columnWidth(0, 2), 20.7, 0.1);
    // The extent reaches the last written cell: row 3 from A3, and column B.
    EXPECT_EQ(book.rowCount(0), 3);
    EXPECT_EQ(book.columnCount(0), 2);

    // The JSON holds per cell v (value), bold, fmt and t (type), and under widths a per-sheet map
    // keyed by column letter.
    const QJsonObject py = ReadWithOpenpyxl(file);
    EXPECT_EQ(OpenpyxlCell(py, "Lap", "A1").value("v").toString(), kHungarian);
    EXPECT_TRUE(OpenpyxlCell(py, "Lap", "A1").value("bold").toBool());
    EXPECT_EQ(OpenpyxlCell(py, "Lap", "A1").value("fmt").toString(), "@");
    EXPECT_EQ(OpenpyxlCell(py, "Lap", "B1").value("v").toDouble(), 3.25);
    // openpyxl turns a date-formatted serial into an ISO date-time string.
    EXPECT_EQ(OpenpyxlCell(py, "Lap", "A2").value("v").toString(), "2024-01-31T00:00:00");
    EXPECT_EQ(OpenpyxlCell(py, "Lap", "B2").value("fmt").toString(), "@");
    EXPECT_EQ(OpenpyxlCell(py, "Lap", "A3").value("t").toString(), "bool");
}

// An existing workbook keeps what it was not told to change; written cells, formats, moved
// columns and widths read back in both readers.
TEST_F(Workbooks, ExistingWorkbookChangedAndSaved)
{
    const QString file = copyOfTemplate();
    OoxmlWorkbook book;
    book.open(file);
    ASSERT_EQ(book.sheetNames(), (QStringList{"Adatok", "Export"}));
    // sheetIndex ignores letter case and is 0-based, so EXPORT gives 1.
    EXPECT_EQ(book.sheetIndex(QStringLiteral("EXPORT")), 1);
    EXPECT_EQ(book.cell(0, 1, 1).toString(), QStringLiteral("Megjegyzés"));
    EXPECT_EQ(book.cell(0, 1, 2).toDouble(), 42);
    EXPECT_EQ(book.columnCount(1), 4);

    book.deleteColumns(1, 2); // régi3 and the user's column move to A and B
    EXPECT_EQ(book.cell(1, 1, 1).toString(), QStringLiteral("régi3"));
    EXPECT_EQ(book.cell(1, 1, 2).toString(), QStringLiteral("saját oszlop"));
    // Widths shift left with their columns: the user's column, now in B, keeps its width of 33.
    EXPECT_EQ(book.columnWidth(1, 2), 33);
    book.setCell(1, 3, 1, kHungarian);
    // The CR LF and the text shaped like the OOXML _xHHHH_ escape must come back character for
    // character after save and load.
    book.setCell(1, 6, 1, QStringLiteral("két\r\nsor _x0041_"));
    book.setCell(1, 3, 2, 12.5);
    book.setCell(1, 4, 1, QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)));
    // A cell with no value, given a format afterwards, is saved as an empty cell that holds only
    // the format.
    book.setCell(1, 5, 3, QVariant()); // an empty cell with a format
    book.setNumberFormat(1, 5, 3, QStringLiteral("@"));
    book.setBold(1, 3, 1);
    book.setColumnWidth(1, 3, 3, 16);
    // save writes back into the opened file; the second book reads what was saved there.
    book.save();

    OoxmlWorkbook again;
    again.open(file);
    EXPECT_EQ(again.cell(0, 1, 1).toString(), QStringLiteral("Megjegyzés"));
    // marad sits in a cell that no change touched, and it must survive the rewrite of its sheet.
    EXPECT_EQ(again.cell(1, 2, 2).toString(), QStringLiteral("marad"));
    EXPECT_EQ(again.cell(1, 3, 1).toString(), kHungarian);
    EXPECT_EQ(again.cell(1, 6, 1).toString(), QStringLiteral("két\r\nsor _x0041_"));
    EXPECT_TRUE(again.bold(1, 3, 1));
    EXPECT_EQ(again.cell(1, 3, 2).toDouble(), 12.5);
    EXPECT_EQ(serialToDateTime(again.cell(1, 4, 1).toDouble()),
              QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)));
    // A date-time written without a format gets this one, so it still shows as a date.
    EXPECT_EQ(again.numberFormat(1, 4, 1), QStringLiteral("yyyy.mm.dd hh:mm:ss"));
    EXPECT_EQ(again.numberFormat(1, 5, 3), QStringLiteral("@"));
    EXPECT_EQ(again.columnWidth(1, 3), 16);

    const QJsonObject py = ReadWithOpenpyxl(file);
    EXPECT_EQ(OpenpyxlCell(py, "Adatok", "B1").value("v").toInt(), 42);
    EXPECT_EQ(OpenpyxlCell(py, "Export", "A1").value("v").toString(), "régi3");
    EXPECT_TRUE(OpenpyxlCell(py, "Export", "A1").value("bold").toBool());
    EXPECT_TRUE(OpenpyxlCell(py, "Export", "D1").isEmpty()) << "the old column D moved left";
    EXPECT_EQ(OpenpyxlCell(py, "Export", "A3").value("v").toString(), kHungarian);
    EXPECT_EQ(OpenpyxlCell(py, "Export", "A4").value("v").toString(), "2025-02-03T04:05:06");
    EXPECT_EQ(OpenpyxlCell(py, "Export", "C5").value("fmt").toString(), "@");
    EXPECT_EQ(py.value("widths").toObject().value("Export").toObject().value("B").toDouble(), 33);
}

// A changed sheet goes into the archive already deflated, also into a template whose parts are
// stored without compression (its unchanged parts stay as they were); both read back in both
// readers.
TEST_F(Workbooks, ChangedSheetReadsBackWhateverTheTemplatesCompression)
{
    // Runs twice on fresh copies: once with the template as shipped, and once after every archive
    // entry has been rewritten as stored (uncompressed).
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored template" : "deflated template");
        const QString file = copyOfTemplate();
        if (stored) {
            int err = 0;
            zip_t* z = zip_open(QFile::encodeName(file).constData(), 0, &err);
            ASSERT_TRUE(z);
            // libzip applies the per-entry compression change when zip_close rewrites the archive.
            for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
                ASSERT_EQ(zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE,
                                                   0),
                          0);
            ASSERT_EQ(zip_close(z), 0);
        }
        OoxmlWorkbook book;
        book.open(file);
        // The value of B2 on Export before any change, compared again after the save.
        const QVariant untouched = book.cell(1, 2, 2);
        ASSERT_TRUE(untouched.isValid());
        for (int r = 1; r <= 3000; ++r) // a sheet larger than one slice of the compressor
            book.setCell(1, r, 5, QStringLiteral("%1 %2").arg(kHungarian).arg(r));
        book.save();

        OoxmlWorkbook again;
        again.open(file);
        EXPECT_EQ(again.cell(0, 1, 1).toString(), QStringLiteral("Megjegyzés"));
        EXPECT_EQ(again.cell(1, 2, 2), untouched);
        EXPECT_EQ(again.cell(1, 2999, 5).toString(), kHungarian + QStringLiteral(" 2999"));
        EXPECT_EQ(again.rowCount(1), 3000);
        const QJsonObject py = ReadWithOpenpyxl(file);
        EXPECT_EQ(OpenpyxlCell(py, "Export", "E3000").value("v").toString(),
                  kHungarian + QStringLiteral(" 3000"));

        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
        ASSERT_TRUE(z);
        zip_stat_t changed, kept;
        // sheet2.xml is the changed Export sheet and sheet1.xml the untouched Adatok, following
        // the template's part order.
        ASSERT_EQ(zip_stat(z, "xl/worksheets/sheet2.xml", 0, &changed), 0);
        ASSERT_EQ(zip_stat(z, "xl/worksheets/sheet1.xml", 0, &kept), 0);
        EXPECT_EQ(changed.comp_method, ZIP_CM_DEFLATE);
        EXPECT_EQ(kept.comp_method, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
        zip_discard(z);
        // Removed so that the next iteration's copy is not blocked by an existing file.
        QFile::remove(file);
    }
}

TEST_F(Workbooks, RefusalsLeaveTheFileAsItWas)
{
    MERKANT_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    const QString file = copyOfTemplate();
    const QByteArray before = readWholeFile(file);
    OoxmlWorkbook book;
    book.open(file);
    // 32,768 characters is one past the spreadsheet limit for cell text, so setCell throws.
    EXPECT_THROW(book.setCell(1, 1, 1, QString(32768, u'x')), Error);
    // A pending edit, so the failing save has something new to write, and the later failed open
    // can show that the edit is kept.
    book.setCell(1, 9, 9, QStringLiteral("új"));
    {
        FileSizeLimit limit(1000); // the disk fills up while the workbook is written
        EXPECT_THROW(book.save(), Error);
    }
    // Byte-for-byte equality shows that the failed save replaced nothing in place.
    EXPECT_EQ(readWholeFile(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"template.xlsx"})
        << "no temporary file is left behind";

    const QString damaged = path(QStringLiteral("rossz.xlsx"));
    // The file starts with a zip local-header signature but holds no archive.
    writeWholeFile(damaged, "PK\x03\x04 not a workbook");
    EXPECT_THROW(book.open(damaged), Error);
    EXPECT_EQ(book.cell(1, 9, 9).toString(), QStringLiteral("új"))
        << "a failed open keeps the book";
}

// A damaged archive claiming gigabytes for a part is refused with the module's error: the
// claimed size is never allocated (it used to be, before the part was read).
TEST_F(Workbooks, AClaimedHugePartIsRefusedWithoutAllocatingIt)
{
#ifdef _WIN32
    GTEST_SKIP() << "the address space is limited with RLIMIT_AS and measured in /proc, which "
                    "Windows does not have";
#else
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not go with AddressSanitizer";
#endif
    const QString file = copyOfTemplate();
    QByteArray bytes = readWholeFile(file);
    // Signature of a central-directory entry; the entry's file name begins 46 bytes after it.
    const QByteArray entry = QByteArray("PK\x01\x02", 4);
    const QByteArray name = "xl/workbook.xml";
    int at = -1;
    // Scans every entry and keeps the offset of the one that names xl/workbook.xml.
    for (int i = bytes.indexOf(entry); i >= 0; i = bytes.indexOf(entry, i + 4))
        if (bytes.mid(i + 46, name.size()) == name)
            at = i;
    ASSERT_GE(at, 0);
    // Bytes 24 to 27 of a central-directory entry hold the uncompressed size little-endian, so 00
    // FF FF FF gives 0xFFFFFF00, about 4 GiB.
    for (int k = 0; k < 4; ++k) // uncompressed size: 0xFFFFFF00
        bytes[at + 24 + k] = static_cast<char>(k == 0 ? 0x00 : 0xFF);
    writeWholeFile(file, bytes);

    // Room for the test, not for the claimed size.
    QFile statm(QStringLiteral("/proc/self/statm"));
    ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the total program size in pages; multiplied by the page size, it
    // gives the address space already in use.
    const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() *
                        static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    // Allows 1 GiB beyond current use: enough to open a normal workbook, far below the roughly 4
    // GiB the entry claims.
    tight.rlim_cur = used + (rlim_t(1) << 30);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    OoxmlWorkbook book;
    // Only Error counts as refused; a bad_alloc means an allocation was tried and hit the limit,
    // so refused stays false.
    bool refused = false;
    try {
        book.open(file);
    } catch (const Error&) {
        refused = true;
    } catch (const std::bad_alloc&) {
    }
    // The old limit is restored before the expectation, so later tests in the run are not starved
    // of memory.
    setrlimit(RLIMIT_AS, &old);
    EXPECT_TRUE(refused);
#endif
}

TEST_F(Workbooks, NewWorkbookFailureLeavesNoFile)
{
    MERKANT_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    const QString file = path(QStringLiteral("nagy.xlsx"));
    {
        XlsxWriter w(file);
        w.addSheet(QStringLiteral("Lap"));
        // Two thousand rows of text are more than fits under the 2000-byte cap set below, so close
        // has to fail.
        for (int r = 1; r <= 2000; ++r)
            w.writeString(r, 1, kHungarian + QString::number(r));
        FileSizeLimit limit(2000);
        EXPECT_THROW(w.close(), Error);
    }
    // A failed close leaves neither the target nor a temporary file in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    XlsxWriter w(path(QStringLiteral("x.xlsx")));
    // Square brackets are not allowed in sheet names, so addSheet throws.
    EXPECT_THROW(w.addSheet(QStringLiteral("rossz[név]")), Error);
}

// Filling a sheet takes time in proportion to its cells: a row of 16,384 cells is written as
// fast as a column of as many (a cell is found without reading the names of its row's others).
TEST_F(Workbooks, FillingIsLinearInTheCellsOfARow)
{
    const QString file = copyOfTemplate();
    const auto fill = [&](bool oneRow) {
        OoxmlWorkbook book;
        book.open(file);
        QElapsedTimer timer;
        timer.start();
        // The same count of cells both ways: 16,384 across row 5, or down column A from row 5 to
        // 16,388.
        for (int i = 1; i <= kMaxSheetColumn; ++i)
            book.setCell(0, oneRow ? 5 : i + 4, oneRow ? i : 1, i * 0.5);
        const qint64 ns = timer.nsecsElapsed();
        EXPECT_EQ(book.cell(0, oneRow ? 5 : kMaxSheetColumn + 4, oneRow ? kMaxSheetColumn : 1),
                  QVariant(kMaxSheetColumn * 0.5));
        return ns;
    };
    // The first pass only warms up; its time is discarded.
    fill(false); // warm up
    const qint64 column = fill(false);
    const qint64 row = fill(true);
    // Five times the column time plus 20 ms of slack; a row whose cost grew with each cell's
    // neighbours would rise quadratically and exceed this bound.
    EXPECT_LT(row, 5 * column + 20'000'000)
        << "row " << row / 1e6 << " ms, column " << column / 1e6 << " ms";
}

} // namespace
