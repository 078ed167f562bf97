// Saving and loading memory tables in the XML data packet and in the binary format.
#include "platform/Error.h"
#include "platform/memtable/BinaryTableFormat.h"
#include "platform/memtable/MemTable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using namespace platform;

namespace {

using Format = MemTable::FileFormat;

// One field of every type, with a row of values, a row of NULLs and a row of edge values.
void makeAllTypes(MemTable& t)
{
    // S is the only field marked required (fourth argument), so the round-trip check on the
    // required flag sees both values. In XML it is written as required="true".
    t.addFieldDef("S", FieldType::String, 20, true);
    // The packet writes this width as WIDTH="60", twice the given size, as the golden bytes show.
    // Loading must still give back 30, or the round-trip size check fails.
    t.addFieldDef("W", FieldType::WideString, 30);
    t.addFieldDef("M", FieldType::Memo);
    t.addFieldDef("I", FieldType::Integer);
    t.addFieldDef("SI", FieldType::SmallInt);
    t.addFieldDef("LI", FieldType::LargeInt);
    t.addFieldDef("F", FieldType::Float);
    t.addFieldDef("C", FieldType::Currency);
    t.addFieldDef("B", FieldType::Boolean);
    t.addFieldDef("D", FieldType::Date);
    t.addFieldDef("T", FieldType::Time);
    t.addFieldDef("DT", FieldType::DateTime);
    t.addFieldDef("TS", FieldType::TimeStamp);
    t.addFieldDef("BY", FieldType::Bytes);
    // Fields are defined first, then the data set is created, and only then are rows appended. A
    // table whose data set was never created cannot be saved, as ClosedTableCannotBeSaved checks.
    t.createDataSet();

    // The first row has non-ASCII text in both string types and a memo with CR LF, quotes, markup
    // and a tab. Its numbers sit at the edges of their ranges.
    t.append();
    t.fieldByName("S").setAsString("Árvíztűrő ŐŰ");
    t.fieldByName("W").setAsString("tükörfúrógép ő ű €");
    t.fieldByName("M").setAsString("első sor\r\nmásodik \"sor\" <&>\ttab");
    t.fieldByName("I").setAsInteger(-2147483647);
    t.fieldByName("SI").setAsInteger(-32768);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Getting it back unchanged
    // shows that LI is carried as an integer, never through a float.
    t.fieldByName("LI").setAsInteger(9007199254740993LL);
    // 0.1 + 0.2 gives 0.30000000000000004, which needs 17 significant digits. The golden packet
    // expects exactly that text.
    t.fieldByName("F").setAsFloat(0.1 + 0.2);
    t.fieldByName("C").setAsFloat(1234.5678);
    t.fieldByName("B").setAsBoolean(true);
    t.fieldByName("D").setValue(QDate(1999, 12, 31));
    t.fieldByName("T").setValue(QTime(23, 59, 58, 123));
    t.fieldByName("DT").setValue(QDateTime(QDate(2024, 2, 29), QTime(0, 0, 1)));
    t.fieldByName("TS").setValue(QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    t.fieldByName("BY").setValue(QByteArray("\x00\x01\xFFxyz", 6));
    t.post();

    // Only S is set, so every other field of this row stays NULL. The packet leaves NULL fields
    // out and writes just <ROW S="csak ez"/>.
    t.append();
    t.fieldByName("S").setAsString("csak ez");
    t.post();

    // The third row holds edge values. The empty wide string is not NULL and is written as W="".
    // The date of year 1 is written as D="00010101".
    t.append();
    t.fieldByName("S").setAsString("F");
    t.fieldByName("W").setAsString("");
    t.fieldByName("I").setAsInteger(0);
    t.fieldByName("F").setAsFloat(-1e300);
    t.fieldByName("B").setAsBoolean(false);
    t.fieldByName("D").setValue(QDate(1, 1, 1));
    t.post();
}

// Every value of every row, as typed values, for comparison.
std::vector<QVariantList> contents(MemTable& t)
{
    // Walks the table from first() until eof(), so it moves the current record. It returns with
    // the cursor past the last row.
    std::vector<QVariantList> rows;
    for (t.first(); !t.eof(); t.next()) {
        QVariantList row;
        for (int i = 0; i < t.fieldCount(); ++i)
            row << t.field(i).value();
        rows.push_back(row);
    }
    return rows;
}

// Each test runs once per file format. SetUp builds the three-row source table and a fresh
// temporary directory for every run.
class FileTest : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so nothing is written when no temporary
        // directory exists.
        ASSERT_TRUE(dir.isValid());
        makeAllTypes(source);
    }
    // Every file goes under the temporary directory, which is removed together with the fixture.
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    MemTable source;
};

TEST_P(FileTest, RoundTripKeepsStructureValuesAndNulls)
{
    const QString file = path("tabla.cds");
    source.saveToFile(file, GetParam());
    MemTable loaded;
    loaded.loadFromFile(file);
    ASSERT_TRUE(loaded.active());
    ASSERT_EQ(loaded.fieldCount(), source.fieldCount());
    for (int i = 0; i < source.fieldCount(); ++i) {
        SCOPED_TRACE(source.field(i).fieldName().toStdString());
        EXPECT_EQ(loaded.field(i).fieldName(), source.field(i).fieldName());
        EXPECT_EQ(loaded.field(i).dataType(), source.field(i).dataType());
        EXPECT_EQ(loaded.field(i).size(), source.field(i).size());
        EXPECT_EQ(loaded.field(i).def().required, source.field(i).def().required);
    }
    const auto expected = contents(source);
    const auto actual = contents(loaded);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) {
        for (int i = 0; i < source.fieldCount(); ++i) {
            SCOPED_TRACE("row " + std::to_string(r) + " field " +
                         source.field(i).fieldName().toStdString());
            // A null and an invalid QVariant both count as NULL here. A NULL lost or gained is
            // reported on this line, apart from a changed value on the next.
            EXPECT_EQ(actual[r][i].isNull() || !actual[r][i].isValid(),
                      expected[r][i].isNull() || !expected[r][i].isValid());
            EXPECT_EQ(actual[r][i], expected[r][i]);
        }
    }
    // contents() left the cursor at eof. After first(), recNo() is 1, so record numbers count from
    // 1.
    loaded.first();
    EXPECT_EQ(loaded.recNo(), 1);
}

TEST_P(FileTest, SavesAllRowsWhileFilteredAndThroughADevice)
{
    // Only the row with S = 'F' passes the filter, yet all three rows must be saved.
    source.setFilter("S = 'F'");
    source.setFiltered(true);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    source.saveToStream(buffer, GetParam());
    // Saving leaves the buffer positioned at its end. Without seeking back, loading would read
    // nothing.
    buffer.seek(0);
    MemTable loaded;
    loaded.loadFromStream(buffer);
    EXPECT_EQ(loaded.recordCount(), 3);
}

TEST_P(FileTest, DamagedTruncatedOrForeignFileIsRefusedAndTableUnchanged)
{
    const QByteArray good = source.saveToBytes(GetParam());
    // target has its own field, a row and an active filter. After each refused load the test can
    // then check that none of them changed.
    MemTable target;
    target.addFieldDef("KOD", FieldType::Integer);
    target.createDataSet();
    target.append();
    target.fieldByName("KOD").setAsInteger(77);
    target.post();
    target.setFilter("KOD = 77");
    target.setFiltered(true);

    QByteArray flipped = good;
    // XOR with 0x21 changes two bits of the middle byte. Whatever part of the file that byte falls
    // in, the load is expected to fail.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x21);
    QByteArray wrongType = good;
    // These replacements only match text in the XML packet. For the binary format the copy stays
    // equal to good and is skipped below.
    wrongType.replace("fieldtype=\"i4\"", "fieldtype=\"zz\"");
    QByteArray wrongValue = good;
    wrongValue.replace("I=\"0\"", "I=\"nulla\"");
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"truncated to half", good.left(good.size() / 2)},
        {"last byte missing", good.left(good.size() - 1)},
        {"one byte changed", flipped},
        {"foreign text", QByteArray("ID;NEV\r\n1;Kovács\r\n")},
        {"foreign XML", QByteArray("<?xml version=\"1.0\"?><html><body/></html>")},
        {"unknown field type", wrongType},
        {"bad value", wrongValue},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        if (bytes == good)
            continue; // the replacement does not apply to this format
        const QString file = path("rossz.cds");
        QFile f(file);
        // One file name serves all cases. Truncate makes each case start from an empty file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        try {
            target.loadFromFile(file);
            ADD_FAILURE() << "loaded";
        } catch (const Error& e) {
            // The thrown error's message must name the file that failed.
            EXPECT_TRUE(e.message().contains(file)) << e.what();
        }
        // A failed load must leave the structure, the filter, the row and its value exactly as
        // they were. So loading may change the table only once the whole file has been read.
        EXPECT_EQ(target.fieldNames(), QStringList({"KOD"}));
        EXPECT_TRUE(target.filtered());
        ASSERT_EQ(target.recordCount(), 1);
        EXPECT_EQ(target.fieldByName("KOD").asInteger(), 77);
    }
}

TEST_P(FileTest, LoadingReplacesStructureAndRows)
{
    const QByteArray bytes = source.saveToBytes(GetParam());
    MemTable target;
    // Loading into an active table with another structure replaces its field definitions and rows
    // rather than merging them.
    target.addFieldDef("KOD", FieldType::Integer);
    target.createDataSet();
    target.loadFromBytes(bytes);
    // There are 14 fields and 3 rows, as makeAllTypes defines them.
    EXPECT_EQ(target.fieldCount(), 14);
    EXPECT_EQ(target.fieldDefs().size(), 14u);
    EXPECT_EQ(target.recordCount(), 3);
    EXPECT_EQ(target.fieldByName("S").asString(), "Árvíztűrő ŐŰ");
}

// The name generator gives the test instances the readable suffixes Xml and Binary.
INSTANTIATE_TEST_SUITE_P(Formats, FileTest, ::testing::Values(Format::Xml, Format::Binary),
                         [](const auto& info) {
                             return info.param == Format::Xml ? "Xml" : "Binary";
                         });

TEST(MemTableFile, XmlIsADataPacket)
{
    MemTable t;
    t.addFieldDef("TERMINAL", FieldType::String, 50);
    t.addFieldDef("FELH", FieldType::Integer);
    t.createDataSet();
    t.append();
    t.fieldByName("TERMINAL").setAsString("GÉP-1");
    t.fieldByName("FELH").setAsInteger(5);
    t.post();
    // Appending and posting with no values set gives an all-NULL row, written as <ROW/>.
    t.append();
    t.post();
    const QString xml = QString::fromUtf8(t.saveToBytes(Format::Xml));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                             "<FIELD attrname=\"TERMINAL\" fieldtype=\"string\" WIDTH=\"50\"/>"
                             "<FIELD attrname=\"FELH\" fieldtype=\"i4\"/></FIELDS><PARAMS/>"
                             "</METADATA><ROWDATA><ROW TERMINAL=\"GÉP-1\" FELH=\"5\"/><ROW/>"
                             "</ROWDATA></DATAPACKET>"))
        << xml.toStdString();
}

// The packet's bytes as this program has always written them: every type, NULLs, and texts with
// every character that needs escaping (a control character, quotes, markup, a NUL, which ends
// the value).
TEST(MemTableFile, XmlPacketBytesStayTheSame)
{
    MemTable t;
    makeAllTypes(t);
    t.append();
    QString controls;
    // Adds code units 1 to 31, every control character except NUL.
    for (char16_t c = 1; c < 32; ++c)
        controls += QChar(c);
    t.fieldByName("S").setAsString(QStringLiteral("'\"&<>]]"));
    // A NUL ends the text. The golden packet's M stops at &#31;, and "after NUL" never appears.
    t.fieldByName("M").setAsString(controls + QChar(0) + QStringLiteral("after NUL"));
    t.post();
    // Control characters become two-digit decimal references such as &#09;. Quotes, & and < are
    // escaped, but > and ' are not. Booleans are TRUE or FALSE and dates are YYYYMMDD. Times carry
    // three millisecond digits with no separator, and bytes are uppercase hex.
    const QByteArray golden =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\""
        "><METADATA><FIELDS>"
        "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"20\" required=\"true\"/>"
        "<FIELD attrname=\"W\" fieldtype=\"string.uni\" WIDTH=\"60\"/>"
        "<FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
        "<FIELD attrname=\"I\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"SI\" fieldtype=\"i2\"/>"
        "<FIELD attrname=\"LI\" fieldtype=\"i8\"/>"
        "<FIELD attrname=\"F\" fieldtype=\"r8\"/>"
        "<FIELD attrname=\"C\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"B\" fieldtype=\"boolean\"/>"
        "<FIELD attrname=\"D\" fieldtype=\"date\"/>"
        "<FIELD attrname=\"T\" fieldtype=\"time\"/>"
        "<FIELD attrname=\"DT\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"TS\" fieldtype=\"SQLdateTime\"/>"
        "<FIELD attrname=\"BY\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/></FIELDS><PARAMS/></M"
        "ETADATA>"
        "<ROWDATA>"
        "<ROW S=\"Árvíztűrő ŐŰ\" W=\"tükörfúrógép ő ű €\" M=\"első sor&#13;&#10;második &quot"
        ";sor&quot; &lt;&amp;>&#09;tab\" I=\"-2147483647\" SI=\"-32768\" LI=\"9007199254740993\""
        " F=\"0.30000000000000004\" C=\"1234.5678\" B=\"TRUE\" D=\"19991231\" T=\"23:59:58123\" DT="
        "\"20240229T00:00:01000\" TS=\"18991230T12:00:00000\" BY=\"0001FF78797A\"/>"
        "<ROW S=\"csak ez\"/>"
        "<ROW S=\"F\" W=\"\" I=\"0\" F=\"-1e+300\" B=\"FALSE\" D=\"00010101\"/>"
        "<ROW S=\"'&quot;&amp;&lt;>]]\" M=\"&#01;&#0"
        "2;&#03;&#04;&#05;&#06;&#07;&#08;&#09;&#1"
        "0;&#11;&#12;&#13;&#14;&#15;&#16;&#17;&#1"
        "8;&#19;&#20;&#21;&#22;&#23;&#24;&#25;&#26;&#27;&#28;&#29;&#30;&#31;\"/>"
        "</ROWDATA></DATAPACKET>";
    EXPECT_EQ(t.saveToBytes(Format::Xml), golden);
}

// Every finite number is written as Qt's shortest 'g' text of it, and reads back as the same
// number: edge values, random bit patterns (all exponents), and numbers of 1 to 17 digits around
// the point where the decimal and the exponent forms change places.
TEST(MemTableFile, XmlNumbersAreQtsShortestText)
{
    // Among the fixed values are both zeros' neighbours 5e-324 and -5e-324, the smallest normal
    // double and the subnormal just below it, and the largest double. There are also powers of ten
    // where 'g' switches between decimal and exponent form.
    std::vector<double> values = {0.0, 1.0, -1.0, 0.1, 0.0001, 0.00001, 1.5e-5, 1.2e-4, 1e15,
                                  1e16, 1e17, 1e21, 1e22, 1e23, 123456789012345678.0, 5e-324,
                                  -5e-324, 2.2250738585072014e-308, 2.225073858507201e-308,
                                  1.7976931348623157e308, -1.7976931348623157e308, 1e100, 1e-100,
                                  0.30000000000000004, 100000.0, 1000000.0, 1234567.0, 12345678.0,
                                  9007199254740993.0, 4.35, 0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0};
    // A fixed seed makes every run test the same values.
    std::mt19937_64 random(20261213);
    for (int i = 0; i < 100000; ++i) {
        const quint64 bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Random bits read as a double reach every exponent. Infinities and NaNs are skipped
        // because only finite numbers are tested.
        if (std::isfinite(v))
            values.push_back(v);
        // The value built is mantissa × 10^(exponent − digits). For example, digits 3, mantissa
        // 125 and exponent 2 give the text "125e-1", which is 12.5. The mantissa may have fewer
        // digits than drawn.
        const int digits = 1 + int(random() % 17);
        const int exponent = int(random() % 36) - 10; // decimal point from 1e-10 to 1e25
        // 10^17 is exact as a double and fits in quint64, so the modulus is well defined for every
        // digit count up to 17.
        const quint64 mantissa = random() % quint64(std::pow(10.0, digits));
        values.push_back((random() & 1 ? -1.0 : 1.0) *
                         std::strtod(QByteArray::number(mantissa)
                                         .append('e')
                                         .append(QByteArray::number(exponent - digits))
                                         .constData(),
                                     nullptr));
    }
    MemTable t;
    t.addFieldDef("F", FieldType::Float);
    t.createDataSet();
    for (const double v : values) {
        t.append();
        t.fieldByName("F").setAsFloat(v);
        t.post();
    }
    const QByteArray packet = t.saveToBytes(MemTable::FileFormat::Xml);
    qsizetype at = packet.indexOf("<ROWDATA>");
    ASSERT_GE(at, 0);
    // 9 is the length of "<ROWDATA>", so at now points at the first ROW. Rows are then matched one
    // after another with no gaps.
    at += 9;
    for (const double v : values) {
        const QByteArray expected =
            "<ROW F=\"" +
            (v == 0 && std::signbit(v) ? QByteArray("-0")
                                       : QByteArray::number(v, 'g', QLocale::FloatingPointShortest)) +
            "\"/>";
        ASSERT_EQ(packet.mid(at, expected.size()), expected) << "value " << v;
        at += expected.size();
    }
    MemTable loaded;
    loaded.loadFromBytes(packet);
    ASSERT_EQ(static_cast<size_t>(loaded.recordCount()), values.size());
    loaded.first();
    for (const double v : values) {
        // The comparison is exact, so the shortest text must read back as the same double. Under
        // ==, 0 and -0 count as equal.
        ASSERT_EQ(loaded.fieldByName("F").asFloat(), v);
        loaded.next();
    }
}

TEST(MemTableFile, ReadsAPacketWrittenElsewhere)
{
    // As another program of the family writes it: single quotes, extra attributes, no encoding.
    const QByteArray packet =
        "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA>"
        "<FIELDS><FIELD attrname=\"NEV\" fieldtype=\"string\" WIDTH=\"50\"/>"
        "<FIELD attrname=\"AR\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"NAP\" fieldtype=\"dateTime\"/></FIELDS>"
        "<PARAMS CHANGE_LOG=\"\"/></METADATA><ROWDATA>"
        "<ROW RowState='4' NEV='&#225;lom&#13;&#10;2' AR='12.5' NAP='20240131T08:15:30000'/>"
        "</ROWDATA></DATAPACKET>";
    MemTable t;
    t.loadFromBytes(packet);
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName("NEV").asString(), "álom\r\n2");
    // r8 with SUBTYPE="Money" loads as a Currency field.
    EXPECT_EQ(t.fieldByName("AR").dataType(), FieldType::Currency);
    EXPECT_DOUBLE_EQ(t.fieldByName("AR").asFloat(), 12.5);
    EXPECT_EQ(t.fieldByName("NAP").asDateTime(), QDateTime(QDate(2024, 1, 31), QTime(8, 15, 30)));
}

TEST(MemTableFile, FailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    MemTable t;
    t.addFieldDef("A", FieldType::Integer);
    t.createDataSet();
    const QString file = dir.filePath("a.cds");
    // Saves a valid empty table first, so the failed saves below have an existing file to leave
    // alone.
    t.saveToFile(file);
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Field names that cannot stand in an XML packet are refused before anything is written.
    MemTable bad;
    // A field name with a space cannot be an XML attribute name, so the XML save must throw before
    // writing.
    bad.addFieldDef("két szó", FieldType::Integer);
    bad.createDataSet();
    EXPECT_THROW(bad.saveToFile(file, Format::Xml), Error);
    // Saving into a directory that does not exist also fails.
    EXPECT_THROW(t.saveToFile(dir.filePath("nincs/ilyen/mappa/a.cds")), Error);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Only a.cds remains, so neither failed save left a partial or extra file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.cds"}));
}

TEST(MemTableFile, ClosedTableCannotBeSaved)
{
    MemTable t;
    t.addFieldDef("A", FieldType::Integer);
    // createDataSet was never called, so the table is not active and saving throws.
    EXPECT_THROW(t.saveToBytes(), Error);
}

} // namespace

// Only texts of a fixed maximum have a size: one given to another type, when the field is defined
// or read from a binary file, is dropped, so the table saves and reloads equal in both formats.
TEST(MemTableFile, SizeOfAFieldThatHasNoneIsDropped)
{
    MemTable defined;
    defined.addFieldDef("I", FieldType::Integer, 4);
    defined.addFieldDef("S", FieldType::String, 12);
    defined.addFieldDef("W", FieldType::WideString, 7);
    // The Integer field was given size 4, but its size is stored as 0. The two string fields keep
    // theirs.
    EXPECT_EQ(defined.fieldDefs()[0].size, 0);
    EXPECT_EQ(defined.fieldDefs()[1].size, 12);
    EXPECT_EQ(defined.fieldDefs()[2].size, 7);

    // A binary file whose boolean field carries a size (magic, version, field count, name
    // length, name "B", type code, then the size at byte 22).
    MemTable t;
    t.addFieldDef("B", FieldType::Boolean);
    t.createDataSet();
    QByteArray file = t.saveToBytes(MemTable::FileFormat::Binary);
    // This value goes into the size slot in the little-endian byte order the test writes the file
    // in.
    const qint32 size = qToLittleEndian<qint32>(0x0D2003FA);
    file.replace(22, 4, reinterpret_cast<const char*>(&size), 4);
    // The last 8 bytes hold a checksum of everything before them. The edited file gets a new one,
    // so it is not refused as damaged.
    file.chop(8);
    const quint64 sum = qToLittleEndian(BinaryTableFormat::checksum(file.constData(), file.size()));
    file.append(reinterpret_cast<const char*>(&sum), 8);

    MemTable loaded;
    loaded.loadFromBytes(file);
    EXPECT_EQ(loaded.fieldDefs()[0].size, 0);
    const QByteArray binary = loaded.saveToBytes(MemTable::FileFormat::Binary);
    // Once the size is dropped, the reloaded table saves byte for byte like the original.
    EXPECT_EQ(binary, t.saveToBytes(MemTable::FileFormat::Binary));
    MemTable viaXml;
    // The same must hold after a trip through the XML packet.
    viaXml.loadFromBytes(loaded.saveToBytes(MemTable::FileFormat::Xml));
    EXPECT_EQ(viaXml.saveToBytes(MemTable::FileFormat::Binary), binary);
}

// A NaN is stored as the one quiet NaN, whatever its sign or payload, set or read from a binary
// file, so that it reads back the same from the data packet (which writes "nan").
TEST(MemTableFile, NaNIsStoredWithoutSignOrPayload)
{
    const quint64 negativeWithPayload = 0xFFFFC00000000005ULL;
    double odd;
    std::memcpy(&odd, &negativeWithPayload, sizeof odd);
    // The assert confirms that the bit pattern is a NaN before the test relies on it.
    ASSERT_TRUE(std::isnan(odd));

    MemTable t;
    t.addFieldDef("F", FieldType::Float);
    t.createDataSet();
    t.append();
    t.fieldByName("F").setAsFloat(odd);
    t.post();
    const QByteArray binary = t.saveToBytes(MemTable::FileFormat::Binary);
    // Saving stores the single quiet NaN, so the odd pattern's bytes do not appear in the file.
    EXPECT_FALSE(binary.contains(QByteArray(reinterpret_cast<const char*>(&odd), sizeof odd)));

    // The same table as a file written elsewhere with the odd NaN in place of the stored one.
    const double stored = std::numeric_limits<double>::quiet_NaN();
    QByteArray file = binary;
    // Finds the stored NaN by its in-memory bytes and overwrites it with the odd one, as another
    // writer might have left it.
    const qsizetype at = file.indexOf(QByteArray(reinterpret_cast<const char*>(&stored), 8));
    ASSERT_GE(at, 0);
    file.replace(at, 8, reinterpret_cast<const char*>(&odd), 8);
    // As above, the trailing checksum is replaced so that the edited file still loads.
    file.chop(8);
    const quint64 sum = qToLittleEndian(BinaryTableFormat::checksum(file.constData(), file.size()));
    file.append(reinterpret_cast<const char*>(&sum), 8);

    // Both the clean and the edited file must load as NaN. Each must save back to exactly the
    // clean binary, directly and through XML.
    for (const QByteArray& bytes : {binary, file}) {
        MemTable loaded;
        loaded.loadFromBytes(bytes);
        EXPECT_TRUE(std::isnan(loaded.fieldByName("F").asFloat()));
        EXPECT_EQ(loaded.saveToBytes(MemTable::FileFormat::Binary), binary);
        MemTable viaXml;
        viaXml.loadFromBytes(loaded.saveToBytes(MemTable::FileFormat::Xml));
        EXPECT_EQ(viaXml.saveToBytes(MemTable::FileFormat::Binary), binary);
    }
}
