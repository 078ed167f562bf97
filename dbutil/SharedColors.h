#pragma once

#include <QColor>
#include <QString>

// The database utility object's six highlight colours, in the platform's 0x00BBGGRR form; set
// when the object is created.
extern unsigned int SharedColor1, SharedColor2, SharedColor3, SharedColor4, SharedColor5,
    SharedColor6;

// Sets the six colours to their values.
void SetSharedColors();

// A colour in the 0x00BBGGRR form as a QColor.
QColor ColorFromBgr(unsigned int bgr);

// Colours of one item of the colour choice list: items beginning with "$00" are painted in black
// on that colour; other items in black on lime (odd index) or red on blue (even index).
struct ColorItemPaint {
    QColor font;
    QColor brush;
};
// false when the item text names no valid colour (painting is then skipped).
bool ColorPickerItemPaint(const QString& itemText, int index, ColorItemPaint& paint);
