/*
 * Holds six shared colour values, which stay zero until SetSharedColors assigns them. It also
 * decides the colours for each item of the colour choice list. ColorPickerItemPaint reads an
 * item's text and index and writes its font and brush into the caller's ColorItemPaint.
 */
#include "dbutil/SharedColors.h"

unsigned int SharedColor1 = 0, SharedColor2 = 0, SharedColor3 = 0, SharedColor4 = 0,
             SharedColor5 = 0, SharedColor6 = 0;

void SetSharedColors()
{
    SharedColor1 = 10790143; // 0x00A4A4FF
    SharedColor2 = 16777173; // 0x00FFFFD5
    SharedColor3 = 11206655; // 0x00AAFFFF
    SharedColor4 = 11195903; // 0x00AAD5FF
    SharedColor5 = 13041606; // 0x00C6FFC6
    SharedColor6 = 9764648;  // 0x0094FF28
}

bool ColorPickerItemPaint(const QString& itemText, int index, ColorItemPaint& paint)
{
    constexpr unsigned int black = 0x00000000, lime = 0x0000FF00, red = 0x000000FF,
                           blue = 0x00FF0000;
    // The "$00" prefix is checked on the untrimmed text, and the digits are then taken from the
    // trimmed text. For example, "$0000FF00" parses its eight digits as 0x0000FF00.
    if (itemText.startsWith(QStringLiteral("$00"))) {
        // "$" and up to eight hexadecimal digits, as the platform reads a colour number.
        const QString digits = itemText.trimmed().mid(1);
        bool ok = false;
        const unsigned int value = digits.toUInt(&ok, 16);
        // When it returns false, paint is left as the caller passed it.
        if (!ok || digits.isEmpty() || digits.size() > 8 || digits.startsWith('+') ||
            digits.startsWith('-'))
            return false;
        paint.font = black;
        paint.brush = value;
        return true;
    }
    if (index % 2 == 1) {
        paint.font = black;
        paint.brush = lime;
    } else {
        paint.font = red;
        paint.brush = blue;
    }
    return true;
}
