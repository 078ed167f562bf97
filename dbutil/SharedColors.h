#pragma once

#include <QString>

// The database utility object's six highlight colours, in the platform's 0x00BBGGRR form; set
// when the object is created.
extern unsigned int SharedColor1, SharedColor2, SharedColor3, SharedColor4, SharedColor5,
    SharedColor6;

// Sets the six colours to their values.
void SetSharedColors();

// Colours (0x00BBGGRR) of one item of the colour choice list: an item beginning with "$00" is
// painted in black on the colour it names; other items in black on lime (odd index) or red on
// blue (even index).
struct ColorItemPaint {
    unsigned int font = 0;
    unsigned int brush = 0;
};
// false when the item names no valid colour (its text is then not painted).
bool ColorPickerItemPaint(const QString& itemText, int index, ColorItemPaint& paint);
