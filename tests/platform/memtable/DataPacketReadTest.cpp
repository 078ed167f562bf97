// Reading XML data packets: the direct row scanner against the document tree. Both must give the
// same table for every way of writing the rows; what the scanner does not take, and every fault,
// is left to the tree, whose messages stay as they are.
#include "platform/Error.h"
#include "platform/memtable/BinaryTableFormat.h"
#include "platform/memtable/DataPacketXml.h"
#include "platform/memtable/MemTable.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace platform;

namespace {

// Prepended by packet() unless a case passes its own prefix; an empty prefix leaves the document
// without a declaration.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
// Field order fixes the column index used by value(column, row) in these tests: NEV 0, DB 1, AR 2,
// NAP 3, AKTIV 4, MEGJ 5, ÁR 6, IDO 7.
const QByteArray kFields =
    "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"NEV\" fieldtype=\"string\" WIDTH=\"60\"/>"
    "<FIELD attrname=\"DB\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"AR\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"NAP\" fieldtype=\"date\"/>"
    "<FIELD attrname=\"AKTIV\" fieldtype=\"boolean\"/>"
    "<FIELD attrname=\"MEGJ\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
    "<FIELD attrname=\"ÁR\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
    "<FIELD attrname=\"IDO\" fieldtype=\"dateTime\"/>"
    "</FIELDS><PARAMS/></METADATA>";

// Wraps the given rows between the fixed metadata and the ROWDATA tags. Every case shares this
// prefix, so the byte positions in the expected fault messages further down change only with the
// rows passed in.
QByteArray packet(const QByteArray& rows, const QByteArray& before = kDeclaration)
{
    return before + kFields + "<ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// Three rows: every field set, an empty text beside NULLs, a single text.
const QByteArray kRows =
    "<ROW NEV=\"Kovács &quot;Kis&quot; &lt;&amp;> 'x' €😀\" DB=\"-12\" AR=\"0.1\" "
    "NAP=\"20240229\" AKTIV=\"TRUE\" MEGJ=\"első\" ÁR=\"12.5\" IDO=\"20240131T08:15:30000\"/>"
    "<ROW NEV=\"\" DB=\"0\" AKTIV=\"FALSE\"/>"
    "<ROW MEGJ=\"sor\"/>";

// The content as a comparable whole: the binary file holds every definition, NULL and value.
QByteArray contentOf(const TableData& data)
{
    // Comparing the written bytes rather than single values also catches differences in field
    // types, sizes and NULL flags.
    return BinaryTableFormat::write(data);
}

// Checks each column of the first row by index, then the empty-versus-NULL split in the other two
// rows, and finally the whole table against the tree's reading.
TEST(DataPacketRead, TheRowsReadAsWritten)
{
    // An empty optional means the scanner declined the document; a value is a complete table.
    const std::optional<TableData> d = DataPacketXml::readDirectly(packet(kRows));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rowCount, 3);
    // The entities are decoded to quote, '<' and '&', while the bare '>' and the single quotes
    // inside a double-quoted value stay as written.
    EXPECT_EQ(d->value(0, 0).toString(), QStringLiteral("Kovács \"Kis\" <&> 'x' €😀"));
    EXPECT_EQ(d->value(1, 0).toLongLong(), -12);
    // Exact equality, not a tolerance: the text "0.1" must parse to the same double as the
    // literal.
    EXPECT_EQ(d->value(2, 0).toDouble(), 0.1);
    EXPECT_EQ(d->value(3, 0).toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(d->value(4, 0).toBool(), true);
    EXPECT_EQ(d->value(5, 0).toString(), QStringLiteral("első"));
    EXPECT_EQ(d->value(6, 0).toDouble(), 12.5);
    // The value 20240131T08:15:30000 must read as exactly 08:15:30 on that day.
    EXPECT_EQ(d->value(7, 0).toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(8, 15, 30)));
    // NEV="" gives an empty string that is not NULL; attributes left out of a row give NULL
    // instead.
    EXPECT_FALSE(d->columns[0].isNull(1));
    EXPECT_EQ(d->value(0, 1).toString(), QString(""));
    EXPECT_EQ(d->value(4, 1).toBool(), false);
    // In row 1 only NEV, DB and AKTIV are written, so every other column is NULL; streaming the
    // column number names the one that failed.
    for (const int col : {2, 3, 5, 6, 7})
        EXPECT_TRUE(d->columns[static_cast<size_t>(col)].isNull(1)) << col;
    // Row 2 writes only MEGJ, so all seven other columns must be NULL.
    for (const int col : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_TRUE(d->columns[static_cast<size_t>(col)].isNull(2)) << col;
    EXPECT_EQ(d->value(5, 2).toString(), QStringLiteral("sor"));
    EXPECT_EQ(contentOf(*d), contentOf(DataPacketXml::readTree(packet(kRows))));
}

// The same three rows in the other forms XML allows. The scanner takes each of them and reads the
// same table as the document tree does.
TEST(DataPacketRead, EveryWayOfWritingTheSameRowsReadsTheSame)
{
    // The tree's reading of the plain rows; each case must match it and also the tree's reading of
    // that case itself.
    const QByteArray expected = contentOf(DataPacketXml::readTree(packet(kRows)));
    const struct {
        const char* name;
        QByteArray document;
    } cases[] = {
        {"single quotes",
         packet("<ROW NEV='Kovács \"Kis\" &lt;&amp;&gt; &apos;x&apos; €😀' DB='-12' AR='0.1' "
                "NAP='20240229' AKTIV='TRUE' MEGJ='első' ÁR='12.5' IDO='20240131T08:15:30000'/>"
                "<ROW NEV='' DB='0' AKTIV='FALSE'/><ROW MEGJ='sor'/>")},
        {"blanks and line breaks between attributes",
         packet("<ROW\r\n\tNEV = \"Kovács &quot;Kis&quot; &lt;&amp;> 'x' €😀\"\n DB=\r\n\"-12\""
                "  AR=\"0.1\"\tNAP=\"20240229\" AKTIV=\"TRUE\" MEGJ=\"első\" ÁR=\"12.5\" "
                "IDO=\"20240131T08:15:30000\" />\n"
                "<ROW NEV=\"\" DB=\"0\" AKTIV=\"FALSE\"\n/>\r\n<ROW\nMEGJ=\"sor\"/>\n")},
        {"any order, unknown and repeated attributes (the first counts)",
         packet("<ROW RowState=\"4\" IDO=\"20240131T08:15:30000\" ÁR=\"12.5\" MEGJ=\"első\" "
                "AKTIV=\"TRUE\" NAP=\"20240229\" AR=\"0.1\" DB=\"-12\" "
                "NEV=\"Kovács &quot;Kis&quot; &lt;&amp;> 'x' €😀\" NEV=\"más\" DB=\"x\" "
                "nev=\"kicsi\" x:y=\"1\" _z.-9=\"2\"/>"
                "<ROW AKTIV=\"FALSE\" DB=\"0\" NEV=\"\" AKTIV=\"TRUE\"/>"
                "<ROW RowState=\"4\" MEGJ=\"sor\" MEGJ=\"más\"/>")},
        {"character references, decimal and hexadecimal, beyond the BMP too",
         packet("<ROW NEV=\"Kov&#225;cs &#34;Kis&#x22; &#60;&#x26;&#62; &#39;x&#x27; "
                "&#x20AC;&#x1F600;\" DB=\"&#45;12\" AR=\"0&#46;1\" NAP=\"2024&#x30;229\" "
                "AKTIV=\"&#84;RUE\" MEGJ=\"els&#x151;\" ÁR=\"12.5\" IDO=\"20240131T08:15:30000\"/>"
                "<ROW NEV=\"\" DB=\"0\" AKTIV=\"FALSE\"/><ROW MEGJ=\"&#115;&#x6F;r\"/>")},
        {"references with leading zeros and capital hexadecimal digits",
         packet("<ROW NEV=\"Kov&#x000E1;cs &quot;Kis&quot; &lt;&amp;> 'x' &#0008364;&#128512;\" "
                "DB=\"-12\" AR=\"0.1\" NAP=\"20240229\" AKTIV=\"TRUE\" MEGJ=\"els&#x00151;\" "
                "ÁR=\"12.5\" IDO=\"20240131T08:15:30000\"/>"
                "<ROW NEV=\"\" DB=\"0\" AKTIV=\"FALSE\"/><ROW MEGJ=\"sor\"/>")},
        {"end tags instead of self-closing elements",
         packet("<ROW NEV=\"Kovács &quot;Kis&quot; &lt;&amp;> 'x' €😀\" DB=\"-12\" AR=\"0.1\" "
                "NAP=\"20240229\" AKTIV=\"TRUE\" MEGJ=\"első\" ÁR=\"12.5\" "
                "IDO=\"20240131T08:15:30000\"></ROW>"
                "<ROW NEV=\"\" DB=\"0\" AKTIV=\"FALSE\">\r\n  </ROW >"
                "<ROW MEGJ=\"sor\" ></ROW\n>")},
        {"comments and blanks between the rows",
         packet("\n  <!-- első sor -->\n" + QByteArray(kRows).replace("/><ROW", "/>\n<!---->\t<ROW") +
                "<!-- <ROW DB=\"99\"/> -- -->\r\n")},
        {"a comment holding the end tag of the rows", packet("<!-- </ROWDATA> -->" + kRows)},
        {"byte order mark and line breaks around the declaration",
         packet(kRows, "\xEF\xBB\xBF" + kDeclaration + "\r\n")},
        {"no declaration", packet(kRows, QByteArray())},
        {"numbers, dates and booleans in the other forms the reader takes",
         packet(QByteArray(kRows)
                    .replace("DB=\"-12\"", "DB=\"-012\"")
                    .replace("AR=\"0.1\"", "AR=\" 1e-1\"")
                    .replace("NAP=\"20240229\"", "NAP=\"2024-02-29\"")
                    .replace("AKTIV=\"TRUE\"", "AKTIV=\"true\"")
                    .replace("ÁR=\"12.5\"", "ÁR=\"12.50\"")
                    .replace("AKTIV=\"FALSE\"", "AKTIV=\" False\""))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A replace() whose pattern matched nothing would leave the plain packet unchanged, and
        // the case would test nothing; this catches that.
        ASSERT_NE(c.document, packet(kRows)) << "the case must differ from the plain form";
        const std::optional<TableData> direct = DataPacketXml::readDirectly(c.document);
        // ASSERT stops the case here, so the dereference below is never reached when the scanner
        // declined.
        ASSERT_TRUE(direct) << "the scanner gave up";
        // Both comparisons are needed: the scanner must agree with the tree on this very document,
        // and that reading must equal the plain form.
        EXPECT_EQ(contentOf(*direct), contentOf(DataPacketXml::readTree(c.document)));
        EXPECT_EQ(contentOf(*direct), expected);
    }
}

// Blanks inside a value become spaces (a CR LF pair one space); references to them stay as they
// are.
TEST(DataPacketRead, BlanksInAValueReadAsTheDocumentTreeReadsThem)
{
    // NEV holds literal blanks: tab, CR LF, lone CR, lone LF and the pair LF CR. MEGJ holds the
    // same characters as references. DB pads a number with a tab and a line break.
    const QByteArray document =
        packet("<ROW NEV=\"a\tb\r\nc\rd\ne\n\rf\" MEGJ=\"a&#9;b&#13;&#10;c&#xD;d\" DB=\"\t7\n\"/>");
    const std::optional<TableData> direct = DataPacketXml::readDirectly(document);
    ASSERT_TRUE(direct);
    // Traced: tab, CR LF, CR and LF each give one space, but LF CR is not a CR LF pair, so it
    // gives two spaces, hence "e  f".
    EXPECT_EQ(direct->value(0, 0).toString(), QStringLiteral("a b c d e  f"));
    // Characters written as references are not turned into spaces: tab, CR LF and CR come through
    // unchanged.
    EXPECT_EQ(direct->value(5, 0).toString(), QStringLiteral("a\tb\r\nc\rd"));
    // The blanks around 7 become spaces, and the value still parses as the integer 7.
    EXPECT_EQ(direct->value(1, 0).toLongLong(), 7);
    EXPECT_EQ(contentOf(*direct), contentOf(DataPacketXml::readTree(document)));
}

// Forms the scanner leaves to the document tree: read() still reads them as before.
TEST(DataPacketRead, WhatTheScannerDoesNotTakeTheTreeReads)
{
    // Each document here is valid for the tree but uses a form the scanner does not handle.
    const struct {
        const char* name;
        QByteArray document;
    } cases[] = {
        {"text between the rows", packet(QByteArray(kRows).replace("/><ROW", "/>szöveg<ROW"))},
        {"another element among the rows", packet("<ROWS DB=\"5\"/>" + kRows + "<X/>")},
        {"a processing instruction and CDATA",
         packet("<?pi x?>" + kRows + "<![CDATA[<ROW DB=\"5\"/>]]>")},
        {"a row with content", packet("<ROW DB=\"5\"><X/></ROW>" + kRows)},
        {"an unknown entity", packet("<ROW NEV=\"a&nbsp;b\" MEGJ=\"&amp\"/>")},
        {"a reference to NUL", packet("<ROW NEV=\"a&#0;b\"/>")},
        {"a reference to a surrogate", packet("<ROW NEV=\"a&#xD800;b\"/>")},
        {"a capital X in a hexadecimal reference", packet("<ROW NEV=\"a&#X41;b\"/>")},
        {"a reference beyond Unicode", packet("<ROW NEV=\"a&#x110000;b\"/>")},
        {"a ROWDATA start tag with a blank",
         QByteArray(packet(kRows)).replace("<ROWDATA>", "<ROWDATA >")},
        {"a Latin-1 document",
         packet("<ROW NEV=\"\xE1lom\"/>",
                "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")},
        {"an end of the rows before the last one",
         packet(kRows + "</ROWDATA><ROWDATA>" + kRows)},
        {"a comment before the rows holding their start",
         QByteArray(packet(kRows)).replace("<METADATA>", "<!-- <ROWDATA> --><METADATA>")},
        {"rows outside the first ROWDATA",
         QByteArray(packet(kRows))
             .replace("<ROWDATA>", "<ROWDATA/><ROWDATA>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scanner must decline rather than read the document in its own way.
        EXPECT_FALSE(DataPacketXml::readDirectly(c.document));
        const QByteArray tree = contentOf(DataPacketXml::readTree(c.document));
        // read() must give exactly the tree's table, so a declined document is not lost.
        EXPECT_EQ(contentOf(DataPacketXml::read(c.document)), tree);
    }
}

// A fault among the rows is reported as the document tree reports it, with the same message.
TEST(DataPacketRead, AFaultyRowGivesTheSameMessageAsBefore)
{
    const struct {
        const char* name;
        QByteArray document;
        QString message;
    } cases[] = {
        {"a value without its closing quote",
         packet("<ROW DB=\"1\"/><ROW NEV=\"abc/>"),
         QStringLiteral("Hibás XML adatcsomag: Error parsing element attribute (530. bájt).")},
        {"attributes without a blank between them", packet("<ROW DB=\"1\"AR=\"2\"/>"),
         QStringLiteral("Hibás XML adatcsomag: Error parsing element attribute (518. bájt).")},
        {"an attribute without '='", packet("<ROW DB \"1\"/>"),
         QStringLiteral("Hibás XML adatcsomag: Error parsing element attribute (516. bájt).")},
        {"an end tag of another element", packet("<ROW DB=\"1\"></ROWX>"),
         QStringLiteral("Hibás XML adatcsomag: Start-end tags mismatch (521. bájt).")},
        {"a NUL inside a value", packet(QByteArray("<ROW NEV=\"a\0b\"/>", 16)),
         QStringLiteral("Hibás XML adatcsomag: Error parsing element attribute (517. bájt).")},
        {"rows without their end", packet(kRows).left(packet(kRows).indexOf("</ROWDATA>")),
         QStringLiteral("Hibás XML adatcsomag: Start-end tags mismatch (713. bájt).")},
        {"a NUL inside a comment among the rows",
         packet(kRows + QByteArray("<!-- a\0b -->", 12) + kRows),
         QStringLiteral("Hibás XML adatcsomag: Error parsing comment (720. bájt).")},
        {"an integer that is not one", packet("<ROW DB=\"1\"/><ROW NEV=\"x\" DB=\"egy\"/>"),
         QStringLiteral("Az adatcsomag 2. sorában a(z) DB mező értéke hibás: \"egy\".")},
        {"a value made bad by a reference", packet("<ROW DB=\"&#49;&#x78;\"/>"),
         QStringLiteral("Az adatcsomag 1. sorában a(z) DB mező értéke hibás: \"1x\".")},
        {"a date that does not exist", packet("<ROW NAP=\"20230229\"/>"),
         QStringLiteral("Az adatcsomag 1. sorában a(z) NAP mező értéke hibás: \"20230229\".")},
        {"a bad value in the second field of a row",
         packet("<ROW AKTIV=\"igen\" DB=\"nem\"/>"),
         QStringLiteral("Az adatcsomag 1. sorában a(z) DB mező értéke hibás: \"nem\".")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A faulty document must never yield a table from the scanner; the fault is left for the
        // tree to report.
        EXPECT_FALSE(DataPacketXml::readDirectly(c.document));
        // Both entry points are run: read() must throw the same Error with the same text as the
        // tree.
        for (const bool tree : {false, true}) {
            try {
                if (tree)
                    DataPacketXml::readTree(c.document);
                else
                    DataPacketXml::read(c.document);
                // Reached only when no Error was thrown, which is itself a failure.
                ADD_FAILURE() << "read " << (tree ? "by the tree" : "by read()");
            } catch (const Error& e) {
                // Compared as std::string so that a mismatch prints readable text.
                EXPECT_EQ(e.message().toStdString(), c.message.toStdString())
                    << (tree ? "tree" : "read()");
            }
        }
    }
}

// Tables of random values, texts full of what needs care in XML and UTF-8: what this program
// writes the scanner reads, and reads as the document tree does.
TEST(DataPacketRead, RandomTablesReadTheSameBothWays)
{
    // A fixed seed makes every run build the same tables, so a failure can be repeated.
    std::mt19937 random(20261213);
    // A mix of XML-special characters, control characters, non-ASCII letters and UTF-16 halves.
    // Since each piece is drawn on its own, the surrogate halves often end up unpaired rather than
    // forming the one valid pair D83D DE00.
    const char16_t pieces[] = {u'a', u'Z', u' ', u'"', u'\'', u'&', u'<', u'>', u'\t', u'\r',
                               u'\n', 0x01, 0x1F, 0x7F, 0xE1, 0x151, 0x20AC, 0xFEFF, 0xFFFE,
                               0xFFFF, 0xD83D, 0xDE00, 0xD800, 0xDC00};
    // Twenty rounds of 300 rows each; the field definitions must all be added before
    // createDataSet().
    for (int round = 0; round < 20; ++round) {
        MemTable t;
        t.addFieldDef("S", FieldType::String, 40);
        t.addFieldDef("M", FieldType::Memo);
        t.addFieldDef("I", FieldType::LargeInt);
        t.addFieldDef("F", FieldType::Float);
        t.addFieldDef("C", FieldType::Currency);
        t.addFieldDef("D", FieldType::Date);
        t.addFieldDef("B", FieldType::Boolean);
        t.addFieldDef("BY", FieldType::Bytes);
        t.createDataSet();
        for (int r = 0; r < 300; ++r) {
            t.append();
            for (const char* text : {"S", "M"}) {
                // In about one case in five a text is skipped, which leaves that field NULL for
                // the row.
                if (random() % 5 == 0)
                    continue;
                QString s;
                // Lengths run up to 39 for S and up to 199 for M.
                const int n = static_cast<int>(random() % (text[0] == 'S' ? 40 : 200));
                for (int i = 0; i < n; ++i)
                    s.append(QChar(pieces[random() % std::size(pieces)]));
                if (text[0] == 'S')
                    s = s.left(40);
                t.fieldByName(text).setAsString(s);
            }
            // Each typed field below is set with a chance of four in five and otherwise stays
            // NULL.
            if (random() % 5)
                t.fieldByName("I").setValue(
                    static_cast<qint64>(quint64{random()} << 32 | random()) >> (random() % 64));
            if (random() % 5) {
                // e lies in -300..299, and the integer division e / 10 gives powers of ten from
                // 10^-30 to 10^29; the draw minus 2e9 gives a mantissa of either sign.
                const int e = static_cast<int>(random() % 600) - 300;
                t.fieldByName("F").setAsFloat((static_cast<double>(random()) - 2e9) *
                                              std::pow(10.0, e / 10));
            }
            if (random() % 5)
                t.fieldByName("C").setAsFloat(static_cast<double>(random() % 10000000) / 10000);
            if (random() % 5)
                t.fieldByName("D").setValue(QDate(1, 1, 1).addDays(random() % 3652000));
            if (random() % 5)
                t.fieldByName("B").setAsBoolean(random() % 2);
            if (random() % 5)
                t.fieldByName("BY").setValue(QByteArray::number(random(), 16));
            t.post();
        }
        // The program's own XML writer produces the packet, so the scanner must accept it (ASSERT)
        // and read the same table as the tree.
        const QByteArray bytes = t.saveToBytes(MemTable::FileFormat::Xml);
        const std::optional<TableData> direct = DataPacketXml::readDirectly(bytes);
        ASSERT_TRUE(direct) << round;
        ASSERT_EQ(contentOf(*direct), contentOf(DataPacketXml::readTree(bytes))) << round;
    }
}

} // namespace
