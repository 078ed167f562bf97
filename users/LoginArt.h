#pragma once

#include <QPixmap>
#include <QSize>

// The login dialog's pictures, drawn by the program itself: the background above the buttons and
// the glyphs of Belépés and Kilépés.
class LoginArt {
public:
    static QPixmap background(const QSize& size);
    static QPixmap enterGlyph(const QSize& size);
    static QPixmap exitGlyph(const QSize& size);
};
