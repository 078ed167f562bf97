// The format writers on their own: each writes a dataset into a QBuffer from the options it is
// given, with none of the program's export settings.
#include "ExportFixture.h"
#include "export/ClipboardTextWriter.h"
#include "export/CsvWriter.h"
#include "export/DocumentTemplate.h"
#include "export/ImportFieldLookup.h"
#include "export/TaggedXmlWriter.h"
#include "export/WorkbookWriter.h"
#include "export/XmlTableWriter.h"
#include "platform/os/TestSeams.h"
#include "platform/workbook/OoxmlWorkbook.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class WritersTest : public ExportFixture {
protected:
    // A table of the given fields and rows, its cursor on the second row (or the first).
    static std::unique_ptr<MemTable> table(const std::vector<FieldDef>& defs,
                                           const std::vector<QVariantList>& rows)
    {
        auto t = tableOf(defs, rows);
        t->setObjectName(QStringLiteral("tabla"));
        if (rows.size() > 1)
            t->next();
        return t;
    }
    static QByteArray written(const ExportWriter& writer, const DataSet& ds,
                              const ExportOptions& options)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const WriteResult r = writer.write(ds, out, options);
        EXPECT_TRUE(r.ok) << qPrintable(r.message);
        return out.data();
    }
};

// The same files the dispatcher writes from the program's settings, here from options alone.
TEST_F(WritersTest, CsvFromOptionsAloneGivesTheExpectedFiles)
{
    const struct {
        const char* file;
        std::function<void(ExportOptions&, MemTable&)> set;
    } cases[] = {
        {"default.csv", [](ExportOptions&, MemTable&) {}},
        {"labels_visible_nolast.csv",
         [](ExportOptions& o, MemTable& t) {
             o.useLabels = o.visibleOnly = o.noLastSeparator = true;
             t.field(5).setVisible(false);
             t.field(0).setVisible(false);
         }},
        {"formats_noheader.csv",
         [](ExportOptions& o, MemTable&) {
             o.noHeader = o.noLastSeparator = true;
             o.dateFormat = QStringLiteral("yyyy-mm-dd hh:nn");
             o.floatFormat = QStringLiteral("0.00");
             o.separator = QStringLiteral("|");
         }},
    };
    for (const auto& c : cases) {
        auto t = sample();
        t->next(); // the writer reads every record wherever the cursor is, and leaves it there
        ExportOptions options;
        c.set(options, *t);
        EXPECT_EQ(written(CsvWriter(), *t, options), fixture(QString::fromLatin1(c.file)))
            << c.file;
        EXPECT_EQ(t->recNo(), 2) << c.file;
    }
}

// Separators of one and more characters, the quoting rule and the Windows-1250 bytes.
TEST_F(WritersTest, CsvSeparatorsQuotingAndCodePageBytes)
{
    const struct {
        const char* separator;
        const char* value; // UTF-8
        QByteArray line;   // the value's line, header left out
    } cases[] = {
        {";", "őű Ő€", QByteArray("\xF5\xFB \xD5\x80;\r\n")},
        {";", "a;b", QByteArray("\"a;b\";\r\n")},
        {";", "\"idéz\" és", QByteArray("\"\"\"id\xE9z\"\" \xE9s\";\r\n")},
        {";", "közepén \"idéz\"", QByteArray("k\xF6zep\xE9n \"id\xE9z\";\r\n")},
        {";", "két\nsor", QByteArray("\"k\xE9t\nsor\";\r\n")},
        {",", "a;b", QByteArray("a;b,\r\n")},
        {",", "1,5", QByteArray("\"1,5\",\r\n")},
        {"||", "a|b", QByteArray("a|b||\r\n")},
        {"||", "a||b", QByteArray("\"a||b\"||\r\n")},
        {"\t", "tab\tben", QByteArray("\"tab\tben\"\t\r\n")},
    };
    for (const auto& c : cases) {
        auto t = table({{"SZOVEG", FieldType::String, 40}}, {{QString::fromUtf8(c.value)}});
        ExportOptions options;
        options.separator = QString::fromLatin1(c.separator);
        const QByteArray header = QByteArray("SZOVEG") + c.separator + "\r\n";
        EXPECT_EQ(written(CsvWriter(), *t, options), header + c.line)
            << c.separator << " " << c.value;
    }
}

// A device that takes no bytes fails the write with the device's own reason.
TEST_F(WritersTest, AFailedDeviceIsTheWritersResult)
{
    auto t = sample();
    ExportOptions options;
    for (const ExportWriter* writer : std::initializer_list<const ExportWriter*>{
             new CsvWriter, new XmlTableWriter, new ClipboardTextWriter, new WorkbookWriter}) {
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        const WriteResult r = writer->write(*t, readOnly, options);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.isEmpty());
        delete writer;
    }
}

// Element names made fit for XML, texts with "]]>" and characters XML forbids, NULLs, numbers
// with a point and dates, whatever the locale.
TEST_F(WritersTest, XmlTableEscaping)
{
    auto t = table({{"Kód [1]", FieldType::String, 20},
                    {"1szam", FieldType::Float},
                    {"nap", FieldType::Date},
                    {"#", FieldType::Integer}},
                   {{QStringLiteral("a]]>b\x01<&>"), 1234.5, QDate(2024, 2, 29), QVariant()}});
    t->setObjectName(QStringLiteral("dbo.Vevő Lista"));
    EXPECT_EQ(QString::fromUtf8(written(XmlTableWriter(), *t, {})),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<vevő_lista>\r\n"
                             "  <row>\r\n"
                             "    <kód__1_><![CDATA[a]]]]><![CDATA[>b\uFFFD<&>]]></kód__1_>\r\n"
                             "    <_1szam>1234.5</_1szam>\r\n"
                             "    <nap>2024-02-29 00:00:00</nap>\r\n"
                             "    <_>NULL</_>\r\n"
                             "  </row>\r\n</vevő_lista>\r\n"));
    t->setObjectName(QString());
    EXPECT_EQ(XmlTableWriter::tableName(*t), QStringLiteral("export"));
}

TEST_F(WritersTest, ClipboardTextIsFieldNamesAndValuesByTabs)
{
    auto t = table({{"KOD", FieldType::String, 10}, {"AR", FieldType::Float}},
                   {{"A-1", 1234.5}, {QStringLiteral("Ő;2"), QVariant()}});
    EXPECT_EQ(QString::fromUtf8(written(ClipboardTextWriter(), *t, {})),
              QStringLiteral("KOD\tAR\r\nA-1\t1234,5\r\nŐ;2\t\r\n"));
}

// A new workbook written to a buffer reads back: header, texts, numbers, dates, NULLs, widths.
// The same through a file device, which the library writes by its name.
TEST_F(WritersTest, WorkbookToABufferReadsBack)
{
    auto t = sample();
    ExportOptions options;
    options.useLabels = true;
    const QByteArray bytes = written(WorkbookWriter(), *t, options);
    const QString file = path("buffer.xlsx");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QFile device(path("device.xlsx"));
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WorkbookWriter().write(*t, device, options).ok);
    device.close();
    for (const QString& name : {file, device.fileName()}) {
        SCOPED_TRACE(name.toStdString());
        OoxmlWorkbook book;
        book.open(name);
        ASSERT_EQ(book.sheetNames(), QStringList{"Export"});
        EXPECT_EQ(book.cell(0, 1, 3), QVariant(QStringLiteral("Mennyiség")));
        EXPECT_TRUE(book.bold(0, 1, 3));
        EXPECT_EQ(book.cell(0, 2, 2), QVariant(QStringLiteral("Árvíztűrő tükörfúrógép")));
        EXPECT_EQ(book.numberFormat(0, 2, 2), QStringLiteral("@"));
        EXPECT_EQ(book.cell(0, 2, 4), QVariant(1234.5));
        EXPECT_EQ(book.numberFormat(0, 2, 5), QStringLiteral("yyyy.mm.dd"));
        EXPECT_EQ(book.numberFormat(0, 4, 5), QStringLiteral("yyyy.mm.dd hh:mm:ss"));
        EXPECT_FALSE(book.cell(0, 3, 3).isValid()) << "NULL";
        // as stored: the width and the padding the format adds
        EXPECT_NEAR(book.columnWidth(0, 1), 20.71, 0.01) << "never below 20";
        EXPECT_NEAR(book.columnWidth(0, 2), 24.71, 0.01) << "the longest text and two";
        EXPECT_EQ(book.rowCount(0), 4);
    }
}

TEST_F(WritersTest, WorkbookRefusesATextLongerThanACell)
{
    auto t = table({{"KOD", FieldType::String, 10}, {"MEGJ", FieldType::Memo}},
                   {{"A", "rövid"}, {"B", QString(32768, u'x')}});
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const WriteResult r = WorkbookWriter().write(*t, out, {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("2. rekord MEGJ mezőjének szövege 32768")))
        << qPrintable(r.message);
}

// The field information the tagged document writer is given, from a map; each field asked is
// counted.
class MapLookup : public ImportFieldLookup {
public:
    ImportField field(const QString& name) override
    {
        ++asked[name];
        return fields.value(name);
    }
    QMap<QString, ImportField> fields;
    QMap<QString, int> asked;
};

// The tagged document writer on the template example (EDI.txt), its sets and settings built here:
// no database, no program folder, no clock; the document goes into a QBuffer.
class TaggedWriterTest : public WritersTest {
protected:
    void SetUp() override
    {
        WritersTest::SetUp();
        DocumentSets sets = documentSets();
        header = std::move(sets.header);
        lines = std::move(sets.lines);
        summary = std::move(sets.summary);
        ResetTemplateTable(tmpl);
        AppendTemplateLines(
            tmpl, platform::readCp1250File(QStringLiteral(MERKANT_FIXTURES_DIR "/export/EDI.txt"))
                      .split(u'\n'));
        tmpl.setIndexFieldNames(QStringLiteral("SORSZ"));
        settings.templatePath = QStringLiteral("EDI.txt");
        settings.templateName = QStringLiteral("EDI");
        settings.floatFormat = QStringLiteral("0.00");
        settings.headerCloser = CutClosingMarker(QStringLiteral("</Szamla>"));
        settings.lineCloser = CutClosingMarker(QStringLiteral("</Tetel>"));
        settings.summaryCloser = CutClosingMarker(QStringLiteral("</Osszesito>"));
    }
    void TearDown() override
    {
        TaggedXmlWriter::setStreamInterval(interval);
        WritersTest::TearDown();
    }
    DocumentResult write(QIODevice& out, platform::DataSet* dictionary = nullptr)
    {
        MemTable kqdt1, kqdt2;
        TaggedXmlWriter writer(tmpl, kqdt1, kqdt2, lookup, dictionary, settings);
        writer.setDataSets(header.get(), lines.get(), summary.get());
        return writer.WriteTaggedDocument(out);
    }
    QByteArray written(platform::DataSet* dictionary = nullptr)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const DocumentResult r = write(out, dictionary);
        EXPECT_TRUE(r.written);
        EXPECT_TRUE(r.ok) << qPrintable(r.message);
        return out.data();
    }

    std::unique_ptr<MemTable> header, lines, summary;
    MemTable tmpl;
    DocumentSettings settings;
    MapLookup lookup;
    const int interval = TaggedXmlWriter::streamInterval();
};

// The expected document of the template example, byte for byte, whether the finished elements
// go to the device while the document is built (after every element) or all at the end.
TEST_F(TaggedWriterTest, TemplateExampleIntoABuffer)
{
    settings.dateFormat = QStringLiteral("yyyy-mm-ddThh:nn:ss");
    lookup.fields[QStringLiteral("ST_ID")] = {QStringLiteral("azon"), {}, 0};
    lookup.fields[QStringLiteral("SR_AFAKOD")] = {QStringLiteral("kulcs"), {}, 0};
    auto dictionary =
        tableOf({{"ITS_ITF_AZON", FieldType::String, 20},
                 {"ITS_MIT", FieldType::String, 20},
                 {"ITS_ERTEKROL", FieldType::String, 20},
                 {"ITS_ERTEKRE", FieldType::String, 20}},
                {{"MAS", "SF_DEVNEM", "huf", "x"}, {"EDI", "SF_DEVNEM", "HUF", "Ft"}});
    for (int stream : {0, 1}) {
        SCOPED_TRACE(stream);
        TaggedXmlWriter::setStreamInterval(stream);
        EXPECT_EQ(written(dictionary.get()), fixture(QStringLiteral("edi_expected.xml")));
    }
}

// Output names and a line field of block type 1 (written with the first line only) come from the
// lookup it is given, each field asked once.
TEST_F(TaggedWriterTest, TaggedDocumentWithTheLookupItIsGiven)
{
    lookup.fields[QStringLiteral("ST_ID")] = {QStringLiteral("sorszam"), {}, 0};
    lookup.fields[QStringLiteral("SR_AFAKOD")] = {QStringLiteral("kulcs"), {}, 0};
    lookup.fields[QStringLiteral("ST_CIKKNEV")] = {{}, QStringLiteral("Tetel"), 1};
    const QString doc = QString::fromUtf8(written());
    EXPECT_TRUE(
        doc.contains(QStringLiteral("<Tetel sorszam=\"1\">\n      <Nev><![CDATA[Csavar]]>")))
        << qPrintable(doc);
    EXPECT_TRUE(doc.contains(QStringLiteral("<Tetel sorszam=\"2\">\n      <Ar>20.00</Ar>")))
        << "block type 1: the name only with the first line\n"
        << qPrintable(doc);
    EXPECT_TRUE(doc.contains(QStringLiteral("<Osszesito kulcs=\"27%\">")));
    for (auto it = lookup.asked.begin(); it != lookup.asked.end(); ++it)
        EXPECT_EQ(it.value(), 1) << qPrintable(it.key());
    EXPECT_EQ(lookup.asked.value(QStringLiteral("ST_ID")), 1);
}

// A device that takes no bytes: the document counts as written but failed, with the device's
// reason, written whole or while built; without header records nothing is written at all.
TEST_F(TaggedWriterTest, FailedDeviceAndNoHeaderRecords)
{
    for (int stream : {0, 1}) {
        SCOPED_TRACE(stream);
        TaggedXmlWriter::setStreamInterval(stream);
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        const DocumentResult r = write(readOnly);
        EXPECT_TRUE(r.written);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.isEmpty());
    }
    header->emptyDataSet();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const DocumentResult none = write(out);
    EXPECT_FALSE(none.written);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(out.data().isEmpty());
}

} // namespace
