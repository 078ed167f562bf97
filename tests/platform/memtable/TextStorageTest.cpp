// Texts kept in a column's one block of units: edits in place and at the end, rows inserted and
// removed, the block compacted, and files and searches over rows edited after a load.
#include "platform/Error.h"
#include "platform/memtable/BinaryTableFormat.h"
#include "platform/memtable/MemTable.h"
#include "platform/memtable/TableData.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

using namespace platform;

namespace {

using Format = MemTable::FileFormat;

// Texts of the kinds a column meets: empty, ASCII, accented, surrogate pairs, a long one.
QString sampleText(quint32 n)
{
    switch (n % 6) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("K%1").arg(n);
    case 2:
        return QStringLiteral("Árvíztűrő %1 tükörfúrógép").arg(n);
    case 3:
        return QStringLiteral("\U0001F600 %1 \U00010348").arg(n); // pairs of surrogates
    case 4:
        return QString(5000 + static_cast<int>(n % 97), QChar(u'a' + n % 26));
    default:
        return QStringLiteral("x");
    }
}

void expectSame(const TextColumn& column, const std::vector<QString>& model, const char* step)
{
    SCOPED_TRACE(step);
    ASSERT_EQ(column.rows(), model.size());
    qsizetype units = 0;
    for (size_t r = 0; r < model.size(); ++r) {
        ASSERT_EQ(column.view(r), QStringView(model[r])) << "row " << r;
        ASSERT_EQ(column.string(r), model[r]) << "row " << r;
        // The first four units of each row, kept for searches from the first one on.
        ASSERT_TRUE(column.equals(r, model[r], Qt::CaseSensitive)) << "row " << r;
        if (!model[r].isEmpty()) {
            QString other = model[r];
            other[0] = QChar(other[0].unicode() ^ 1);
            ASSERT_FALSE(column.equals(r, other, Qt::CaseSensitive)) << "row " << r;
        }
        units += model[r].size();
    }
    EXPECT_EQ(column.usedUnits(), units);
}

TEST(TextColumn, EditsInsertsAndRemovalsKeepEveryOtherRowsText)
{
    // Each step changes the column and a list of QStrings the same way; a generator of numbers
    // picks rows and texts, so that texts grow, shrink, move and the block is compacted often.
    TextColumn column;
    std::vector<QString> model;
    quint32 x = 12345;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"append",
         [&] {
             const QString s = sampleText(next());
             column.append(s);
             model.push_back(s);
         }},
        {"set a longer or shorter text",
         [&] {
             const size_t r = next() % model.size();
             const QString s = sampleText(next());
             column.set(r, s);
             model[r] = s;
         }},
        {"set a row's own text, cut",
         [&] {
             const size_t r = next() % model.size();
             column.set(r, column.view(r).mid(model[r].size() / 2));
             model[r] = model[r].mid(model[r].size() / 2);
         }},
        {"set another row's text",
         [&] {
             const size_t r = next() % model.size(), from = next() % model.size();
             column.set(r, column.view(from));
             model[r] = model[from];
         }},
        {"append a row's text",
         [&] {
             const size_t from = next() % model.size();
             column.append(column.view(from));
             model.push_back(model[from]);
         }},
        {"insert an empty row",
         [&] {
             const size_t at = next() % (model.size() + 1);
             column.insertEmpty(at);
             model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), QString());
         }},
        {"erase a row",
         [&] {
             const size_t at = next() % model.size();
             column.erase(at);
             model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
         }},
    };
    for (int i = 0; i < 40; ++i)
        steps[0].run();
    for (int i = 0; i < 3000; ++i) {
        const Step& s = steps[model.empty() ? 0 : next() % std::size(steps)];
        s.run();
        if (i % 100 == 0)
            expectSame(column, model, s.name);
    }
    expectSame(column, model, "all steps");
    column.resize(model.size() / 2);
    model.resize(model.size() / 2);
    expectSame(column, model, "resized down");
    column.resize(model.size() + 3);
    model.resize(model.size() + 3);
    expectSame(column, model, "resized up");
}

TEST(TextColumn, FindsTheFirstEqualTextWithAndWithoutCase)
{
    TextColumn column;
    const QStringList texts = {
        "Név 1 Kovács",  "Név 150 Kovács", "név 150 kovács", "",
        "\U0001F600 ab", "straße",         "STRASSE",        "Név 150 Kovács"};
    for (const QString& s : texts)
        column.append(s);
    struct Case {
        const char* key;
        Qt::CaseSensitivity cs;
        size_t from;
        size_t expected; // texts.size(): none
    };
    const Case cases[] = {
        {"Név 150 Kovács", Qt::CaseSensitive, 0, 1},
        {"NÉV 150 KOVÁCS", Qt::CaseSensitive, 0, 8},
        {"NÉV 150 KOVÁCS", Qt::CaseInsensitive, 0, 1}, // beyond ASCII by the full rule
        {"nÉv 150 kOVÁcs", Qt::CaseInsensitive, 2, 2},
        {"Név 150 Kovács", Qt::CaseSensitive, 2, 7},
        {"", Qt::CaseInsensitive, 0, 3},
        {"\U0001F600 AB", Qt::CaseInsensitive, 0, 4},
        {"\U0001F600 AB", Qt::CaseSensitive, 0, 8},
        {"STRASSE", Qt::CaseInsensitive, 0, 6}, // equal only by length and units
        {"Név 150 Kovácsx", Qt::CaseInsensitive, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.cs == Qt::CaseSensitive ? " with case" : " without"));
        EXPECT_EQ(column.find(c.from, column.rows(), QString::fromUtf8(c.key), c.cs), c.expected);
    }
}

// A table of one text field and one integer field, its rows made from the given texts (a null
// QString: NULL).
void fill(MemTable& t, const QStringList& texts)
{
    t.addFieldDef("NEV", FieldType::String, 0);
    t.addFieldDef("SZAM", FieldType::Integer);
    t.createDataSet();
    int n = 0;
    for (const QString& s : texts) {
        t.append();
        if (!s.isNull())
            t.fieldByName("NEV").setAsString(s);
        t.fieldByName("SZAM").setAsInteger(n++);
        t.post();
    }
}

QStringList names(MemTable& t)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << (t.fieldByName("NEV").isNull() ? QStringLiteral("<NULL>")
                                              : t.fieldByName("NEV").asString());
    return out;
}

const QString kLong = QString(70000, u'ő') + QStringLiteral("vég");

// Edits made to a loaded table, and the texts its rows hold afterwards.
struct Edit {
    const char* name;
    std::function<void(MemTable&)> apply;
    QStringList expected;
};

std::vector<Edit> edits()
{
    const auto editRow = [](int recNo, const QVariant& v) {
        return [recNo, v](MemTable& t) {
            t.setRecNo(recNo);
            t.edit();
            t.fieldByName("NEV").setValue(v);
            t.post();
        };
    };
    return {
        {"a text made longer",
         editRow(2, QStringLiteral("béta béta béta")),
         {"alfa", "béta béta béta", "", "<NULL>", "\U0001F600x", "gamma"}},
        {"a text made shorter",
         editRow(5, QStringLiteral("\U0001F600")),
         {"alfa", "béta", "", "<NULL>", "\U0001F600", "gamma"}},
        {"an empty text made NULL and a NULL made empty",
         [editRow](MemTable& t) {
             editRow(3, QVariant())(t);
             editRow(4, QString(""))(t);
         },
         {"alfa", "béta", "<NULL>", "", "\U0001F600x", "gamma"}},
        {"a very long text",
         editRow(1, kLong),
         {kLong, "béta", "", "<NULL>", "\U0001F600x", "gamma"}},
        {"rows inserted and deleted",
         [](MemTable& t) {
             t.setRecNo(2);
             t.insert();
             t.fieldByName("NEV").setAsString("új");
             t.post();
             t.setRecNo(5);
             t.deleteRecord();
             t.last();
             t.deleteRecord();
         },
         {"alfa", "új", "béta", "", "\U0001F600x"}},
        {"every text replaced many times",
         [](MemTable& t) {
             for (int round = 0; round < 50; ++round) {
                 for (t.first(); !t.eof(); t.next()) {
                     t.edit();
                     t.fieldByName("NEV").setAsString(QString((round % 7 + 1) * 100, u'z') +
                                                      QString::number(t.recNo()));
                     t.post();
                 }
             }
         },
         {QString(100, u'z') + "1", QString(100, u'z') + "2", QString(100, u'z') + "3",
          QString(100, u'z') + "4", QString(100, u'z') + "5", QString(100, u'z') + "6"}},
    };
}

const QStringList kLoaded = {"alfa", "béta", "", QString(), "\U0001F600x", "gamma"};

class EditedAfterLoad : public ::testing::TestWithParam<Format> {};

TEST_P(EditedAfterLoad, RowsReadSaveAndLoadAsIfMadeSo)
{
    for (const Edit& e : edits()) {
        SCOPED_TRACE(e.name);
        MemTable source;
        fill(source, kLoaded);
        MemTable t;
        t.loadFromBytes(source.saveToBytes(GetParam()));
        e.apply(t);
        ASSERT_EQ(names(t), e.expected);

        // The same rows made by appending only give the same file.
        MemTable made;
        made.addFieldDef("NEV", FieldType::String, 0);
        made.addFieldDef("SZAM", FieldType::Integer);
        made.createDataSet();
        for (t.first(); !t.eof(); t.next()) {
            made.append();
            made.fieldByName("NEV").setValue(t.fieldByName("NEV").value());
            made.fieldByName("SZAM").setValue(t.fieldByName("SZAM").value());
            made.post();
        }
        const QByteArray saved = t.saveToBytes(GetParam());
        EXPECT_EQ(saved, made.saveToBytes(GetParam()));

        // Saved, loaded and saved again: the same bytes and the same rows.
        MemTable again;
        again.loadFromBytes(saved);
        EXPECT_EQ(names(again), e.expected);
        EXPECT_EQ(again.saveToBytes(GetParam()), saved);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditedAfterLoad, ::testing::Values(Format::Xml, Format::Binary),
                         [](const auto& info) {
                             return info.param == Format::Xml ? std::string("Xml")
                                                              : std::string("Binary");
                         });

TEST(TextStorage, EmptyAndNullTextsStayApartThroughEditsAndFiles)
{
    MemTable t;
    fill(t, {"a", "", QString(), "b"});
    const auto check = [](MemTable& m, const char* when) {
        SCOPED_TRACE(when);
        const bool nulls[] = {false, false, true, false};
        const char* texts[] = {"a", "", "", "b"};
        int r = 0;
        for (m.first(); !m.eof(); m.next(), ++r) {
            EXPECT_EQ(m.fieldByName("NEV").isNull(), nulls[r]) << "row " << r;
            EXPECT_EQ(m.fieldByName("NEV").asString(), QString::fromUtf8(texts[r]));
            EXPECT_EQ(m.fieldByName("NEV").value().isValid(), !nulls[r]);
        }
    };
    check(t, "made");
    for (Format f : {Format::Binary, Format::Xml}) {
        MemTable loaded;
        loaded.loadFromBytes(t.saveToBytes(f));
        check(loaded, f == Format::Binary ? "binary" : "XML");
    }
}

// Sorting, filtering and locating see the texts rows hold after edits, not the ones they held.
TEST(TextStorage, SortFilterAndLocateSeeEditedTexts)
{
    MemTable source;
    // Plain lower-case names, which every locale's collation orders alike.
    fill(source, {"cecil", "anna", "bela", "david", "emese"});
    MemTable t;
    t.loadFromBytes(source.saveToBytes(Format::Binary));
    const auto rename = [&t](const char* from, const QString& to) {
        ASSERT_TRUE(t.locate({"NEV"}, {QString::fromUtf8(from)}));
        t.edit();
        t.fieldByName("NEV").setAsString(to);
        t.post();
    };
    rename("anna", QStringLiteral("zoltan zoltan"));
    rename("cecil", QStringLiteral("adam"));
    rename("emese", QStringLiteral("e"));

    struct Case {
        const char* key;
        bool caseInsensitive;
        bool partial;
        int szam; // -1: not found
    };
    const Case cases[] = {
        {"ZOLTAN zoltan", true, false, 1}, {"ZOLTAN zoltan", false, false, -1},
        {"anna", true, false, -1},         {"cecil", false, false, -1},
        {"ADAM", true, false, 0},          {"e", false, false, 4},
        {"zolt", false, true, 1},          {"emese", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        LocateOptions o;
        o.caseInsensitive = c.caseInsensitive;
        o.partialKey = c.partial;
        const bool found = t.locate({"NEV"}, {QString::fromUtf8(c.key)}, o);
        EXPECT_EQ(found, c.szam >= 0);
        if (found) {
            EXPECT_EQ(t.fieldByName("SZAM").asInteger(), c.szam);
        }
    }
    // Two fields: the text picks candidates, the number settles them.
    EXPECT_FALSE(t.locate({"NEV;SZAM"}, {QStringLiteral("e"), 3}));
    EXPECT_TRUE(t.locate({"NEV;SZAM"}, {QStringLiteral("e"), 4}));

    t.setIndexFieldNames("NEV");
    EXPECT_EQ(names(t), QStringList({"adam", "bela", "david", "e", "zoltan zoltan"}));
    // With an order the rows are searched in it.
    ASSERT_TRUE(t.locate({"NEV"}, {QStringLiteral("E")}, {true, false}));
    EXPECT_EQ(t.recNo(), 4);

    t.setFilter("NEV = 'e' or NEV = 'zoltan zoltan'");
    t.setFiltered(true);
    EXPECT_EQ(names(t), QStringList({"e", "zoltan zoltan"}));
    t.setFilter("NEV = 'emese' or NEV = 'anna'");
    EXPECT_EQ(t.recordCount(), 0);
}

TEST(TextStorage, BinaryFileHoldsEachColumnsTextsInRowOrder)
{
    // Rows edited out of their stored order are still written one after another, as lengths
    // and then the units.
    TableData d;
    d.reset({{"S", FieldType::String, 0, false}});
    for (int r = 0; r < 3; ++r)
        d.insertRow(r);
    d.setValue(0, 0, QStringLiteral("ab"));
    d.setValue(0, 1, QStringLiteral("c"));
    d.setValue(0, 2, QStringLiteral("de"));
    d.setValue(0, 0, QStringLiteral("XYZ")); // moves behind "de"
    d.setValue(0, 2, QStringLiteral("e"));   // in place, a unit left over
    const QByteArray file = BinaryTableFormat::write(d);
    const QByteArray tail("\x03\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00"
                          "X\0Y\0Z\0c\0e\0",
                          22);
    EXPECT_EQ(file.mid(file.size() - 8 - tail.size(), tail.size()), tail);
    EXPECT_EQ(BinaryTableFormat::read(file).value(0, 0), QVariant(QStringLiteral("XYZ")));
}

// The checksum of a file's body by the format description's rule.
quint64 describedChecksum(const QByteArray& body)
{
    // Words of 8 bytes as little-endian numbers, then the last bytes one by one.
    quint64 h = 0xCBF29CE484222325ULL ^ static_cast<quint64>(body.size());
    qsizetype i = 0;
    for (; i + 8 <= body.size(); i += 8) {
        quint64 w = 0;
        for (int k = 7; k >= 0; --k)
            w = w << 8 | static_cast<quint8>(body[i + k]);
        h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    for (; i < body.size(); ++i)
        h = (h ^ static_cast<quint8>(body[i])) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 32);
}

// The file spelled out byte by byte from the format's description, its checksum taken by the
// description's rule here: a change to the layout or to the checksum fails it.
TEST(TextStorage, BinaryFileIsTheDescribedLayout)
{
    MemTable t;
    t.addFieldDef("NEV", FieldType::String, 4, true);
    t.addFieldDef("N", FieldType::Integer);
    t.createDataSet();
    const std::pair<QString, QVariant> rows[] = {
        {QStringLiteral("ab"), 7}, {QStringLiteral("\U0001F600é"), QVariant()}, {"", -1}};
    for (const auto& [text, number] : rows) {
        t.append();
        t.fieldByName("NEV").setAsString(text);
        t.fieldByName("N").setValue(number);
        t.post();
    }
    // The first text edited to a longer one and back, so that it no longer lies first.
    t.first();
    t.edit();
    t.fieldByName("NEV").setAsString("wxyz");
    t.post();
    t.edit();
    t.fieldByName("NEV").setAsString("ab");
    t.post();

    QByteArray e;
    const auto u8 = [&e](quint8 v) { e.append(static_cast<char>(v)); };
    const auto u32 = [&e](quint32 v) {
        for (int i = 0; i < 4; ++i)
            e.append(static_cast<char>(v >> (8 * i)));
    };
    const auto u64 = [&e](quint64 v) {
        for (int i = 0; i < 8; ++i)
            e.append(static_cast<char>(v >> (8 * i)));
    };
    e.append("MKMEMTB\x1A", 8);
    u32(1);          // version
    u32(2);          // fields
    u32(3);          // name length
    e.append("NEV"); //
    u8(1);           // String
    u32(4);          // size
    u8(1);           // required
    u32(1);          // name length
    e.append("N");   //
    u8(4);           // Integer
    u32(0);          // size
    u8(0);           // not required
    u64(3);          // rows
    u8(0);           // NEV: no NULLs
    u8(0);           //
    u8(0);           //
    u32(2);          // lengths in UTF-16 units
    u32(3);          //
    u32(0);          //
    for (char16_t c : std::u16string_view(u"ab\U0001F600é")) {
        u8(c & 0xFF);
        u8(c >> 8);
    }
    u8(0); // N: the second row NULL, its value 0
    u8(1);
    u8(0);
    u64(7);
    u64(0);
    u64(static_cast<quint64>(-1));
    u64(describedChecksum(e));

    EXPECT_EQ(t.saveToBytes(Format::Binary).toHex(), e.toHex());
    MemTable loaded;
    loaded.loadFromBytes(e);
    EXPECT_EQ(names(loaded), QStringList({"ab", "\U0001F600é", ""}));
    EXPECT_EQ(loaded.saveToBytes(Format::Binary).toHex(), e.toHex());
}

// Long columns are copied and summed word by word; where a column begins within a word depends on
// the lengths of the names before it. At every such place the saved checksum is the described
// one, and a single changed byte anywhere in the columns is refused as a wrong checksum.
TEST(TextStorage, LongFilesAtEveryWordOffsetCarryTheDescribedChecksum)
{
    for (int nameLength = 1; nameLength <= 8; ++nameLength) {
        SCOPED_TRACE(nameLength);
        MemTable t;
        t.addFieldDef(QString(nameLength, QChar(u'I')), FieldType::Integer);
        t.addFieldDef("S", FieldType::WideString, 30);
        t.addFieldDef("F", FieldType::Float);
        t.addFieldDef("B", FieldType::Bytes);
        t.createDataSet();
        for (int r = 0; r < 700; ++r) {
            t.append();
            t.fieldByName(QString(nameLength, QChar(u'I'))).setValue(r * 7919 - 3000);
            if (r % 5)
                t.fieldByName("S").setAsString(QString(r % 29, QChar(u'a' + r % 26)));
            t.fieldByName("F").setAsFloat(r / 7.0);
            t.fieldByName("B").setValue(QByteArray(r % 11, static_cast<char>(r)));
            t.post();
        }
        const QByteArray file = t.saveToBytes(Format::Binary);
        const QByteArray body = file.left(file.size() - 8);
        quint64 stored = 0;
        for (int k = 7; k >= 0; --k)
            stored = stored << 8 | static_cast<quint8>(file[body.size() + k]);
        EXPECT_EQ(stored, describedChecksum(body));
        EXPECT_EQ(BinaryTableFormat::checksum(body.constData(), body.size()), stored);

        MemTable loaded;
        loaded.loadFromBytes(file);
        EXPECT_EQ(loaded.saveToBytes(Format::Binary), file);
        for (const qsizetype at :
             {qsizetype{100}, body.size() / 3, body.size() / 2, body.size() - 1}) {
            SCOPED_TRACE(at);
            QByteArray damaged = file;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
            try {
                loaded.loadFromBytes(damaged);
                ADD_FAILURE() << "loaded";
            } catch (const Error& e) {
                EXPECT_EQ(
                    e.message(),
                    QStringLiteral("A fájl csonka vagy sérült (az ellenőrzőösszeg nem egyezik)."));
            }
        }
    }
}

} // namespace
