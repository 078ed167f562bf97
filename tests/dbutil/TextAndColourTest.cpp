/*
 * Tests the text-replacement rules and the colour picker. ReplaceByRules applies the rows of a
 * hogy/mit/mire table to a text in order, ColorPickerItemPaint turns a combo item's text and index
 * into font and brush colours, and TfMerkantRutins paints its hidden colour picker items with
 * them. fillRules rebuilds one memory table for each case, so cases share a table without sharing
 * rules.
 */
#include "dbutil/SharedColors.h"
#include "dbutil/TextRules.h"
#include "dbutil/uMerkantRutins.h"
#include "platform/memtable/MemTable.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct Rule {
    int hogy;
    const char* mit;
    const char* mire;
};

void fillRules(platform::MemTable& t, std::initializer_list<Rule> rules)
{
    // An open table is emptied and closed before its fields are redefined.
    if (t.active()) {
        t.emptyDataSet();
        t.close();
    }
    t.clearFields();
    t.clearFieldDefs();
    t.addFieldDef("hogy", platform::FieldType::Integer);
    t.addFieldDef("mit", platform::FieldType::String, 50);
    t.addFieldDef("mire", platform::FieldType::String, 50);
    t.createDataSet();
    for (const Rule& r : rules) {
        t.append();
        t.fieldByName("hogy").setAsInteger(r.hogy);
        t.fieldByName("mit").setAsString(r.mit);
        t.fieldByName("mire").setAsString(r.mire);
        t.post();
    }
}

TEST(ReplaceByRules, RulesApplyInOrderWithTheirFlags)
{
    struct Case {
        std::initializer_list<Rule> rules;
        const char* text;
        const char* expected;
    };
    // Rules apply in row order, each to the previous result: in "aab", a to b everywhere gives
    // "bbb", then b to c once gives "cbb". From the cases, hogy 0 replaces the first exact match,
    // 1 every match, 2 the first match ignoring case, 3 every match ignoring case; an empty mit
    // stands for a space, and 7 removes one "ab" of "abab".
    const Case cases[] = {
        {{{1, "a", "b"}, {0, "b", "c"}}, "aab", "cbb"},
        {{{1, "", "_"}}, "a b c", "a_b_c"},
        {{{0, "", "_"}}, "a b c", "a_b c"},
        {{{2, "AB", "x"}}, "ab Ab", "x Ab"},
        {{{3, "AB", "x"}}, "ab Ab", "x x"},
        {{{0, "AB", "x"}}, "ab AB AB", "ab x AB"},
        {{{1, "AB", "x"}}, "ab AB AB", "ab x x"},
        {{{7, "ab", ""}}, "abab", "ab"},
        {{{1, "Ft", "HUF"}, {3, "huf", "EUR"}}, "10 Ft", "10 EUR"},
        {{}, "változatlan", "változatlan"},
    };
    platform::MemTable t;
    for (const Case& c : cases) {
        fillRules(t, c.rules);
        EXPECT_EQ(ReplaceByRules(QString::fromUtf8(c.text), &t), QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(ReplaceByRules, AClosedOrMissingTableLeavesTheTextUnchanged)
{
    platform::MemTable t;
    fillRules(t, {{1, "a", "b"}});
    t.close();
    EXPECT_EQ(ReplaceByRules("aaa", &t), "aaa");
    EXPECT_EQ(ReplaceByRules("aaa", nullptr), "aaa");

    TfMerkantRutins rutins;
    // The object's own rule table, cdsMyStrRep, starts closed, so nothing is replaced until it is
    // filled.
    EXPECT_EQ(rutins.ReplaceByRules("aaa"), "aaa"); // its rule table starts closed
    fillRules(*rutins.cdsMyStrRep, {{1, "a", "b"}});
    EXPECT_EQ(rutins.ReplaceByRules("aaa"), "bbb");
}

TEST(ColourPicker, ItemColours)
{
    struct Case {
        const char* text;
        int index;
        bool ok;
        unsigned int font, brush;
    };
    // Text that begins with "$00" is trimmed and read as a colour, painted with a black font; with
    // a leading space it does not begin so and is a plain item. A plain item's colours follow its
    // index, not its text: 0 and 4 give 0x0000FF on 0xFF0000, 1 and 3 black on 0x00FF00. Hex that
    // cannot be read returns false.
    const Case cases[] = {
        {"$00FF0000", 3, true, 0x000000, 0xFF0000},  // blue
        {" $00A4A4FF", 0, true, 0x0000FF, 0xFF0000}, // not beginning with "$00": a plain item
        {"$0000FF00 ", 2, true, 0x000000, 0x00FF00}, // trimmed before it is read
        {"$00GG0000", 1, false, 0, 0},               // no colour
        {"A", 1, true, 0x000000, 0x00FF00},          // black on lime
        {"1", 0, true, 0x0000FF, 0xFF0000},          // red on blue
        {"B", 3, true, 0x000000, 0x00FF00},
        {"5", 4, true, 0x0000FF, 0xFF0000},
    };
    for (const Case& c : cases) {
        ColorItemPaint paint;
        ASSERT_EQ(ColorPickerItemPaint(c.text, c.index, paint), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(paint.font, c.font) << c.text;
        EXPECT_EQ(paint.brush, c.brush) << c.text;
    }
}

// Paints one item into an image and returns the image.
QImage paintItem(TfMerkantRutins& rutins, const QString& text, int index)
{
    // Placeholder items fill the slots before index, so the tested text sits at that index when it
    // is drawn.
    QComboBox* combo = rutins.cmbMyColorPicker;
    combo->clear();
    for (int i = 0; i < index; ++i)
        combo->addItem(QString::number(i));
    combo->addItem(text);
    QImage image(80, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    rutins.cmbMyColorPickerDrawItem(combo, index, QRect(0, 0, 80, 20), &p);
    p.end();
    return image;
}

bool hasColour(const QImage& image, const QColor& colour)
{
    // The whole image is searched because where the glyphs land depends on the font.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST(ColourPicker, ItemsArePaintedOnTheirBackground)
{
    TfMerkantRutins rutins;
    struct Case {
        const char* text;
        int index;
        QColor background, pen;
    };
    const Case cases[] = {
        {"$00FF0000", 0, QColor(0, 0, 255), QColor(0, 0, 0)},
        {"A", 1, QColor(0, 255, 0), QColor(0, 0, 0)},
        {"1", 0, QColor(0, 0, 255), QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        const QImage image = paintItem(rutins, c.text, c.index);
        EXPECT_EQ(image.pixelColor(1, 1), c.background) << c.text; // text cell background
        EXPECT_TRUE(hasColour(image, c.pen)) << c.text;            // the text itself
    }
    // An item that names no colour is not painted; a negative index paints nothing.
    EXPECT_FALSE(hasColour(paintItem(rutins, "$00XYZ", 0), QColor(0, 0, 255)));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // A negative index must leave the white image untouched.
    rutins.cmbMyColorPickerDrawItem(rutins.cmbMyColorPicker, -1, image.rect(), &p);
    p.end();
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
}

TEST(ColourPicker, DesignTimeItemsAndHiddenList)
{
    TfMerkantRutins rutins;
    QStringList items;
    for (int i = 0; i < rutins.cmbMyColorPicker->count(); ++i)
        items << rutins.cmbMyColorPicker->itemText(i);
    // The picker holds these six items as soon as it is constructed, and it starts hidden.
    EXPECT_EQ(items, QStringList({"1", "A", "3", "B", "5", "C"}));
    EXPECT_TRUE(rutins.cmbMyColorPicker->isHidden());
    EXPECT_EQ(SharedColor6, 0x0094FF28u); // set by the object's creation
}

} // namespace
