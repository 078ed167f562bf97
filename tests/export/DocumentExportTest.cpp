/*
 * Tests for DocumentExport, which builds an XML file from a template plus header, line and summary
 * record sets, using import type rows read from IMPTIPFEJ, IMPTIPTET and IMPTIPSZOTAR. Most tests
 * use the DocumentExportTest fixture, which fills a SQLite database with two import types and
 * makes three in-memory sets. The tests then compare the written bytes, the global
 * LastDocumentFile, the recorded dialogs and the waiter. TaggedXmlWriter's stream interval is a
 * static setting, so every test that changes it saves it first and restores it at the end. The
 * umask override counts changes to the process's file mode mask.
 */
#include "export/DocumentExport.h"
#include "ExportFixture.h"
#include "XmlCheck.h"
#include "export/DataExport.h"
#include "export/ExportObjects.h"
#include "export/TaggedXmlWriter.h"
#include "platform/sql/ScriptedBackend.h"
#include "support/SqlFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace platform;

#ifndef _WIN32
// Every change of the process's file mode mask made by the program under test is counted.
int& umaskCalls()
{
    // The counter lives for the whole process, so a test resets it to zero right before the code
    // it measures.
    static int calls = 0;
    return calls;
}

// With C linkage, calls to umask in this process reach this definition instead of the C library's
// wrapper. It still changes the real mask and returns the previous one, so callers behave as
// before.
extern "C" mode_t umask(mode_t mask) noexcept
{
    ++umaskCalls();
    // The raw system call is used because calling umask here would enter this function again and
    // never end.
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}
#endif

namespace {

// Every output file name is expected to contain this stamp between the import type identifier and
// ".xml".
const QString kStamp = QStringLiteral("261210093000000");

// Each test gets a database built from export_tables.sql, rows for the import types EDI and
// EDITESCOINV, and fresh header, line and summary sets.
class DocumentExportTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        db = std::make_unique<SqliteFixture>(QStringList{"../export/export_tables.sql"});
        useConnection(conn);
        // EDI has a target folder written with backslashes and a leading dot. The tests expect its
        // files under path("kimenet"), so this folder is resolved under the program folder.
        db->exec("INSERT INTO IMPTIPFEJ (ITF_AZON, ITF_HOVADATUMFORMAT, ITF_HOVAFLOATFORMAT, "
                 "ITF_FEJSORZARO, ITF_TETSORZARO, ITF_SUMSORZARO, ITF_HOVA) VALUES (:a, "
                 "'yyyy-mm-ddThh:nn:ss', '0.00', '</Szamla>', '</Tetel>', '</Osszesito>', "
                 "'.\\kimenet\\')",
                 {{"a", "EDI"}});
        // EDITESCOINV has no target folder, and the invoice test expects its output beside the
        // template in "sablon".
        db->exec("INSERT INTO IMPTIPFEJ (ITF_AZON, ITF_HOVAFLOATFORMAT, ITF_TETSORZARO, "
                 "ITF_HOVADATUMFORMAT) VALUES ('EDITESCOINV', '0.00', '</Tetel>', 'yyyy')");
        // The third column is the name written for the field, as the well-formedness test shows
        // with '#név' becoming the attribute "_név".
        db->exec("INSERT INTO IMPTIPTET VALUES ('EDI', 'ST_ID', 'azon', NULL, 0)");
        db->exec("INSERT INTO IMPTIPTET VALUES ('EDI', 'SR_AFAKOD', ' kulcs ', NULL, 0)");
        // Dictionary entry for the EDI type only; the form import test checks that another type
        // does not use it.
        db->exec("INSERT INTO IMPTIPSZOTAR VALUES ('EDI', 'SF_DEVNEM', 'HUF', 'Ft')");
        makeSets();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp, and the base fixture is torn down last.
        core.reset();
        db.reset();
        ExportFixture::TearDown();
    }

    static std::unique_ptr<MemTable> set(const std::vector<FieldDef>& defs,
                                         const std::vector<QVariantList>& rows)
    {
        return tableOf(defs, rows);
    }
    void makeSets()
    {
        DocumentSets sets = documentSets();
        header = std::move(sets.header);
        lines = std::move(sets.lines);
        summary = std::move(sets.summary);
    }
    // QFile::copy does not overwrite an existing file, so a second call with the same name keeps
    // the first copy. The path is returned whether or not the copy succeeded.
    QString templateCopy(const QString& name, const QString& folder = QStringLiteral("sablon"))
    {
        QDir().mkpath(path(folder));
        QFile::copy(QStringLiteral(MERKANT_FIXTURES_DIR "/export/") + name,
                    path(folder + u'/' + name));
        return path(folder + u'/' + name);
    }

    std::unique_ptr<SqliteFixture> db;
    MsConnection conn;
    // Owned by the fixture; tests pass them to DocumentExport as raw pointers.
    std::unique_ptr<MemTable> header, lines, summary;
};

// The general writer on a template with header, line and summary groups: dates split at "T",
// float format, CDATA for texts, the dictionary, output names, attribute pairs, the line group
// repeated per line record; the file goes to the import type's folder under the program folder.
TEST_F(DocumentExportTest, GeneralWriterOnTheTemplateExample)
{
    DocumentExport(templateCopy("EDI.txt"), 0, header.get(), lines.get(), summary.get());
    const QString out = path("kimenet/EDI") + kStamp + ".xml";
    EXPECT_EQ(LastDocumentFile, QDir::toNativeSeparators(out));
    EXPECT_EQ(readBytes(out), fixture("edi_expected.xml"));
    // Exactly one wait is recorded, with the value 100.
    EXPECT_EQ(waiter.waits, std::vector<int>{100});
    EXPECT_EQ(TExportObjects::instance().cdsTemp2->recordCount(), 12);
}

// Finished elements written out while the writer runs give the file the whole document gives:
// written after every line record, on the template example, on many lines whose texts need
// escaping or are empty, and with two header records; no temporary file stays behind.
TEST_F(DocumentExportTest, StreamedDocumentIsTheSameAsTheWholeOne)
{
    std::vector<QVariantList> many;
    // The names cover a CDATA terminator, markup characters, an empty and a blank text, quotes and
    // accented letters. With i % 7, each of the 60 lines reuses one of these seven.
    const char* const names[] = {"Csavar", "a]]>b",           "x & y <z>", "",
                                 "  ",     "\"idéző\" 'jel'", "Árvíztűrő"};
    // The float column has quarter steps, for example i = 3 gives 3.75, so the "0.00" format keeps
    // two decimals.
    for (int i = 0; i < 60; ++i)
        many.push_back({i, QString::fromUtf8(names[i % 7]), i * 1.25});
    auto manyLines = set({{"ST_ID", FieldType::Integer},
                          {"ST_CIKKNEV", FieldType::String, 50},
                          {"ST_NE", FieldType::Float}},
                         many);
    auto twoHeaders = set({{"SF_ID", FieldType::Integer},
                           {"SF_KELTE", FieldType::DateTime},
                           {"SF_UGYFELNEV", FieldType::String, 50},
                           {"SF_DEVNEM", FieldType::String, 5}},
                          {{7, QDateTime(QDate(2024, 1, 31), QTime(0, 0)), "Első", "huf"},
                           {8, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), "Második", "eur"}});
    const QString tmpl = templateCopy("EDI.txt");
    const QString out = path("kimenet/EDI") + kStamp + ".xml";
    const struct {
        const char* name;
        MemTable* header;
        MemTable* lines;
    } cases[] = {{"example", header.get(), lines.get()},
                 {"many lines", header.get(), manyLines.get()},
                 {"two headers", twoHeaders.get(), manyLines.get()}};
    // Saved here and restored after the loop, because the interval is static and would otherwise
    // carry over into later tests.
    const int interval = TaggedXmlWriter::streamInterval();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Interval 0 writes the whole document at once. Interval 1 writes finished elements after
        // every line record.
        TaggedXmlWriter::setStreamInterval(0);
        DocumentExport(tmpl, 0, c.header, c.lines, summary.get());
        const QByteArray whole = readBytes(out);
        // Removed so the streamed run writes a new file rather than finding the first one.
        QFile::remove(out);
        TaggedXmlWriter::setStreamInterval(1);
        DocumentExport(tmpl, 0, c.header, c.lines, summary.get());
        EXPECT_EQ(readBytes(out), whole);
        // Hidden files are listed too, so a leftover temporary file would make the list longer
        // than the single output.
        EXPECT_EQ(QDir(path("kimenet")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(out).fileName()});
        QFile::remove(out);
    }
    TaggedXmlWriter::setStreamInterval(interval);
}

// The document cannot take its name (a folder of that name is in the way), written whole or while
// built: the error names the file, no temporary file is left and LastDocumentFile stays empty.
TEST_F(DocumentExportTest, DocumentThatCannotTakeItsName)
{
    const QString tmpl = templateCopy("EDI.txt");
    const QString out = path("kimenet/EDI") + kStamp + ".xml";
    // A folder is created at the exact output path so the document cannot take that name.
    QDir().mkpath(out);
    // A file inside keeps the folder non-empty, and the test checks it is left untouched.
    writeBytes(out + "/bent.txt", "marad");
    const int interval = TaggedXmlWriter::streamInterval();
    for (int stream : {0, 1}) {
        SCOPED_TRACE(stream);
        TaggedXmlWriter::setStreamInterval(stream);
        // Seeded with a value so the test shows it is cleared on failure, not just left as it was.
        LastDocumentFile = QStringLiteral("előző");
        try {
            DocumentExport(tmpl, 0, header.get(), lines.get(), summary.get());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("A(z) %1 fájl nem írható: ")
                                           .arg(QDir::toNativeSeparators(out))))
                << e.message().toStdString();
        }
        EXPECT_TRUE(LastDocumentFile.isEmpty());
        EXPECT_EQ(
            QDir(path("kimenet")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(out).fileName()});
        EXPECT_EQ(readBytes(out + "/bent.txt"), "marad");
    }
    TaggedXmlWriter::setStreamInterval(interval);
}

TEST_F(DocumentExportTest, FormImportTypesWriteTextNodes)
{
    // Only XFORMIMPORT has a blank root setting and no target folder, so the output lands beside
    // the template.
    db->exec("INSERT INTO IMPTIPFEJ (ITF_AZON, ITF_XMLDOCNYITO, ITF_FEJSORZARO) VALUES "
             "('XFORMIMPORT', '  ', '</Szamla>')");
    const QString tmpl = templateCopy("EDI.txt");
    const QString renamed = path("sablon/xformimport.txt");
    // The lower-case file name still finds the XFORMIMPORT row: the root written is "forms", which
    // only that row's blank setting gives.
    QFile::rename(tmpl, renamed);
    DocumentExport(renamed, 0, header.get(), lines.get(), summary.get());
    const QString text = QString::fromUtf8(readBytes(LastDocumentFile));
    EXPECT_TRUE(LastDocumentFile.startsWith(path("sablon/xformimport") + kStamp));
    // Texts for this type are escaped with entities instead of being wrapped in CDATA.
    EXPECT_TRUE(text.contains(QStringLiteral("<Vevo>Kovács &amp; Társa &lt;Kft&gt;</Vevo>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Deviza>huf</Deviza>")))
        << "another type's dictionary";
    EXPECT_TRUE(text.contains(QStringLiteral("<forms>"))) << "a blank root setting gives forms";
}

TEST_F(DocumentExportTest, InvoiceWriterRepeatsOnlyTheLineLevels)
{
    // Seeded so the test can show that the invoice writer does not overwrite it.
    LastDocumentFile = QStringLiteral("előző");
    const QString tmpl = templateCopy("EDITESCOINV.TXT");
    DocumentExport(tmpl, 0, header.get(), lines.get(), summary.get());
    EXPECT_EQ(LastDocumentFile, QStringLiteral("előző")) << "the invoice writer leaves it";
    // With no target folder on the EDITESCOINV row, the output sits beside the template.
    EXPECT_EQ(readBytes(path("sablon/EDITESCOINV") + kStamp + ".xml"),
              fixture("invoice_expected.xml"));
}

TEST_F(DocumentExportTest, EmptyHeaderSetWritesNoDocument)
{
    // Removes every header record; with no header there is no document and no file.
    header->emptyDataSet();
    DocumentExport(templateCopy("EDI.txt"), 0, header.get(), lines.get(), summary.get());
    EXPECT_TRUE(LastDocumentFile.isEmpty());
    // Passes when "kimenet" is missing or holds no files.
    EXPECT_FALSE(QDir(path("kimenet")).exists() &&
                 !QDir(path("kimenet")).entryList(QDir::Files).isEmpty());
}

TEST_F(DocumentExportTest, TemplateFoundInTheDefaultFolderOrChosen)
{
    // Puts the template in export/DTDKQ under the program folder, which is where a missing
    // template is looked for.
    templateCopy("EDI.txt", "export/DTDKQ");
    // The given folder does not exist, so the file of the same name in export/DTDKQ is used and no
    // dialog is shown.
    DocumentExport(path("nincs/ilyen/EDI.txt"), 0, header.get(), lines.get(), summary.get());
    EXPECT_EQ(LastDocumentFile, QDir::toNativeSeparators(path("kimenet/EDI") + kStamp + ".xml"));
    EXPECT_TRUE(dialogs.records.empty());

    // Neither exists: the user is asked; cancelling ends without output.
    LastDocumentFile.clear();
    DocumentExport(path("nincs/MAS.txt"), 0, header.get(), lines.get(), summary.get());
    // FakeDialogs records one open-file dialog. Its buttons field holds the default template
    // folder with a trailing separator.
    ASSERT_EQ(dialogs.records.size(), 1u);
    EXPECT_EQ(dialogs.records[0].kind, FakeDialogs::Kind::OpenFile);
    EXPECT_EQ(dialogs.records[0].buttons, QDir::toNativeSeparators(path("export/DTDKQ/")));
    EXPECT_TRUE(LastDocumentFile.isEmpty());
}

// A template that builds no document (empty, blank lines only, rows deeper than level 5 only)
// or has a row without a source tag is refused with the template's error; no file is written.
TEST_F(DocumentExportTest, TemplateWithoutDocumentIsRefused)
{
    // Leading dashes give a row's level, so six dashes is level 6. The last template's data row
    // has no "#" source tag.
    const char* const templates[] = {"", "   \r\n\t\r\n\r\n", "------|Mely|DATA:#KQDS1:SF_ID|\r\n",
                                     "-|forms|GROUP:#KQDS1:SF_ID|\r\n--|Hibas|DATA:SF_ID|\r\n"};
    QDir().mkpath(path("sablon"));
    for (const char* text : templates) {
        SCOPED_TRACE(text);
        // The same file name is overwritten each round, so the EDI import type applies to every
        // case.
        writeBytes(path("sablon/EDI.txt"), text);
        try {
            DocumentExport(path("sablon/EDI.txt"), 0, header.get(), lines.get(), summary.get());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Hibás sablon: a(z) ")))
                << e.message().toStdString();
        }
        EXPECT_TRUE(LastDocumentFile.isEmpty());
        // Passes when "kimenet" is missing or holds no files, hidden ones included.
        EXPECT_TRUE(!QDir(path("kimenet")).exists() ||
                    QDir(path("kimenet")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// Names that are no XML names (root, elements, attributes) and control characters in CDATA,
// text and attribute values still give a file that strict readers take, by both writers and
// with the elements written out while the general writer runs.
TEST_F(DocumentExportTest, DocumentIsWellFormed)
{
    // A root name that starts with a digit and contains a space; the check at the loop's end
    // expects "_1_gyökér".
    db->exec("UPDATE IMPTIPFEJ SET ITF_XMLDOCNYITO = '1 gyökér' WHERE ITF_AZON = 'EDI'");
    db->exec("INSERT INTO IMPTIPTET VALUES ('EDI', 'SF_UGYFELNEV', '#név', NULL, 0)");
    QDir().mkpath(path("sablon"));
    // The template is written in the CP1250 encoding. Its attribute list contains a name starting
    // with a digit and a value with a control character.
    platform::writeCp1250File(
        path("sablon/EDI.txt"),
        QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                       "-|1 gyökér|GROUP:#KQDS1:SF_ID|\r\n"
                       "--|#Fej elem|DATA:#KQDS1:SF_UGYFELNEV|ATRIB:KQDS\r\n"
                       "--|Tetelek|GROUP:#KQDS1:SF_ID|ATRIB:2x=\"a\x01b\" ok=\"c\"\r\n"
                       "---|Tetel|DATA:#KQDS2:ST_CIKKNEV|\r\n"));
    header->edit();
    // \x01, \x02 and \x1B are not allowed in XML 1.0. The expected text shows each replaced by
    // U+FFFD, for example "Kovács" followed by two of them.
    header->field(2).setValue(QStringLiteral("Kovács\x01\x02 <Kft> ]]> vég\x1B"));
    header->post();
    lines->first();
    lines->edit();
    // A vertical tab in a line text, which is also expected to come out as U+FFFD.
    lines->field(1).setValue(QStringLiteral("Csavar\x0B"));
    lines->post();
    const int interval = TaggedXmlWriter::streamInterval();
    for (int stream : {0, 1}) {
        SCOPED_TRACE(stream);
        TaggedXmlWriter::setStreamInterval(stream);
        DocumentExport(path("sablon/EDI.txt"), 0, header.get(), lines.get(), summary.get());
        ASSERT_FALSE(LastDocumentFile.isEmpty());
        ExpectWellFormedXml(LastDocumentFile);
        const QString text = QString::fromUtf8(readBytes(LastDocumentFile));
        EXPECT_TRUE(text.contains(QStringLiteral("<_1_gyökér>"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("<_Fej_elem _név=\"Kovács\uFFFD\uFFFD")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Csavar\uFFFD"))) << text.toStdString();
        // Each pass writes the same file name, so the file is removed before the next pass.
        QFile::remove(LastDocumentFile);
    }
    TaggedXmlWriter::setStreamInterval(interval);
    // The invoice writer writes every value as text.
    QFile::copy(path("sablon/EDI.txt"), path("sablon/EDITESCOINV.txt"));
    DocumentExport(path("sablon/EDITESCOINV.txt"), 0, header.get(), lines.get(), summary.get());
    // Matched by pattern because the invoice file name carries the stamp after the type
    // identifier.
    const QStringList out = QDir(path("sablon")).entryList({"EDITESCOINV*.xml"}, QDir::Files);
    ASSERT_EQ(out.size(), 1);
    ExpectWellFormedXml(path("sablon/") + out[0]);
}

// The file written out while the writer runs gets the usual permissions of a new file, and the
// process's file mode mask is never touched for it (other threads create files meanwhile).
TEST_F(DocumentExportTest, StreamedDocumentLeavesTheFileModeMaskAlone)
{
#ifdef _WIN32
    GTEST_SKIP()
        << "Windows has no process-wide file mode mask: a file's rights are its access list";
#else
    std::vector<QVariantList> many;
    for (int i = 0; i < 50; ++i)
        many.push_back({i, QStringLiteral("Tétel %1").arg(i), i * 0.5});
    auto manyLines = set({{"ST_ID", FieldType::Integer},
                          {"ST_CIKKNEV", FieldType::String, 50},
                          {"ST_NE", FieldType::Float}},
                         many);
    const int interval = TaggedXmlWriter::streamInterval();
    TaggedXmlWriter::setStreamInterval(1);
    // Mask 027 turns the usual 0666 of a new file into 0640, the mode checked at the end.
    const mode_t old = ::umask(027);
    // Reset after the test's own umask call so only calls made during the export are counted.
    umaskCalls() = 0;
    DocumentExport(templateCopy("EDI.txt"), 0, header.get(), manyLines.get(), summary.get());
    // Read before restoring the mask, because the restoring call is counted too.
    const int calls = umaskCalls();
    ::umask(old);
    TaggedXmlWriter::setStreamInterval(interval);
    EXPECT_EQ(calls, 0) << "the mask was changed while the document was written";
    ASSERT_FALSE(LastDocumentFile.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(LastDocumentFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
}

// A document through the dispatcher's KQS format: the template is named by the import type's
// identifier (found in the default template folder), the header set is its source query, the
// line and summary sets the default invoice queries. A scripted server answers the T-SQL.
class ScriptedDocument : public ExportFixture {
protected:
    ScriptedFixture server;
    MsConnection conn;
};

TEST_F(ScriptedDocument, ReachedFromTheDispatcher)
{
    useConnection(conn);
    QDir().mkpath(path("export/DTDKQ"));
    QFile::copy(QStringLiteral(MERKANT_FIXTURES_DIR "/export/EDI.txt"),
                path("export/DTDKQ/EDI.txt"));
    using Reply = ScriptedBackend::Reply;
    // The IMPTIPFEJ row names "select fej" as the header query and KQS as the target type. It has
    // an absolute target folder and empty date and float formats.
    server.backend->on(
        QStringLiteral("select * from IMPTIPFEJ where ITF_AZON = :ITF_AZON"),
        Reply::table({"ITF_AZON", "ITF_TIP", "ITF_SQL", "ITF_HOVATIP", "ITF_HOVA",
                      "ITF_XMLDOCNYITO", "ITF_HOVADATUMFORMAT", "ITF_HOVAFLOATFORMAT",
                      "ITF_FEJSORZARO", "ITF_TETSORZARO", "ITF_SUMSORZARO"},
                     {{"EDI", "MSQ", "select fej", "KQS", path("kimenet"), "", "", "", "</Szamla>",
                       "</Tetel>", "</Osszesito>"}}));
    // The date comes back as a plain string.
    server.backend->on(QStringLiteral("select fej"),
                       Reply::table({"SF_ID", "SF_KELTE", "SF_UGYFELNEV", "SF_DEVNEM"},
                                    {{7, "2024-01-31", QStringLiteral("Vevő"), "HUF"}}));
    // The dictionary key is lower case while the header value is "HUF". Output is still "Ft", so
    // the lookup here does not depend on case.
    server.backend->on(QStringLiteral("select * from IMPTIPSZOTAR where ITS_ITF_AZON = "
                                      ":ITS_ITF_AZON"),
                       Reply::table({"ITS_ITF_AZON", "ITS_MIT", "ITS_ERTEKROL", "ITS_ERTEKRE"},
                                    {{"EDI", "SF_DEVNEM", "huf", "Ft"}}));
    // Any other statement, including the invoice line and summary queries, gets an empty table
    // with one column.
    server.backend->on([](const QString&) { return true; }, Reply::table({"X"}, {}));
    DataExport(nullptr, QStringLiteral("EDI"));
    // The dispatcher reports one message when it finishes.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Kész")});
    EXPECT_EQ(LastDocumentFile, QDir::toNativeSeparators(path("kimenet/EDI") + kStamp + ".xml"));
    const QString text = QString::fromUtf8(readBytes(LastDocumentFile));
    EXPECT_TRUE(text.contains(QStringLiteral("<![CDATA[Vevő]]>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Deviza><![CDATA[Ft]]></Deviza>")));
    // The line set was read with the default invoice line query.
    EXPECT_TRUE(server.backend->statementTexts().contains(InvoiceLinesSql()));
}

// Sets not given are read with the default invoice queries and the invoice identifier.
TEST(DocumentExportQueries, DefaultQueriesRunWithTheInvoiceIdentifier)
{
    // Runs outside the fixture, so the temporary folder, connection, services and program folder
    // are set up by hand.
    QTemporaryDir dir;
    ScriptedFixture server;
    server.backend->on(QStringLiteral("select * from IMPTIPSZOTAR where ITS_ITF_AZON = "
                                      ":ITS_ITF_AZON"),
                       ScriptedBackend::Reply::table(
                           {"ITS_ITF_AZON", "ITS_MIT", "ITS_ERTEKROL", "ITS_ERTEKRE"}, {}));
    server.backend->on([](const QString&) { return true; },
                       ScriptedBackend::Reply::table({"X"}, {}));
    TGlobalRutinsCore core;
    MsConnection conn;
    core.msqTemp->setConnection(&conn);
    platform::FakeDialogs dialogs;
    platform::FakeWaiter waiter;
    platform::FakeKeys keys;
    // The fakes are locals, so the services are cleared again before they go out of scope.
    setServices({&waiter, &keys, &dialogs});
    ProgramDir = dir.path() + u'/';
    const QString tmpl = dir.path() + QStringLiteral("/EDI.txt");
    QFile::copy(QStringLiteral(MERKANT_FIXTURES_DIR "/export/EDI.txt"), tmpl);
    MemTable header;
    header.addFieldDef(QStringLiteral("SF_ID"), FieldType::Integer);
    header.createDataSet();
    // No line or summary set is given, so both are read with the default queries for invoice
    // identifier 0.
    DocumentExport(tmpl, 0, &header, nullptr, nullptr);
    const auto& st = server.backend->statements();
    bool linesRan = false, summaryRan = false;
    for (const auto& s : st) {
        if (s.text == InvoiceLinesSql()) {
            linesRan = true;
            // The line query binds the identifier as its only parameter.
            ASSERT_EQ(s.params.size(), 1u);
            EXPECT_EQ(s.params[0].second.toInt(), 0);
        }
        if (s.text == InvoiceSummarySql(0))
            summaryRan = true;
    }
    EXPECT_TRUE(linesRan);
    EXPECT_TRUE(summaryRan);
    // The summary query puts the identifier into the SQL text instead of binding it.
    EXPECT_TRUE(InvoiceSummarySql(0).contains(QLatin1String("where SF_ID in (0) group by SF_ID")));
    setServices({});
    // Clears the program folder and other globals so later tests do not see this test's values.
    ResetGlobals();
}

} // namespace
