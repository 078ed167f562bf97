/*
 * Runs the spreadsheet export end to end. Each test builds a memory table, either the fixture's
 * sample or a wide table of integer fields, and passes it to ExcelExport. An empty target makes a
 * new workbook, and a copied fixture workbook serves as a template. The result is read back
 * through OoxmlWorkbook and openpyxl, and the formula test also reads it through LibreOffice. The
 * fixture records shell requests, so opened() shows whether a workbook was opened for the user,
 * and dialogs.records holds the messages the export raised.
 */
#include "ExportFixture.h"
#include "export/uExport2Excel.h"
#include "platform/workbook/CellAddress.h"
#include "platform/workbook/OoxmlWorkbook.h"
#include "platform/workbook/OpenpyxlReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Adds two builders to ExportFixture: a table of any width for the 130-column limit, and a
// writable copy of a fixture workbook to use as a template.
class SpreadsheetExport : public ExportFixture {
protected:
    // A table of n integer fields (F1..Fn) with one row.
    static std::unique_ptr<MemTable> wide(int n)
    {
        auto t = std::make_unique<MemTable>();
        for (int i = 1; i <= n; ++i)
            t->addFieldDef(QStringLiteral("F%1").arg(i), FieldType::Integer);
        t->createDataSet();
        t->append();
        // Field i holds i+1, so the value in column n of row 2 is n; the 130-field test finds 130
        // in DZ2 this way.
        for (int i = 0; i < n; ++i)
            t->field(i).setAsInteger(i + 1);
        t->post();
        return t;
    }
    QString copyOf(const char* name)
    {
        const QString p = path(QString::fromLatin1(name));
        // The copy keeps the fixture's file name but lands in the test's own directory, so the
        // export writes into the copy and not into the fixture.
        QFile::copy(QStringLiteral(MERKANT_FIXTURES_DIR "/export/") + QString::fromLatin1(name), p);
        // Owner read and write are set so the export can save over the copy, whatever permissions
        // the fixture file had.
        QFile(p).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return p;
    }
};

// A new workbook: sheet "Export", bold header, text columns formatted "@" on rows 1..N before
// the values, numbers and dates as such, width 20, opened for the user.
TEST_F(SpreadsheetExport, NewWorkbookLayout)
{
    auto t = sample();
    ASSERT_TRUE(ExcelExport(t.get(), {}, true, false));
    const QString file = path("export/Export_20261210_093000000.xlsx");
    ASSERT_TRUE(QFileInfo::exists(file));
    // The shell gets the path in native separators, so on Windows it differs from file.
    EXPECT_EQ(opened(), std::vector<QString>{QDir::toNativeSeparators(file)});
    EXPECT_TRUE(dialogs.records.empty());

    const QJsonObject py = ReadWithOpenpyxl(file);
    EXPECT_EQ(py.value("sheets").toArray().size(), 1);
    EXPECT_EQ(py.value("sheets").toArray().at(0).toString(), "Export");
    // Display labels replace the field names MENNY and AR. Text is true for the two string fields
    // and the memo field: they carry "@" on rows 1 to 4, header included, while the number and
    // date columns must not.
    const char* header[] = {"KOD", "NEV", "Mennyiség", "Ár", "KELT", "MEGJ"};
    const bool text[] = {true, true, false, false, false, true};
    for (int c = 0; c < 6; ++c) {
        const QString col = columnLetters(c + 1);
        const QJsonObject h = OpenpyxlCell(py, "Export", col + "1");
        EXPECT_EQ(h.value("v").toString(), QString::fromUtf8(header[c]));
        EXPECT_TRUE(h.value("bold").toBool());
        for (int r = 1; r <= 4; ++r)
            EXPECT_EQ(
                OpenpyxlCell(py, "Export", col + QString::number(r)).value("fmt").toString() == "@",
                text[c])
                << col.toStdString() << r;
    }
    EXPECT_EQ(OpenpyxlCell(py, "Export", "B2").value("v").toString(),
              QStringLiteral("Árvíztűrő tükörfúrógép"));
    // An Integer field stays an integer cell; it is not widened to a float.
    EXPECT_EQ(OpenpyxlCell(py, "Export", "C2").value("t").toString(), "int");
    EXPECT_EQ(OpenpyxlCell(py, "Export", "D2").value("v").toDouble(), 1234.5);
    EXPECT_EQ(OpenpyxlCell(py, "Export", "D4").value("v").toDouble(), -0.25);
    EXPECT_EQ(OpenpyxlCell(py, "Export", "E2").value("v").toString(), "2024-01-31T00:00:00");
    EXPECT_EQ(OpenpyxlCell(py, "Export", "E4").value("v").toString(), "2024-12-24T18:30:05");
    // Row 3 is record B-2, whose MENNY is NULL.
    EXPECT_FALSE(OpenpyxlCell(py, "Export", "C3").contains("v")) << "NULL stays empty";
    EXPECT_EQ(OpenpyxlCell(py, "Export", "F2").value("v").toString(), "jegyzet");
    const QJsonObject widths = py.value("widths").toObject().value("Export").toObject();
    // The width of 20 set by the export reads back near 20.7 through openpyxl, and 0.1 allows for
    // rounding.
    EXPECT_NEAR(widths.value("A").toDouble(), 20.7, 0.1);
    EXPECT_GT(widths.value("B").toDouble(), 20.7) << "a wider text widens its column";

    // Our own reader checks what the openpyxl results are not used for here: the row count and the
    // CR LF kept in B4, which holds record C-3's NEV.
    OoxmlWorkbook ours;
    ours.open(file);
    EXPECT_EQ(ours.rowCount(0), 4);
    EXPECT_EQ(ours.cell(0, 4, 2).toString(), QStringLiteral("két\r\nsor <b>"));
}

TEST_F(SpreadsheetExport, ColumnLimitAndVisibleFields)
{
    // 130 fields fill columns A through DZ exactly.
    auto ok = wide(130);
    ASSERT_TRUE(ExcelExport(ok.get(), {}, false, false));
    OoxmlWorkbook book;
    book.open(opened().back());
    EXPECT_EQ(book.cell(0, 1, 130).toString(), "F130") << "the last column is DZ";
    EXPECT_EQ(book.cell(0, 2, 130).toDouble(), 130);

    // One field past the limit makes the export return false with a single Error message.
    auto tooWide = wide(131);
    EXPECT_FALSE(ExcelExport(tooWide.get(), {}, false, false));
    ASSERT_EQ(dialogs.records.size(), 1u);
    EXPECT_EQ(dialogs.records[0].text,
              QStringLiteral("Hiba történt az exportálás folyamata alatt!"));
    EXPECT_EQ(dialogs.records[0].msgKind, MsgKind::Error);
    // Hiding one field leaves 130 visible fields, which is the most a sheet takes, so this call
    // passes.
    tooWide->field(5).setVisible(false);
    EXPECT_TRUE(ExcelExport(tooWide.get(), {}, false, true)) << "130 visible fields are enough";

    auto t = sample();
    // Hiding NEV should close the gap, so MENNY moves into column B.
    t->field(1).setVisible(false);
    ASSERT_TRUE(ExcelExport(t.get(), {}, false, true));
    book.open(opened().back());
    EXPECT_EQ(book.cell(0, 1, 1).toString(), "KOD");
    // This header holds the field name MENNY, not the label Mennyiség.
    EXPECT_EQ(book.cell(0, 1, 2).toString(), "MENNY");
    EXPECT_EQ(book.cell(0, 2, 2).toDouble(), 3) << "the two visible fields are adjacent";
    // Six fields minus the hidden one leave five columns.
    EXPECT_EQ(book.columnCount(0), 5);
}

TEST_F(SpreadsheetExport, EmptyDataSetGivesTheHeaderOnly)
{
    auto t = sample();
    // With no rows left, only the header line is written.
    t->emptyDataSet();
    ASSERT_TRUE(ExcelExport(t.get(), {}, false, false));
    OoxmlWorkbook book;
    book.open(opened().back());
    EXPECT_EQ(book.rowCount(0), 1);
    EXPECT_EQ(book.numberFormat(0, 1, 1), "@");
    // With zero rows the text format covers row 1 only, so A2 keeps General.
    EXPECT_EQ(book.numberFormat(0, 2, 1), "General") << "the text format covers rows 1 to 1";
}

// A template: its export sheet gets the header (display names, bold, width 16) and the rows in
// place of the previous export's columns; other sheets stay; the file is saved.
TEST_F(SpreadsheetExport, TemplateFilledOnItsExportSheet)
{
    const QString file = copyOf("template.xlsx");
    auto t = sample();
    t->field(1).setVisible(false);
    // For a template, ExcelExport returns false even when it works, raises no dialog and opens
    // nothing; the saved file is the result.
    EXPECT_FALSE(ExcelExport(t.get(), file, false, true));
    EXPECT_TRUE(dialogs.records.empty());
    EXPECT_TRUE(opened().empty());

    OoxmlWorkbook book;
    book.open(file);
    const int s = book.sheetIndex("Export");
    EXPECT_EQ(book.cell(s, 1, 1).toString(), "KOD");
    // Unlike the new-workbook call with the same arguments, the template header uses the display
    // label.
    EXPECT_EQ(book.cell(s, 1, 2).toString(), QStringLiteral("Mennyiség"));
    EXPECT_TRUE(book.bold(s, 1, 2));
    // With NEV hidden, the columns are KOD, MENNY, AR, KELT and MEGJ, so column 3 of row 2 is AR
    // of A-1, which is 1234.5.
    EXPECT_EQ(book.cell(s, 2, 3).toDouble(), 1234.5);
    EXPECT_EQ(book.numberFormat(s, 3, 1), "@");
    // E4 is MEGJ of C-3, which is NULL, yet it still carries "@".
    EXPECT_EQ(book.numberFormat(s, 4, 5), "@") << "memo column formatted as text to row N";
    EXPECT_EQ(book.numberFormat(s, 2, 2), "General");
    EXPECT_EQ(book.columnWidth(s, 2), 16);
    // Six columns from an earlier export are deleted before the five visible fields are written,
    // so nothing stale remains to their right.
    EXPECT_EQ(book.columnCount(s), 5) << "six old columns deleted, five written";
    // Sheet 0 is another sheet of the template, and it keeps its own text.
    EXPECT_EQ(book.cell(0, 1, 1).toString(), QStringLiteral("Megjegyzés"));

    const QJsonObject py = ReadWithOpenpyxl(file);
    EXPECT_EQ(OpenpyxlCell(py, "Export", "A4").value("v").toString(), "C-3");
    // KELT lands in D after NEV is hidden, and openpyxl returns it as a date-time.
    EXPECT_EQ(OpenpyxlCell(py, "Export", "D2").value("v").toString(), "2024-01-31T00:00:00");
}

TEST_F(SpreadsheetExport, TemplateFailures)
{
    // A workbook that cannot be opened: one message that names it, nothing written.
    writeBytes(path("rossz.xlsx"), "nem munkafüzet");
    auto t = sample();
    bool failed = false;
    // The optional last argument reports an error separately from the return value, which is false
    // for templates anyway.
    EXPECT_FALSE(ExcelExport(t.get(), path("rossz.xlsx"), false, false, &failed));
    EXPECT_TRUE(failed);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(
        QStringLiteral("A(z) %1 munkafüzet nem nyitható meg!\rEredeti hiba: ")
            .arg(path("rossz.xlsx"))))
        << dialogs.messages()[0].toStdString();
    // The bad file is left byte for byte as it was.
    EXPECT_EQ(readBytes(path("rossz.xlsx")), "nem munkafüzet");
    // Cleared so the next part counts its own messages from zero.
    dialogs.records.clear();

    // Without an EXPORT-like sheet the last sheet is filled; more than 130 fields fail there.
    const QString file = copyOf("ado_template.xlsx");
    const QByteArray before = readBytes(file);
    auto tooWide = wide(131);
    EXPECT_FALSE(ExcelExport(tooWide.get(), file, false, false, &failed));
    EXPECT_TRUE(failed);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0],
              QStringLiteral("Hiba az EXCEL export során!\rEredeti hiba: Több mint \"130\" oszlop "
                             "van. Kérem csökkentse a látható oszlopok számát a táblázat fejléc "
                             "beállításával!"));
    // The width check runs before anything is saved, so the template's bytes are unchanged.
    EXPECT_EQ(readBytes(file), before);

    // The normal table then fills the same template: the return value is still false, but failed
    // stays false, which separates success from the error above.
    EXPECT_FALSE(ExcelExport(t.get(), file, false, false, &failed));
    EXPECT_FALSE(failed);
    OoxmlWorkbook book;
    book.open(file);
    // Sheet 1, the last sheet, is filled because no sheet matches the export name; sheet 0 keeps
    // its text.
    EXPECT_EQ(book.cell(1, 1, 1).toString(), "KOD") << "the last sheet, Adat";
    EXPECT_EQ(book.cell(0, 1, 1).toString(), QStringLiteral("első lap"));
}

// A filled template whose sheets hold formulas, names, tables, conditional formats, validations
// and hyperlinks: every reference moves with the deleted columns as a spreadsheet program moves
// it (one to a deleted column becomes #REF!), and no stale result is left, so LibreOffice shows
// the right figures with its usual settings as well as when it recalculates everything.
TEST_F(SpreadsheetExport, FilledTemplateWithFormulasReadsRightInASpreadsheetProgram)
{
    const QString file = copyOf("formula_template.xlsx");
    MemTable t;
    t.addFieldDef(QStringLiteral("KOD"), FieldType::String, 10);
    t.addFieldDef(QStringLiteral("MENNY"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("AR"), FieldType::Float);
    t.createDataSet();
    const QVariantList rows[] = {{"a", 1, 1.5}, {"b", 2, 2.5}, {"c", 3, 3.5}};
    for (const QVariantList& r : rows) {
        t.append();
        for (int i = 0; i < r.size(); ++i)
            t.field(i).setValue(r[i]);
        t.post();
    }
    // failed starts true, so the assertion proves the export cleared it.
    bool failed = true;
    ExcelExport(&t, file, false, false, &failed);
    ASSERT_FALSE(failed) << dialogs.messages().join(u'|').toStdString();

    // The formulas as written, read by openpyxl.
    const QJsonObject py = ReadWithOpenpyxl(file);
    const struct {
        const char *sheet, *cell, *formula;
    } formulas[] = {
        {"Export", "E2", "=D2*2"},
        {"Export", "E4", "=D4*2"},
        {"Export", "F2", "=#REF!+D2"},
        {"Export", "G2", "=SUM(A2:E2)"},
        {"Export", "H2", "=$D$2*COUNT(#REF!)"},
        {"Összesítő", "A1", "=SUM(Export!D2:D4)"},
        {"Összesítő", "A2", "=SUM(Sulyok)"},
        {"Összesítő", "A3", "=#REF!"},
        {"Összesítő", "A4", "=SUM(INDIRECT(\"Export!C2:C4\"))"},
        {"Összesítő", "A5", "='Export'!E3"},
        {"Összesítő", "A6", "=\"Export!G2\"&\"x\""},
        {"Összesítő", "B1", "=Export!D2+1"},
        {"Összesítő", "B3", "=Export!D4+1"},
        {"Összesítő", "C1", "=SUM(#REF!)"},
    };
    // openpyxl reports a formula cell's text, with its leading "=", under "v".
    for (const auto& f : formulas)
        EXPECT_EQ(OpenpyxlCell(py, QString::fromUtf8(f.sheet), f.cell).value("v").toString(),
                  QString::fromUtf8(f.formula))
            << f.sheet << "!" << f.cell;
    // Columns past the three written ones keep the template's content, here the header Súly in D1.
    EXPECT_EQ(OpenpyxlCell(py, "Export", "D1").value("v").toString(), QStringLiteral("Súly"));
    // Picks the Export sheet's entry under one kind of part from the openpyxl result.
    const auto part = [&](const char* kind) {
        return py.value(QString::fromLatin1(kind)).toObject().value("Export").toObject();
    };
    EXPECT_EQ(part("tables"), (QJsonObject{{"Sulyok_tabla", "D1:E4"}}));
    EXPECT_EQ(part("cf"), (QJsonObject{{"D2:D4", QJsonArray{"D2>15"}}}));
    EXPECT_EQ(part("dv"), (QJsonObject{{"D2:D4", "$E$2:$E$4"}}));
    EXPECT_EQ(part("links"),
              (QJsonObject{{"D1", "https://example.com/suly"}, {"F1", "Export!D2"}}));
    EXPECT_EQ(py.value("names").toObject(),
              (QJsonObject{{"Regiek", "#REF!"}, {"Sulyok", "Export!$D$2:$D$4"}}));
    EXPECT_EQ(py.value("print").toObject().value("Export").toArray(), QJsonArray{"$A$1:$H$4"});
    EXPECT_EQ(py.value("merged").toObject().value("Export").toArray(), QJsonArray{"A6:E6"});
    EXPECT_EQ(OpenpyxlCell(py, "Export", "B3").value("v").toDouble(), 2);

    // The figures LibreOffice shows.
#ifdef _WIN32
    GTEST_SKIP() << "LibreOffice is a program of the Linux host, which the host runner does not "
                    "start (a conversion takes seconds to minutes); openpyxl read the workbook "
                    "above, and the Linux run shows it in LibreOffice";
#endif
    // An empty program path means soffice was not found, so the LibreOffice half is skipped.
    if (LibreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/setup.sh --tests "
                        "installs it";
    // The figures are consistent with D2:D4 holding 10, 20 and 30. E2 is 10*2 = 20, and A1 is
    // 10+20+30 = 60. G2 sums A2:E2 as 1+1.5+10+20 = 32.5, skipping the text "a". A4 is 1.5+2.5+3.5
    // = 7.5.
    const struct {
        const char *sheet, *cell;
        QJsonValue value;
    } values[] = {
        {"Export", "E2", 20},
        {"Export", "E4", 60},
        {"Export", "F2", "#REF!"},
        {"Export", "G2", 32.5},
        {"Export", "H2", 0},
        {"Összesítő", "A1", 60},
        {"Összesítő", "A2", 60},
        {"Összesítő", "A3", "#REF!"},
        {"Összesítő", "A4", 7.5},
        {"Összesítő", "A5", 40},
        {"Összesítő", "A6", "Export!G2x"},
        {"Összesítő", "B1", 11},
        {"Összesítő", "B3", 31},
        {"Összesítő", "C1", "#REF!"},
    };
    // Both reads must agree: with no stale cached results, a load that does not recalculate shows
    // the same figures as a full recalculation.
    for (bool recalculate : {false, true}) {
        SCOPED_TRACE(recalculate ? "recalculated on loading" : "usual settings");
        const QJsonObject lo = ReadWithLibreOffice(file, recalculate);
        for (const auto& v : values) {
            const QJsonValue shown =
                OpenpyxlCell(lo, QString::fromUtf8(v.sheet), v.cell).value("v");
            EXPECT_EQ(shown, v.value) << v.sheet << "!" << v.cell << " shows "
                                      << shown.toVariant().toString().toStdString();
        }
        // A3 is KOD of the second row written.
        EXPECT_EQ(OpenpyxlCell(lo, "Export", "A3").value("v").toString(), "b");
    }
}

// A text longer than a cell holds stops the export with a message that names its record and
// field; no new workbook is written and a template stays as it was.
TEST_F(SpreadsheetExport, TooLongTextNamesItsRecordAndField)
{
    const QString file = copyOf("template.xlsx");
    const QByteArray before = readBytes(file);
    const struct {
        const char* name;
        QString target;
        QString message;
    } cases[] = {
        {"new workbook",
         {},
         QStringLiteral(
             "Hiba történt az exportálás folyamata alatt!\rA(z) 2. rekord MEGJ mezőjének "
             "szövege 40000 karakter; egy cellába legfeljebb 32767 karakter fér. Nem "
             "készült munkafüzet.")},
        {"template", file,
         QStringLiteral("Hiba az EXCEL export során!\rEredeti hiba: A(z) 2. rekord MEGJ mezőjének "
                        "szövege 40000 karakter; egy cellába legfeljebb 32767 karakter fér. A "
                        "munkafüzet nem változott.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = sample();
        // The cursor moves to the second record, so the message names record 2.
        t->next();
        t->edit();
        // 40000 characters exceed the 32767 that one cell holds.
        t->field(5).setValue(QString(40000, u'x'));
        t->post();
        // Cleared per case, so each case expects exactly one message.
        dialogs.records.clear();
        bool failed = false;
        EXPECT_FALSE(ExcelExport(t.get(), c.target, false, false, &failed));
        EXPECT_TRUE(failed);
        ASSERT_EQ(dialogs.records.size(), 1u);
        EXPECT_TRUE(dialogs.records[0].text.startsWith(c.message))
            << dialogs.records[0].text.toStdString();
        EXPECT_TRUE(opened().empty());
    }
    // The export folder either does not exist or holds no files, so neither case left a partial
    // workbook.
    EXPECT_FALSE(QDir(path("export")).exists() &&
                 !QDir(path("export")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(readBytes(file), before);
}

} // namespace
