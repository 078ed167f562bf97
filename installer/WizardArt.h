#pragma once

#include <QPixmap>
#include <QSize>

// The wizard's pictures, drawn by the program itself: the left-hand picture, the key and the
// folder glyph of the browse buttons.
class WizardArt {
public:
    static QPixmap sidePicture(const QSize& size);
    static QPixmap key(const QSize& size);
    static QPixmap folder(const QSize& size);
};
