// Conversions of field values between types.
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"

#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each test gets a fresh table with ten fields and one appended row, under a Hungarian default
// locale.
class FieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Setting the locale fixes the decimal comma and the date forms, whatever the machine's
        // locale is.
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        t.addFieldDef("S", FieldType::String, 5);
        t.addFieldDef("I", FieldType::Integer);
        t.addFieldDef("SI", FieldType::SmallInt);
        t.addFieldDef("F", FieldType::Float);
        t.addFieldDef("C", FieldType::Currency);
        t.addFieldDef("B", FieldType::Boolean);
        t.addFieldDef("D", FieldType::Date);
        t.addFieldDef("T", FieldType::Time);
        t.addFieldDef("DT", FieldType::DateTime);
        t.addFieldDef("M", FieldType::Memo);
        t.createDataSet();
        t.append();
    }
    // Restores the system locale so that later tests do not inherit the Hungarian one.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    Field& f(const char* name) { return t.fieldByName(name); }
    MemTable t;
};

TEST_F(FieldTest, TextIsReadInTheLocaleForm)
{
    f("F").setAsFloat(1.5);
    f("B").setAsBoolean(true);
    f("D").setAsDateTime(QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    f("T").setValue(QTime(13, 5, 7));
    // The Hungarian decimal comma: 1.5 shows as "1,5".
    EXPECT_EQ(f("F").asString(), "1,5");
    EXPECT_EQ(f("B").asString(), "True");
    // Built from the locale's short date form rather than a literal, so the check follows that
    // form.
    EXPECT_EQ(f("D").asString(), QLocale().toString(QDate(2024, 1, 31), QLocale::ShortFormat));
    EXPECT_EQ(f("T").asString(), "13:05:07");
    f("B").setAsBoolean(false);
    EXPECT_EQ(f("B").asString(), "False");
}

TEST_F(FieldTest, TextIsParsedForTypedFields)
{
    // Blanks around an integer are accepted.
    f("I").setAsString(" 42 ");
    f("F").setAsString("2,25");
    // Traced: 3.14159 rounds to 3.1416 on the way in.
    f("C").setAsString("3.14159");
    // The Hungarian date form, with its trailing dot, is accepted.
    f("D").setAsString("2024.01.31.");
    f("DT").setAsString("2024-01-31T08:30:00");
    // The single letter "T" is taken as true.
    f("B").setAsString("T");
    EXPECT_EQ(f("I").asInteger(), 42);
    EXPECT_DOUBLE_EQ(f("F").asFloat(), 2.25);
    EXPECT_DOUBLE_EQ(f("C").asFloat(), 3.1416); // currency keeps four decimals
    EXPECT_EQ(f("D").asDateTime().date(), QDate(2024, 1, 31));
    EXPECT_EQ(f("DT").asDateTime(), QDateTime(QDate(2024, 1, 31), QTime(8, 30)));
    EXPECT_TRUE(f("B").asBoolean());
}

TEST_F(FieldTest, BadTextRaisesAndKeepsTheValue)
{
    f("I").setAsInteger(7);
    struct Case {
        const char* field;
        const char* text;
    };
    // Each text is refused with an Error, including non-integers for I, a date with month 13, and
    // 40000, which lies beyond the small-integer range.
    for (const Case& c : {Case{"I", "abc"}, Case{"I", "1.5"}, Case{"F", "x1"}, Case{"B", "maybe"},
                          Case{"D", "2024.13.45."}, Case{"SI", "40000"}}) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        EXPECT_THROW(f(c.field).setAsString(c.text), Error);
    }
    EXPECT_EQ(f("I").asInteger(), 7);
}

TEST_F(FieldTest, EmptyTextMakesTypedFieldsNull)
{
    f("I").setAsInteger(7);
    // Empty text turns the 7 into NULL, which then reads as 0 and as an empty string.
    f("I").setAsString("");
    EXPECT_TRUE(f("I").isNull());
    EXPECT_EQ(f("I").asInteger(), 0);
    EXPECT_EQ(f("I").asString(), "");
}

TEST_F(FieldTest, StringFieldsHoldBooleansAsTF)
{
    // A string field stores booleans as the letters T and F and reads them back as booleans.
    f("S").setAsBoolean(true);
    EXPECT_EQ(f("S").asString(), "T");
    EXPECT_TRUE(f("S").asBoolean());
    f("S").setAsBoolean(false);
    EXPECT_EQ(f("S").asString(), "F");
    EXPECT_FALSE(f("S").asBoolean());
}

TEST_F(FieldTest, StringsAreCutToTheFieldSize)
{
    // S has size 5, so only the first five characters "árvíz" are kept; the count is in
    // characters, even though á and í take two bytes each in UTF-8.
    f("S").setAsString("árvíztűrő");
    f("M").setAsString("árvíztűrő tükörfúrógép\r\nmásodik sor");
    EXPECT_EQ(f("S").asString(), "árvíz");
    // The memo keeps its full text and its CR LF.
    EXPECT_EQ(f("M").asString(), "árvíztűrő tükörfúrógép\r\nmásodik sor");
}

TEST_F(FieldTest, DatesAndNumbersConvertBothWays)
{
    // Day numbers count from 1899-12-30, as the family's date-time values do.
    f("DT").setAsFloat(45322.5);
    // Traced: day 45322 counted from 1899-12-30 is 2024-01-31, and the fraction .5 is noon.
    EXPECT_EQ(f("DT").asDateTime(), QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
    EXPECT_DOUBLE_EQ(f("DT").asFloat(), 45322.5);
    f("F").setAsDateTime(QDateTime(QDate(1899, 12, 31), QTime(6, 0)));
    // Traced the other way: 1899-12-31 is day 1, and 06:00 is a quarter of a day, which gives
    // 1.25.
    EXPECT_DOUBLE_EQ(f("F").asFloat(), 1.25);
}

TEST_F(FieldTest, ReadOnlyFieldRefusesWrites)
{
    f("I").setReadOnly(true);
    EXPECT_THROW(f("I").setAsInteger(1), Error);
    // The refused write leaves the field NULL, as it was after append().
    EXPECT_TRUE(f("I").isNull());
}

TEST_F(FieldTest, PresentationDefaults)
{
    // Display width defaults to the field size 5 and the label to the field name.
    EXPECT_EQ(f("S").displayWidth(), 5);
    EXPECT_EQ(f("S").displayLabel(), "S");
    f("S").setDisplayLabel("Szöveg");
    f("S").setDisplayWidth(30);
    EXPECT_EQ(f("S").displayLabel(), "Szöveg");
    EXPECT_EQ(f("S").displayWidth(), 30);
}

} // namespace

// The typed setters take a shorter way for values their field needs no conversion for; whatever
// the way, every field ends with the value (and type) or the refusal that setValue gives.
TEST(FieldSetters, TypedSettersStoreWhatSetValueStores)
{
    using Setter = std::function<void(Field&)>;
    using Plain = QVariant;
    // Each case pairs a typed setter with the QVariant that setValue is given for the same value.
    const struct {
        const char* what;
        Setter typed;
        Plain plain;
    } cases[] = {
        {"text", [](Field& f) { f.setAsString(QStringLiteral("árvíz tűrő")); },
         Plain(QStringLiteral("árvíz tűrő"))},
        {"empty text", [](Field& f) { f.setAsString(QStringLiteral("")); },
         Plain(QStringLiteral(""))},
        {"null text", [](Field& f) { f.setAsString(QString()); }, Plain(QString())},
        {"number text", [](Field& f) { f.setAsString(QStringLiteral("40000")); },
         Plain(QStringLiteral("40000"))},
        {"integer", [](Field& f) { f.setAsInteger(12345); }, Plain::fromValue<qint64>(12345)},
        {"small integer edge", [](Field& f) { f.setAsInteger(-32768); },
         Plain::fromValue<qint64>(-32768)},
        {"beyond small integer", [](Field& f) { f.setAsInteger(32768); },
         Plain::fromValue<qint64>(32768)},
        {"beyond integer", [](Field& f) { f.setAsInteger(qint64(INT32_MAX) + 1); },
         Plain::fromValue<qint64>(qint64(INT32_MAX) + 1)},
        {"large integer", [](Field& f) { f.setAsInteger(INT64_MIN); },
         Plain::fromValue<qint64>(INT64_MIN)},
        {"float", [](Field& f) { f.setAsFloat(1234.56789); }, Plain(1234.56789)},
        {"float with a currency's rounding", [](Field& f) { f.setAsFloat(0.00005); },
         Plain(0.00005)},
        {"negative zero", [](Field& f) { f.setAsFloat(-0.0); }, Plain(-0.0)},
        {"huge float", [](Field& f) { f.setAsFloat(1e300); }, Plain(1e300)},
        {"true", [](Field& f) { f.setAsBoolean(true); }, Plain(true)},
        {"false", [](Field& f) { f.setAsBoolean(false); }, Plain(false)},
    };
    // Types with and without a size, so both the shorter ways and the converting way are
    // exercised.
    const FieldType types[] = {FieldType::String,  FieldType::WideString, FieldType::Memo,
                               FieldType::Integer, FieldType::SmallInt,   FieldType::LargeInt,
                               FieldType::Float,   FieldType::Currency,   FieldType::Boolean,
                               FieldType::Date,    FieldType::DateTime};
    // What a field holds after a setter: its value and type, or the refusal's text.
    const auto outcome = [](FieldType type, bool readOnly, const std::function<void(Field&)>& set) {
        // Each outcome uses a fresh table, so one run cannot leave a value or state for the next.
        MemTable t;
        // Size 8 is given only to types for which hasSize is true; the others get 0.
        t.addFieldDef("X", type, hasSize(type) ? 8 : 0);
        t.createDataSet();
        t.append();
        Field& f = t.fieldByName("X");
        f.setReadOnly(readOnly);
        try {
            set(f);
        } catch (const Error& e) {
            // A refusal becomes its message text, so both ways must refuse with the same words.
            return "refused: " + e.message().toStdString();
        }
        const QVariant v = f.value();
        // The outcome is the type name (or "null"), then the value, with doubles printed to 17
        // significant digits so that any difference in the stored double shows; a NULL flag is
        // appended at the end.
        return std::string(v.typeName() ? v.typeName() : "null") + ' ' +
               (v.metaType().id() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                       : v.toString())
                   .toStdString() +
               (v.isNull() ? " (null)" : "");
    };
    // 15 cases times 11 types times read-only off and on gives 330 comparisons.
    for (const auto& c : cases)
        for (const FieldType type : types)
            for (const bool readOnly : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", type " + fieldTypeName(type).toStdString() +
                             (readOnly ? ", read-only" : ""));
                // The typed setter and setValue each run on their own fresh field, and their
                // outcomes must be identical.
                EXPECT_EQ(outcome(type, readOnly, c.typed),
                          outcome(type, readOnly, [&](Field& f) { f.setValue(c.plain); }));
            }
}
