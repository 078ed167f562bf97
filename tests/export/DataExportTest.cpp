/*
 * Tests DataExport, which takes its settings from globals (dataset, format, file name, folder,
 * separator and format flags) or from an import-type row, writes the dataset as CSV, XML, a client
 * dataset file, clipboard text, a workbook template or a document, and reports through dialogs.
 * ExportFixture supplies a temporary folder, fake dialogs, clipboard and clock, and the expected
 * files. Each test sets the globals, calls DataExport, then checks the files under the temporary
 * folder, the messages shown and that the format and file name were cleared afterwards. The
 * import-type fixtures serve IMPTIPFEJ rows from a SQLite database or from a scripted server.
 */
#include "export/DataExport.h"
#include "ExportFixture.h"
#include "XmlCheck.h"
#include "platform/sql/ScriptedBackend.h"
#include "platform/text/FileSizeLimit.h"
#include "platform/workbook/OoxmlWorkbook.h"
#include "platform/workbook/OpenpyxlReader.h"
#include "support/SqlFixture.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;
using Reply = ScriptedBackend::Reply;

namespace {

class DataExportTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        table = sample();
        // The sample table is owned here while the global only points at it, so it lives as long
        // as the test.
        ExportDataSet = table.get();
    }
    // The plain files of a folder under the temporary folder, sorted by name.
    QStringList files(const QString& folder) const
    {
        return QDir(path(folder)).entryList(QDir::Files, QDir::Name);
    }
    // The rows of a statement exported as XML.
    void exportQueryAsXml(const QString& sql)
    {
        // Connection and query are local to this call, so the global is set back to nullptr before
        // they are destroyed.
        MsConnection conn;
        MsQuery q;
        q.setConnection(&conn);
        q.setSQL(sql);
        ExportDataSet = &q;
        ExportFormat = QStringLiteral("XML");
        DataExport(nullptr, {});
        ExportDataSet = nullptr;
    }
    // Fails the test when a message other than "Kész" was shown.
    void expectOnlyDone() { EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Kész")}); }
    std::unique_ptr<MemTable> table;
};

TEST_F(DataExportTest, QuestionOfTheFormat)
{
    // A file name is set to show that exports that do not run leave it in place.
    ExportFileName = QStringLiteral("marad");
    // With no format set the format question is asked; neither 7 nor 0 starts an export, so only
    // the question is shown and no export folder is made.
    for (int answer : {7, 0}) {
        dialogs.records.clear();
        dialogs.answers = {answer};
        DataExport(nullptr, {});
        ASSERT_EQ(dialogs.records.size(), 1u) << "no message follows the question";
        EXPECT_EQ(dialogs.records[0].text,
                  QStringLiteral("Kérem válasszon exportálási formátumot:\r1: Excel file\r2: CSV "
                                 "fájl (\";\"-vel elválasztva)\r3: CDS fájl (kliens "
                                 "adathalmaz)\r4: Vágólap\r5: XML\rM: Mégesem"));
        EXPECT_EQ(dialogs.records[0].buttons,
                  QStringLiteral("&1: Excel;&2: CSV fájl;&3: CDS fájl;&4: Vágólap;&5: XML;&6: "
                                 "KQS;&M: Mégsem"));
        EXPECT_EQ(ExportFileName, "marad") << "nothing is cleared";
    }
    EXPECT_FALSE(QDir(path("export")).exists());

    // The fourth button puts the rows on the clipboard, then "Kész"; the settings are cleared.
    dialogs.records.clear();
    dialogs.answers = {4};
    ExportFileName.clear();
    DataExport(nullptr, {});
    EXPECT_EQ(dialogs.messages(), (QStringList{ExportFormatQuestion(), QStringLiteral("Kész")}));
    // Clipboard text is tab-separated with CR LF lines and a header of field names; floats use a
    // decimal comma (1234,5), date-times print as "2024. 01. 31. 0:00:00", NULLs stay empty, and a
    // text holding CR LF goes in unquoted.
    EXPECT_EQ(
        clipboard.text(),
        QStringLiteral("KOD\tNEV\tMENNY\tAR\tKELT\tMEGJ\r\n"
                       "A-1\tÁrvíztűrő tükörfúrógép\t3\t1234,5\t2024. 01. 31. 0:00:00\tjegyzet\r\n"
                       "B-2\tŐszibarack; 1 kg\t\t\t\t{\\rtf1\\ansi szöveg}\r\n"
                       "C-3\tkét\r\nsor <b>\t0\t-0,25\t2024. 12. 24. 18:30:05\t\r\n"));
    EXPECT_TRUE(ExportFormat.isEmpty());
}

// CSV with its settings, compared with the expected files (Windows-1250, CR LF).
TEST_F(DataExportTest, CsvSettings)
{
    // Each case sets its own globals and field visibility on a fresh sample table; the expected
    // output is the stored file of the same name.
    const struct {
        const char* name;
        std::function<void(MemTable&)> set;
    } cases[] = {
        {"default.csv", [](MemTable&) {}},
        {"labels_visible_nolast.csv",
         [](MemTable& t) {
             // The last field is hidden: every line still ends with the separator.
             ExportUseLabels = ExportVisibleOnly = ExportNoLastSeparator = true;
             t.field(5).setVisible(false);
             t.field(0).setVisible(false);
         }},
        {"formats_noheader.csv",
         [](MemTable&) {
             ExportNoHeader = ExportNoLastSeparator = true;
             ExportDateFormat = QStringLiteral("yyyy-mm-dd hh:nn");
             ExportFloatFormat = QStringLiteral("0.00");
             ExportSeparator = QStringLiteral("|");
         }},
    };
    for (const auto& c : cases) {
        // Globals are reset and the sample rebuilt for each case so settings and hidden fields do
        // not leak into the next one; ProgramDir is set again after the reset so the files land
        // under the temporary folder.
        ResetGlobals();
        ProgramDir = tempDir.path() + u'/';
        table = sample();
        ExportDataSet = table.get();
        c.set(*table);
        ExportFormat = QStringLiteral("CSV");
        ExportFileName = QString::fromLatin1(c.name);
        ExportSilent = true;
        DataExport(nullptr, {});
        EXPECT_EQ(readBytes(path("export/") + c.name), fixture(c.name)) << c.name;
    }
    // ExportSilent suppresses every dialog, the closing message included.
    EXPECT_TRUE(dialogs.records.empty()) << "silent";
}

// Texts reach the file as the codec encodes the quoted or bare value: letters outside the code
// page by their best fit, surrogate pairs and lone halves as the codec gives them, values that
// would break the line quoted, with one- and two-character separators.
TEST_F(DataExportTest, CsvTextsEncodedAsTheCodecEncodesThem)
{
    // Covers letters outside Windows-1250, a character outside the basic plane, a lone high
    // surrogate, each separator inside a value, a line break and quotes; the empty string is
    // stored as NULL.
    const QString texts[] = {QStringLiteral("plain"),
                             QStringLiteral("Árvíztűrő tükörfúrógép"),
                             QStringLiteral("õñàÿ €"),
                             QStringLiteral("smile \U0001F600 end"),
                             QString(QChar(0xD800)) + QStringLiteral("lone"),
                             QStringLiteral("a;b"),
                             QStringLiteral("a|b"),
                             QStringLiteral("a||b"),
                             QStringLiteral("line\r\nbreak"),
                             QStringLiteral("\"quoted\" start"),
                             QStringLiteral("mid \"quote\""),
                             QString()};
    for (const char* separator : {";", "||"}) {
        SCOPED_TRACE(separator);
        ResetGlobals();
        ProgramDir = tempDir.path() + u'/';
        MemTable t;
        t.setObjectName(QStringLiteral("szovegek"));
        t.addFieldDef("SZOVEG", FieldType::WideString, 60);
        t.createDataSet();
        // The expected text is built with the same CsvValue rule and then encoded, so the check is
        // on encoding and line layout for each separator.
        QString expected = QStringLiteral("SZOVEG") + QLatin1String(separator) + "\r\n";
        for (const QString& text : texts) {
            t.append();
            t.field(0).setValue(text.isEmpty() ? QVariant() : QVariant(text));
            t.post();
            expected += CsvValue(text, QLatin1String(separator)) + QLatin1String(separator) +
                        QStringLiteral("\r\n");
        }
        ExportDataSet = &t;
        ExportSeparator = QLatin1String(separator);
        ExportFormat = QStringLiteral("CSV");
        ExportSilent = true;
        DataExport(nullptr, {});
        EXPECT_EQ(readBytes(path("export/szovegek.csv")), platform::toCp1250(expected));
        // Removed so the second separator's run writes a fresh file instead of moving this one
        // aside.
        QFile::remove(path("export/szovegek.csv"));
    }
}

// A file of several megabytes is built in pieces: values that need quotes, date-times (whose
// text is kept encoded once met), numbers, and one text longer than a piece, all land whole and
// in order wherever a piece ends, as the field's own text quoted by the CSV rule.
TEST_F(DataExportTest, CsvLargerThanItsPiecesKeepsEveryValue)
{
    ExportSilent = true;
    MemTable t;
    t.setObjectName(QStringLiteral("nagy"));
    t.addFieldDef("SZOVEG", FieldType::WideString, 2000000);
    t.addFieldDef("IDO", FieldType::DateTime);
    t.addFieldDef("AR", FieldType::Float);
    t.createDataSet();
    // 100000 copies of a 14-letter text give 1,400,000 letters, longer than one piece, with a
    // separator in each copy that forces quotes.
    const QString longText = QStringLiteral("hosszú;szöveg ").repeated(100000); // 1.4 M letters
    // Every third row holds a separator and quotes, every fifth row has a NULL date-time, and row
    // 30000 carries the long text.
    for (int i = 0; i < 60000; ++i) {
        t.append();
        t.field(0).setValue(i == 30000   ? longText
                            : i % 3 == 0 ? QStringLiteral("sor %1; \"idézet\"").arg(i)
                                         : QStringLiteral("Tükör %1").arg(i));
        if (i % 5 != 0)
            t.field(1).setValue(
                QDateTime(QDate(2024, 1, 1).addDays(i % 400), QTime(8 + i % 12, i % 60)));
        t.field(2).setValue(i / 8.0);
        t.post();
    }
    QString expected = QStringLiteral("SZOVEG;IDO;AR;\r\n");
    for (t.first(); !t.eof(); t.next()) {
        for (int f = 0; f < 3; ++f)
            expected += CsvValue(t.field(f).asString(), QStringLiteral(";")) + u';';
        expected += QStringLiteral("\r\n");
    }
    ExportDataSet = &t;
    ExportFormat = QStringLiteral("CSV");
    DataExport(nullptr, {});
    const QByteArray written = readBytes(path("export/nagy.csv"));
    const QByteArray want = platform::toCp1250(expected);
    // 3 << 20 is 3,145,728 bytes, so the file really runs to several megabytes.
    ASSERT_GT(want.size(), 3 << 20);
    ASSERT_EQ(written.size(), want.size());
    // the first differing byte, not two pages of megabytes
    qsizetype at = 0;
    // Finds the first differing byte so a failure prints 40 bytes from there instead of the whole
    // file.
    while (at < want.size() && written[at] == want[at])
        ++at;
    EXPECT_EQ(at, want.size()) << "differs at byte " << at << ": "
                               << written.mid(at, 40).toStdString();
}

TEST_F(DataExportTest, CsvTargetNamesAndEmptyData)
{
    FakeProgress progress;
    ExportFormat = QStringLiteral("CSV");
    // The file name comes from the dataset's object name; progress runs to the 3 rows of the
    // sample.
    DataExport(&progress, {});
    EXPECT_EQ(files("export"), QStringList{"cdsMinta.csv"});
    EXPECT_EQ(progress.maximum(), 3);
    EXPECT_EQ(progress.position(), 3);

    // A second export moves the first file aside under its stamped name.
    ExportFormat = QStringLiteral("CSV");
    DataExport(nullptr, {});
    // The earlier file is renamed with the clock's stamp, 20261210093000, and the new one takes
    // the plain name.
    EXPECT_EQ(files("export"), (QStringList{"cdsMinta.csv", "cdsMinta20261210093000.csv"}));

    // No rows: no file, but the existing one is moved aside first; cdsExcelExport is written.
    table->emptyDataSet();
    // The clock moves one second, so the next file moved aside gets the stamp 20261210093001.
    clock.current = clock.current.addSecs(1);
    ExportFormat = QStringLiteral("CSV");
    DataExport(nullptr, {});
    // With no rows the existing cdsMinta.csv is still moved aside, but no new file is written.
    EXPECT_EQ(files("export"),
              (QStringList{"cdsMinta20261210093000.csv", "cdsMinta20261210093001.csv"}));
    table->setObjectName(QStringLiteral("cdsExcelExport"));
    ExportFormat = QStringLiteral("CSV");
    DataExport(nullptr, {});
    // With the name cdsExcelExport a file is written even with no rows: the header line alone.
    EXPECT_EQ(readBytes(path("export/cdsExcelExport.csv")), "KOD;NEV;MENNY;AR;KELT;MEGJ;\r\n");

    // A folder setting places the file there; "dbo." is dropped from the name.
    ExportFolder = path("ki");
    ExportFileName = QStringLiteral("dbo.lista");
    ExportFormat = QStringLiteral("CSV");
    table = sample();
    ExportDataSet = table.get();
    DataExport(nullptr, {});
    EXPECT_EQ(files("ki"), QStringList{"lista.csv"});
    // The folder setting is kept, in native separators and with a trailing separator.
    EXPECT_EQ(ExportFolder, QDir::toNativeSeparators(path("ki") + u'/'));
}

TEST_F(DataExportTest, XmlExport)
{
    ExportFormat = QStringLiteral("XML");
    DataExport(nullptr, {});
    // The XML file name is the object name in lower case: cdsMinta gives cdsminta.xml.
    EXPECT_EQ(readBytes(path("export/cdsminta.xml")), fixture("cdsminta.xml"));
    expectOnlyDone();

    // A name that holds a folder is written where it points.
    ExportFormat = QStringLiteral("XML");
    ExportFileName = path("masik/sajat.xml");
    DataExport(nullptr, {});
    EXPECT_EQ(readBytes(path("masik/sajat.xml")), fixture("cdsminta.xml"));

    // A query's table name comes from its statement; "]]>" in a text stays inside CDATA.
    SqliteFixture db({QStringLiteral("../export/export_tables.sql")});
    // The inserted text holds ]]> and markup, which the expected output splits across two CDATA
    // sections.
    db.exec("INSERT INTO CIKKEK VALUES ('C-3', 'vége ]]> <x>', 2.5, NULL)");
    exportQueryAsXml(QStringLiteral("SELECT * FROM dbo.CIKKEK where CIKKSZAM = 'C-3'"));
    // Root element and file name come from dbo.CIKKEK without its schema, in lower case; numbers
    // go bare and a NULL is written as the text NULL.
    EXPECT_EQ(QString::fromUtf8(readBytes(path("export/cikkek.xml"))),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<cikkek>\r\n  <row>\r\n"
                             "    <cikkszam><![CDATA[C-3]]></cikkszam>\r\n"
                             "    <megnev><![CDATA[vége ]]]]><![CDATA[> <x>]]></megnev>\r\n"
                             "    <egysegar>2.5</egysegar>\r\n    <keszlet>NULL</keszlet>\r\n"
                             "  </row>\r\n</cikkek>\r\n"));
}

TEST_F(DataExportTest, ClientDataSetFileLoadsBack)
{
    // The client dataset file must load back with the same fields and values, including the CR LF
    // text, the negative float and the date-time with seconds.
    ExportFormat = QStringLiteral("CDS");
    DataExport(nullptr, {});
    expectOnlyDone();
    MemTable back;
    back.loadFromFile(path("export/cdsMinta.cds"));
    ASSERT_EQ(back.recordCount(), 3);
    ASSERT_EQ(back.fieldNames(), table->fieldNames());
    back.last();
    EXPECT_EQ(back.fieldByName("NEV").asString(), QStringLiteral("két\r\nsor <b>"));
    EXPECT_EQ(back.fieldByName("AR").asFloat(), -0.25);
    EXPECT_EQ(back.fieldByName("KELT").asDateTime(),
              QDateTime(QDate(2024, 12, 24), QTime(18, 30, 5)));
}

TEST_F(DataExportTest, RefusalsTellOnceAndExportNothing)
{
    // KQS chosen from the question has no import type and so no template.
    dialogs.answers = {6};
    // Answer 6 selects KQS; without an import type a second message follows the question and the
    // format is cleared.
    DataExport(nullptr, {});
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages()[1].startsWith(QStringLiteral("A KQS formátumhoz")));
    EXPECT_TRUE(ExportFormat.isEmpty());

    // No dataset to export.
    dialogs.records.clear();
    ExportDataSet = nullptr;
    ExportFormat = QStringLiteral("CSV");
    DataExport(nullptr, {});
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Without a dataset one message is shown and no export folder is created.
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Nincs exportálható adat")));
    EXPECT_FALSE(QDir(path("export")).exists());

    // A format word the program does not know, and a workbook template that cannot be opened:
    // one message each, no "Kész", nothing written.
    ExportDataSet = table.get();
    const struct {
        const char *format, *file, *message;
    } cases[] = {{"PDF", "", "Ismeretlen exportálási formátum: \"PDF\""},
                 {"EXCEL", "rossz.xlsx", "A(z) "}};
    // A file with an .xlsx name but plain text content; the failed export must leave it unchanged.
    writeBytes(path("rossz.xlsx"), "nem munkafüzet");
    for (const auto& c : cases) {
        dialogs.records.clear();
        ExportFormat = QString::fromLatin1(c.format);
        ExportFileName = *c.file ? path(QString::fromLatin1(c.file)) : QString();
        DataExport(nullptr, {});
        ASSERT_EQ(dialogs.messages().size(), 1) << c.format;
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QString::fromUtf8(c.message)))
            << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(ExportFormat.isEmpty());
    }
    EXPECT_FALSE(QDir(path("export")).exists());
    EXPECT_EQ(readBytes(path("rossz.xlsx")), "nem munkafüzet");
}

// Exports to one target within one second: each earlier file is kept under a free stamped name.
TEST_F(DataExportTest, SameTargetTwiceInOneSecond)
{
    // The clock stays put, so all three exports run within the same second.
    for (int i = 0; i < 3; ++i) {
        table->first();
        table->edit();
        // Each export sets the first row's code to V-0, V-1 or V-2, so each kept file can be told
        // by its first data row.
        table->field(0).setValue(QStringLiteral("V-%1").arg(i));
        table->post();
        ExportFormat = QStringLiteral("CSV");
        DataExport(nullptr, {});
    }
    EXPECT_EQ(dialogs.messages(), (QStringList{"Kész", "Kész", "Kész"}));
    // The second file moved aside finds the stamped name taken and adds _2; the newest export
    // holds the plain name.
    EXPECT_EQ(files("export"), (QStringList{"cdsMinta.csv", "cdsMinta20261210093000.csv",
                                            "cdsMinta20261210093000_2.csv"}));
    const struct {
        const char *file, *first;
    } kept[] = {{"cdsMinta20261210093000.csv", "V-0"},
                {"cdsMinta20261210093000_2.csv", "V-1"},
                {"cdsMinta.csv", "V-2"}};
    for (const auto& k : kept)
        EXPECT_TRUE(readBytes(path("export/") + k.file).contains(QByteArray("\r\n") + k.first))
            << k.file;
}

// Every XML file is well-formed to a strict reader: names that are no XML names, an unnamed
// dataset, a statement with quoted names, control characters in texts.
TEST_F(DataExportTest, XmlIsWellFormed)
{
    // Field names with a space, a leading #, a leading digit and a colon, none of them a valid XML
    // name.
    MemTable t;
    t.addFieldDef(QStringLiteral("név 1"), FieldType::String, 20);
    t.addFieldDef(QStringLiteral("#temp"), FieldType::String, 20);
    t.addFieldDef(QStringLiteral("1st"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("a:b"), FieldType::String, 20);
    t.createDataSet();
    t.append();
    // The characters 0x07, 0x01, 0x1F and U+FFFF are not allowed in XML text, while tab and CR LF
    // are.
    t.field(0).setValue(QStringLiteral("csengő\x07 és \x01 vége"));
    t.field(1).setValue(QStringLiteral("]]>\x1F"));
    t.field(2).setValue(5);
    t.field(3).setValue(QString(QChar(0xFFFF)) + QStringLiteral("tab\tsor\r\n"));
    t.post();
    ExportDataSet = &t;
    ExportFormat = QStringLiteral("XML");
    ExportSilent = true;
    DataExport(nullptr, {});
    // A dataset without an object name is written to export.xml.
    const QString file = path("export/export.xml");
    ASSERT_TRUE(QFileInfo::exists(file)) << files("export").join(u',').toStdString();
    ExpectWellFormedXml(file);
    const QString text = QString::fromUtf8(readBytes(file));
    // As the checks show, a leading digit gets an underscore in front, the space, # and colon
    // become underscores, and characters not allowed in XML become U+FFFD.
    EXPECT_TRUE(text.contains(QStringLiteral("<_1st>5</_1st>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<név_1><![CDATA[csengő\uFFFD és \uFFFD vége]]>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<_temp>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<a_b><![CDATA[\uFFFDtab\tsor\r\n]]></a_b>")));

    // A statement's quoted names give the table's name: root element and file "vevo".
    ScriptedFixture server;
    // The brackets around schema and table are dropped together with the schema, giving vevo.
    server.backend->on(QStringLiteral("select * from [dbo].[Vevo]"),
                       Reply::table({"NEV"}, {{QStringLiteral("Vevő")}}));
    exportQueryAsXml(QStringLiteral("select * from [dbo].[Vevo]"));
    ASSERT_TRUE(QFileInfo::exists(path("export/vevo.xml")))
        << files("export").join(u',').toStdString();
    ExpectWellFormedXml(path("export/vevo.xml"));
    EXPECT_TRUE(readBytes(path("export/vevo.xml")).contains("\r\n<vevo>\r\n"));
}

// A platform error propagates after the settings are cleared, without "Kész" and without a
// half-written file.
TEST_F(DataExportTest, WriteFailureLeavesNothingBehind)
{
    MERKANT_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    writeBytes(path("export/cdsMinta.csv"), "az előző export");
    ExportFormat = QStringLiteral("CSV");
    {
        // The limit lasts only until the end of this block, so the file checks after it are not
        // affected.
        FileSizeLimit limit(40); // the disk fills up while the file is written
        EXPECT_THROW(DataExport(nullptr, {}), Error);
    }
    EXPECT_EQ(files("export"), QStringList{"cdsMinta20261210093000.csv"})
        << "the previous file was moved aside, no half-written file is left";
    EXPECT_TRUE(dialogs.records.empty());
    EXPECT_TRUE(ExportFormat.isEmpty());
    EXPECT_TRUE(ExportFileName.isEmpty());
}

class ImportTypeExport : public DataExportTest {
protected:
    void SetUp() override
    {
        DataExportTest::SetUp();
        // The SQLite database holds the export tables, IMPTIPFEJ with the import types among them.
        db = std::make_unique<SqliteFixture>(QStringList{"../export/export_tables.sql"});
        useConnection(conn);
    }
    void TearDown() override
    {
        // core is released first, before the database its queries read and before the base
        // TearDown.
        core.reset();
        db.reset();
        DataExportTest::TearDown();
    }
    std::unique_ptr<SqliteFixture> db;
    MsConnection conn;
};

TEST_F(ImportTypeExport, SourceQueryTargetAndStampFromTheImportType)
{
    db->exec("INSERT INTO IMPTIPFEJ (ITF_AZON, ITF_TIP, ITF_SQL, ITF_HOVAFAJL, ITF_FAJLNEVDATUM, "
             "ITF_HOVATIP, ITF_HOVA) VALUES ('CIKKLISTA', 'MSQ', 'select * from CIKKEK order by "
             "CIKKSZAM', 'lista.csv', 1, 'CSV', :hova)",
             {{"hova", path("ki")}});
    // The import type supplies the statement, target folder, file name and format; with
    // ITF_FAJLNEVDATUM set the name gets _yyyyMMdd-hhmmss before its extension.
    DataExport(nullptr, QStringLiteral("CIKKLISTA"));
    EXPECT_EQ(files("ki"), QStringList{"lista_20261210-093000.csv"});
    EXPECT_EQ(platform::fromCp1250(readBytes(path("ki/lista_20261210-093000.csv"))),
              QStringLiteral("CIKKSZAM;MEGNEV;EGYSEGAR;KESZLET;\r\nA-1;Árvíztűrő "
                             "tükörfúrógép;1234,5;3;\r\nB-2;\"Őszibarack; 1 kg\";;0;\r\n"));
    // The import type's query becomes the exported dataset and stays so after the call.
    EXPECT_EQ(ExportDataSet, core->msqImpTipBol);
    EXPECT_EQ(ExportFolder, QDir::toNativeSeparators(path("ki") + u'/'))
        << "the folder stays for later exports";
    EXPECT_TRUE(ExportFormat.isEmpty());
    EXPECT_TRUE(ExportFileName.isEmpty());
    expectOnlyDone();
}

// The source query runs unless the import type names another server's database; only
// "EMAILKULDO" opens the second query; the table kind needs both the statement and the group.
TEST_F(ImportTypeExport, SourceQueryChoices)
{
    db->exec("INSERT INTO IMPTIPFEJ (ITF_AZON, ITF_TIP, ITF_SERVER, ITF_DATABASE, ITF_SQL, "
             "ITF_HOVAFAJL, ITF_HOVATIP, ITF_HOVA) VALUES ('MASHOL', 'MSQ', 'GEP2', 'masik', "
             "'select * from CIKKEK', 'mashol', 'CSV', :hova)",
             {{"hova", path("ki")}});
    DataExport(nullptr, QStringLiteral("MASHOL"));
    EXPECT_EQ(ExportDataSet, table.get()) << "another database: the caller's dataset stays";
    EXPECT_TRUE(platform::fromCp1250(readBytes(path("ki/mashol.csv"))).startsWith("KOD;NEV;"));

    for (const char* id : {"EMAILKULDO", "EMAILMAS"}) {
        db->exec("INSERT INTO IMPTIPFEJ (ITF_AZON, ITF_TIP, ITF_SQL, ITF_SQL2, ITF_HOVATIP, "
                 "ITF_HOVAFAJL) VALUES (:id, 'MSQ', 'select CIKKSZAM from CIKKEK', "
                 "'select MEGNEV from CIKKEK', 'CSV', :id)",
                 {{"id", QString::fromLatin1(id)}});
        // Closed before each run, so active() shows whether this run opened it.
        core->msqImpTipBol2->close();
        DataExport(nullptr, QString::fromLatin1(id));
        EXPECT_EQ(core->msqImpTipBol2->active(), QByteArray(id) == "EMAILKULDO") << id;
    }
}

TEST_F(ImportTypeExport, DocumentFormatNeedsAPlainIdentifier)
{
    db->exec("INSERT INTO IMPTIPFEJ (ITF_AZON, ITF_TIP, ITF_SQL, ITF_HOVATIP, ITF_HONNAN) VALUES "
             "('../KIFELE', 'MSQ', 'select * from CIKKEK', 'KQS', :honnan)",
             {{"honnan", path("sablon/")}});
    // An identifier holding ../ is refused with one message when the format is KQS.
    DataExport(nullptr, QStringLiteral("../KIFELE"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Hibás importálási típus")));
}

// Export marks and the workbook-template fill talk T-SQL: a scripted server answers.
class ScriptedImportType : public DataExportTest {
protected:
    void SetUp() override
    {
        DataExportTest::SetUp();
        useConnection(conn);
        // Temp table names start with # in these tests.
        TempTablePrefix = QStringLiteral("#");
    }
    void TearDown() override
    {
        core.reset();
        DataExportTest::TearDown();
    }
    // The IMPTIPFEJ row of an import type, answered to both of its selects.
    void importType(const QStringList& columns, const QVariantList& values)
    {
        // The same row answers both parameter spellings, :ITF_AZON and :azon, under which the row
        // is selected.
        const Reply r = Reply::table(columns, {values});
        backend->on(QStringLiteral("select * from IMPTIPFEJ where ITF_AZON = :ITF_AZON"), r);
        backend->on(QStringLiteral("select * from IMPTIPFEJ where ITF_AZON = :azon"), r);
    }
    QString copyOfAdoTemplate()
    {
        QDir().mkpath(path("sablon"));
        // The template is copied into the temporary folder, so each test works with its own copy.
        QFile::copy(QStringLiteral(MERKANT_FIXTURES_DIR "/export/ado_template.xlsx"),
                    path("sablon/ado_template.xlsx"));
        return path("sablon/ado_template.xlsx");
    }
    // The dictionary of a document export and any other statement it runs (no rows).
    void answerDocumentQueries()
    {
        backend->on(QStringLiteral("select * from IMPTIPSZOTAR where ITS_ITF_AZON = "
                                   ":ITS_ITF_AZON"),
                    Reply::table({"ITS_ITF_AZON", "ITS_MIT", "ITS_ERTEKROL", "ITS_ERTEKRE"}, {}));
        // Any statement with no other answer gets an empty one-column table.
        backend->on([](const QString&) { return true; }, Reply::table({"X"}, {}));
    }
    // The document template of the import type JELOLT in the default template folder.
    void writeTemplate(const QByteArray& text = "-|forms|GROUP:#KQDS1:UGYFAZON|\r\n"
                                                "--|Ugyfel|DATA:#KQDS1:UGYFAZON|\r\n")
    {
        QDir().mkpath(path("export/DTDKQ"));
        // The template is named after the import type, JELOLT.txt, under export/DTDKQ.
        writeBytes(path("export/DTDKQ/JELOLT.txt"), text);
    }
    ScriptedFixture server;
    ScriptedBackend* backend = server.backend.get(); // the server answering now
    MsConnection conn;
};

// Export marks on the rows of the exported table, for articles and for customers; a table kind
// needs both the statement and the form group.
TEST_F(ScriptedImportType, ExportMarks)
{
    const struct {
        // Each case gives the marked table, its key, the form group, the format, the expected
        // update, the file stored as the mark and the number of updates.
        const char *table, *key, *group, *format, *update, *mark;
        int updates;
    } cases[] = {
        {"CIKKTORZS", "CIKKSZAM", "CIKKTORZS", "CSV",
         "update CIKKTORZS set CT_EXPORTALVA = :export, CT_EXPORTAZON = LEFT(:azon,50) where "
         "CIKKSZAM = :cikkszam",
         "ki/lista.CSV", 2},
        {"UGYFEL", "UGYFAZON", "UGYFELEK", "KQS",
         "update UGYFEL set UF_EXPORTALVA = :export, UF_EXPORTAZON = LEFT(:azon,50) where "
         "UGYFAZON = :UGYFAZON",
         "ki/lista.xml", 2},
        {"UGYFEL", "UGYFAZON", "CIKKTORZS", "CSV", "", "", 0},
    };
    writeTemplate();
    for (const auto& c : cases) {
        // The connection is closed and a new scripted server made for each case, so the statements
        // checked belong to this case only.
        conn.close();
        ScriptedFixture fresh;
        backend = fresh.backend.get();
        const QString sql = QStringLiteral("select %1 from %2").arg(c.key, c.table);
        importType({"ITF_AZON", "ITF_TIP", "ITF_SQL", "ITF_FORMCSOP", "ITF_HOVAFAJL", "ITF_HOVATIP",
                    "ITF_HOVA", "ITF_EXPORTBEJEGYZ", "ITF_HONNAN", "ITF_XMLDOCNYITO",
                    "ITF_HOVADATUMFORMAT", "ITF_HOVAFLOATFORMAT", "ITF_FEJSORZARO",
                    "ITF_TETSORZARO", "ITF_SUMSORZARO"},
                   {"JELOLT", "MSQ", sql, c.group, "lista", c.format, path("ki"), 1, path("nincs/"),
                    "", "", "", "", "", ""});
        // Two key values; B'2 holds a quote, so its update shows the value travelling as a
        // parameter.
        backend->on(sql, Reply::table({c.key}, {{"A-1"}, {"B'2"}}));
        answerDocumentQueries();
        ExportFolder.clear();
        dialogs.records.clear();
        DataExport(nullptr, QStringLiteral("JELOLT"));
        expectOnlyDone();
        std::vector<ScriptedBackend::Statement> updates;
        for (const auto& s : backend->statements())
            if (s.text.startsWith(QLatin1String("update")))
                updates.push_back(s);
        // One update for each exported row, or none when the table and the form group do not
        // match, as in the third case.
        ASSERT_EQ(static_cast<int>(updates.size()), c.updates) << c.table << c.group;
        if (!c.updates)
            continue;
        EXPECT_EQ(updates[0].text, QString::fromLatin1(c.update));
        const auto param = [](const ScriptedBackend::Statement& s, const char* name) {
            for (const auto& p : s.params)
                if (p.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return p.second;
            return QVariant();
        };
        EXPECT_EQ(param(updates[1], c.key).toString(), "B'2") << "a value goes as a parameter";
        EXPECT_EQ(param(updates[0], "azon").toString(),
                  QDir::toNativeSeparators(path(QString::fromLatin1(c.mark))));
        // The export time is the fake clock's current value.
        EXPECT_EQ(param(updates[0], "export").toDateTime(), clock.current);
    }
    EXPECT_TRUE(QFileInfo::exists(path("ki/lista.csv")));
    EXPECT_TRUE(QFileInfo::exists(path("ki/JELOLT261210093000000.xml")));
}

// A document export that writes no document shows why, marks no row and says no "Kész": the
// template cannot be found (the choice is cancelled), the source is no "MSQ" statement, the
// statement gives no row, the template is empty.
TEST_F(ScriptedImportType, DocumentMarksOnlyAfterTheDocument)
{
    const struct {
        const char *name, *kind, *sql;
        bool templateText;
        const char* message;
        int rows;
    } cases[] = {
        {"no template", "MSQ", "select UGYFAZON from UGYFEL", false, "Nem készült dokumentum", 2},
        {"no statement", "DDS", "select UGYFAZON from UGYFEL", true, "A KQS exporthoz", 2},
        {"no rows", "MSQ", "select UGYFAZON from UGYFEL", true, "Nincs exportálható adat", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn.close();
        ScriptedFixture fresh;
        backend = fresh.backend.get();
        dialogs.records.clear();
        // The template is removed in each case and written again only where the case asks for it.
        QFile::remove(path("export/DTDKQ/JELOLT.txt"));
        if (c.templateText)
            writeTemplate();
        importType({"ITF_AZON", "ITF_TIP", "ITF_SQL", "ITF_FORMCSOP", "ITF_HOVAFAJL", "ITF_HOVATIP",
                    "ITF_HOVA", "ITF_EXPORTBEJEGYZ"},
                   {"JELOLT", c.kind, c.sql, "UGYFEL", "lista", "KQS", path("ki"), 1});
        std::vector<QVariantList> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back({QStringLiteral("U%1").arg(i)});
        backend->on(QString::fromLatin1(c.sql), Reply::table({"UGYFAZON"}, rows));
        answerDocumentQueries();
        ExportFolder.clear();
        // The caller's dataset is set again, since an import-type export can replace the global
        // with its own query.
        ExportDataSet = table.get();
        DataExport(nullptr, QStringLiteral("JELOLT"));
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QString::fromUtf8(c.message)))
            << dialogs.messages()[0].toStdString();
        for (const QString& st : backend->statementTexts())
            EXPECT_FALSE(st.startsWith(QLatin1String("update"))) << st.toStdString();
        // No file may be left in the target folder, whether or not the folder was made.
        EXPECT_FALSE(QDir(path("ki")).exists() && !files("ki").isEmpty());
    }

    // An empty template is refused with the template's error; nothing is marked.
    writeTemplate("  \r\n\r\n");
    conn.close();
    ScriptedFixture fresh;
    backend = fresh.backend.get();
    importType({"ITF_AZON", "ITF_TIP", "ITF_SQL", "ITF_FORMCSOP", "ITF_HOVATIP", "ITF_HOVA",
                "ITF_EXPORTBEJEGYZ", "ITF_XMLDOCNYITO", "ITF_HOVADATUMFORMAT",
                "ITF_HOVAFLOATFORMAT", "ITF_FEJSORZARO", "ITF_TETSORZARO", "ITF_SUMSORZARO"},
               {"JELOLT", "MSQ", "select UGYFAZON from UGYFEL", "UGYFEL", "KQS", path("ki"), 1, "",
                "", "", "", "", ""});
    backend->on(QStringLiteral("select UGYFAZON from UGYFEL"),
                Reply::table({"UGYFAZON"}, {{"U1"}}));
    answerDocumentQueries();
    dialogs.records.clear();
    // The empty template raises an Error carrying the template message instead of showing a
    // dialog.
    try {
        DataExport(nullptr, QStringLiteral("JELOLT"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Hibás sablon: a(z) ")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(dialogs.records.empty());
    for (const QString& st : backend->statementTexts())
        EXPECT_FALSE(st.startsWith(QLatin1String("update"))) << st.toStdString();
}

// The workbook-template fill: rows go to the named sheet by position (overwriting its rows,
// then appending), a cell that cannot take its value is reported in the error file.
TEST_F(ScriptedImportType, WorkbookTemplateFill)
{
    copyOfAdoTemplate();
    for (const char* sheet : {"adat", "nincsilyen"}) {
        conn.close();
        ScriptedFixture fresh;
        backend = fresh.backend.get();
        // With ITF_FAJLNEVDATUM set the workbook is named lista-yyyyMMdd-hhmmss.xlsx, with a
        // hyphen where the CSV case has an underscore.
        importType({"ITF_AZON", "ITF_TIP", "ITF_SQL", "ITF_HOVAFAJL", "ITF_FAJLNEVDATUM",
                    "ITF_HOVATIP", "ITF_HOVA", "ITF_HONNAN", "ITF_FAJL", "ITF_HOVAMUNKALAP",
                    "ITF_EXPORTBEJEGYZ"},
                   {"ADOEXP", "DDS", "select * from #LekAdoExp order by 1", "lista.xlsx", 1, "ADO",
                    path("ki"), path("sablon"), "ado_template.xlsx", sheet, 1});
        // The answer is keyed on #LEKADOEXP, the capitalised spelling in which the statement is
        // sent; row two's name is 40000 characters long.
        backend->on(QStringLiteral("select * from #LEKADOEXP order by 1"),
                    Reply::table({"KOD", "NEV", "AR", "TOBBLET"},
                                 {{"k1", QStringLiteral("új első"), 10.5, "x"},
                                  {"k2", QString(40000, u'y'), QVariant(), "x"},
                                  {"k3", QStringLiteral("új harmadik"), 3, "x"},
                                  {"k4", QStringLiteral("hozzáfűzött"), 4, "x"}}));
        // Opened files and waits are cleared so each run checks only its own.
        opened().clear();
        waiter.waits.clear();
        DataExport(nullptr, QStringLiteral("ADOEXP"));

        const QString target = QDir::toNativeSeparators(path("ki/lista-20261210-093000.xlsx"));
        EXPECT_EQ(LastExportFile, target);
        EXPECT_EQ(opened(), std::vector<QString>{target});
        // The written workbook is opened once, followed by one wait of 1000.
        EXPECT_EQ(waiter.waits, std::vector<int>{1000});
        // The source temp table is dropped as part of the fill.
        EXPECT_TRUE(backend->statementTexts().contains(
            QStringLiteral("IF OBJECT_ID(N'tempdb..#LEKADOEXP', N'U') IS NOT NULL DROP TABLE "
                           "#LEKADOEXP; ")));
        OoxmlWorkbook book;
        book.open(target);
        // A second reader checks the same file independently of OoxmlWorkbook.
        const QJsonObject py = ReadWithOpenpyxl(target);
        if (QString::fromLatin1(sheet) == QLatin1String("adat")) {
            EXPECT_EQ(book.cell(1, 1, 1).toString(), "k1") << "HDR=NO: the first row is data";
            EXPECT_EQ(book.cell(1, 1, 2).toString(), QStringLiteral("új első"));
            EXPECT_EQ(book.cell(1, 1, 3).toDouble(), 10.5);
            EXPECT_EQ(book.cell(1, 2, 2).toString(), QStringLiteral("régi sor"))
                << "the cell that failed keeps its value";
            EXPECT_FALSE(book.cell(1, 2, 3).isValid()) << "NULL empties the cell";
            EXPECT_EQ(book.cell(1, 4, 2).toString(), QStringLiteral("hozzáfűzött"));
            EXPECT_EQ(book.columnCount(1), 3) << "only as many columns as the sheet has";
            // The first sheet keeps its own content while the rows go to the adat sheet.
            EXPECT_EQ(book.cell(0, 1, 1).toString(), QStringLiteral("első lap"));
            EXPECT_EQ(OpenpyxlCell(py, "Adat", "B3").value("v").toString(),
                      QStringLiteral("új harmadik"));
        } else {
            // A sheet name not in the workbook sends the rows to the first sheet, again from row
            // 1, and the second sheet keeps its header.
            EXPECT_EQ(book.cell(0, 1, 1).toString(), "k1") << "no such sheet: the first one";
            EXPECT_EQ(book.cell(0, 4, 1).toString(), "k4");
            EXPECT_EQ(book.columnCount(0), 1);
            EXPECT_EQ(book.cell(1, 1, 1).toString(), QStringLiteral("kód"));
            EXPECT_EQ(OpenpyxlCell(py, "Lap1", "A2").value("v").toString(), "k2");
        }
    }
    // Both runs write to one error file named with the shared stamp, and its text contains 32767.
    EXPECT_EQ(files(""), QStringList{"imptip_hiba_20261210-093000.txt"});
    EXPECT_TRUE(platform::readCp1250File(path("imptip_hiba_20261210-093000.txt"))
                    .contains(QLatin1String("32767")));
    // Each run still ends with its closing message despite the cell that could not be written.
    EXPECT_EQ(dialogs.messages(), (QStringList{"Kész", "Kész"}));
}

TEST_F(ScriptedImportType, WorkbookTemplateMissing)
{
    importType({"ITF_AZON", "ITF_TIP", "ITF_HOVAFAJL", "ITF_HOVATIP", "ITF_HOVA", "ITF_HONNAN",
                "ITF_FAJL"},
               {"ADOEXP", "DDS", "lista.xlsx", "ADO", path("ki"), path("sablon"), "nincs.xlsx"});
    // A missing template file gives one message and no target folder.
    DataExport(nullptr, QStringLiteral("ADOEXP"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(
        dialogs.messages()[0].startsWith(QStringLiteral("A sablon munkafüzet nem található")));
    EXPECT_FALSE(QDir(path("ki")).exists());
}

} // namespace
