#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The transfer window's pictures, drawn by the program itself.
class TransferArt {
public:
    // The picture of the top panel: a globe with an arrow coming down.
    static QPixmap header(const QSize& size);
    // Status row pictures by kind: "NOOK" running, "OK" done, "NO" failed.
    static QPixmap status(const QString& kind, const QSize& size = QSize(16, 17));
    // The pictures of the three update modes (0 full, 1 change information only, 2 none).
    static QPixmap mode(int index, const QSize& size = QSize(32, 32));
    // Plus and minus glyphs of the font buttons.
    static QPixmap sign(bool plus, const QSize& size = QSize(16, 16));
    // Writes the three status pictures as "nook.jpg", "ok.jpg" and "no.jpg" into folder when
    // they are missing there. Returns false when one could not be written.
    static bool writeStatusImages(const QString& folder);
};
