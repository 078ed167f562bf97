/*
 * Draws the transfer window's pictures with QPainter at run time: the header's globe with an
 * arrow, the status marks, the update-mode icons and the font-button signs. Each shape is scaled
 * from the size it is given. writeStatusImages saves the three status marks as JPEG files into a
 * folder, leaving files that already exist untouched.
 */
#include "transfer/TransferArt.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// status starts from white rather than the transparent default, so the corners stay white in the
// JPEG files, which hold no transparency.
QPixmap blank(const QSize& size, const QColor& fill = Qt::transparent)
{
    QPixmap p(size);
    p.fill(fill);
    return p;
}

} // namespace

QPixmap TransferArt::header(const QSize& size)
{
    // Not filled, because the gradient below covers the whole rectangle.
    QPixmap p(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(18, 52, 104));
    sky.setColorAt(1, QColor(64, 128, 192));
    g.fillRect(p.rect(), sky);
    // The globe.
    const qreal r = size.height() * 0.36;
    const QPointF c(size.width() * 0.22, size.height() * 0.52);
    // The light spot is shifted up and left by a third of the radius, and the gradient reaches 1.4
    // radii so the edge stays blue rather than dark.
    QRadialGradient globe(c - QPointF(r / 3, r / 3), r * 1.4);
    globe.setColorAt(0, QColor(140, 200, 255));
    globe.setColorAt(1, QColor(20, 80, 150));
    g.setPen(QPen(QColor(210, 235, 255), 1.5));
    g.setBrush(globe);
    g.drawEllipse(c, r, r);
    g.setBrush(Qt::NoBrush);
    // The meridians are ellipses as tall as the globe and 0.35 and 0.7 radii wide.
    for (qreal k : {0.35, 0.7})
        g.drawEllipse(c, r * k, r);
    // The parallels lie at -0.5, 0 and 0.5 radii from the centre, and their half-length
    // r·sqrt(1−k²) puts both ends on the circle; for k = 0.5 that is about 0.87 r.
    for (qreal k : {-0.5, 0.0, 0.5})
        g.drawLine(QPointF(c.x() - r * std::sqrt(1 - k * k), c.y() + r * k),
                   QPointF(c.x() + r * std::sqrt(1 - k * k), c.y() + r * k));
    // The arrow coming down to the workstation.
    QPainterPath arrow;
    // The shaft, 0.28 r wide, stands 1.25 r right of the centre and starts 0.9 r above it. The
    // head widens to 1.2 shaft widths at 0.2 r below the centre and ends in a tip 0.95 r below it.
    const qreal ax = c.x() + r * 1.25, top = c.y() - r * 0.9, w = r * 0.28;
    arrow.moveTo(ax - w / 2, top);
    arrow.lineTo(ax + w / 2, top);
    arrow.lineTo(ax + w / 2, c.y() + r * 0.2);
    arrow.lineTo(ax + w * 1.2, c.y() + r * 0.2);
    arrow.lineTo(ax, c.y() + r * 0.95);
    arrow.lineTo(ax - w * 1.2, c.y() + r * 0.2);
    arrow.lineTo(ax - w / 2, c.y() + r * 0.2);
    arrow.closeSubpath();
    g.setPen(QPen(QColor(20, 90, 20), 1));
    g.setBrush(QColor(90, 210, 90));
    g.drawPath(arrow);
    return p;
}

QPixmap TransferArt::status(const QString& kind, const QSize& size)
{
    QPixmap p = blank(size, Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the antialiased edge of the circle is not clipped.
    const QRectF r = QRectF(p.rect()).adjusted(1, 1, -1, -1);
    if (kind == QLatin1String("OK")) {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(40, 170, 60));
        g.drawEllipse(r);
        // The stroke is a seventh of the width, about 2.3 pixels for the default 16-pixel width.
        g.setPen(QPen(Qt::white, size.width() / 7.0, Qt::SolidLine, Qt::RoundCap));
        g.drawPolyline(
            QPolygonF({QPointF(r.left() + r.width() * 0.25, r.center().y()),
                       QPointF(r.left() + r.width() * 0.45, r.bottom() - r.height() * 0.25),
                       QPointF(r.right() - r.width() * 0.2, r.top() + r.height() * 0.25)}));
    } else if (kind == QLatin1String("NO")) {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(210, 40, 40));
        g.drawEllipse(r);
        g.setPen(QPen(Qt::white, size.width() / 7.0, Qt::SolidLine, Qt::RoundCap));
        // The cross spans the middle 40% of the circle in each direction.
        const QRectF x =
            r.adjusted(r.width() * 0.3, r.height() * 0.3, -r.width() * 0.3, -r.height() * 0.3);
        g.drawLine(x.topLeft(), x.bottomRight());
        g.drawLine(x.topRight(), x.bottomLeft());
    } else {
        // Running: a yellow clock face.
        g.setPen(QPen(QColor(150, 110, 0), 1));
        g.setBrush(QColor(250, 210, 40));
        g.drawEllipse(r);
        g.setPen(QPen(QColor(90, 60, 0), 1.4, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(r.center(), QPointF(r.center().x(), r.top() + r.height() * 0.22));
        g.drawLine(r.center(), QPointF(r.right() - r.width() * 0.25, r.center().y()));
    }
    return p;
}

QPixmap TransferArt::mode(int index, const QSize& size)
{
    QPixmap p = blank(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Inset by two pixels so the pen and round caps stay inside the pixmap.
    const QRectF r = QRectF(p.rect()).adjusted(2, 2, -2, -2);
    // A page of text, with a package box for the full update and a bar across for none.
    g.setPen(QPen(QColor(80, 80, 80), 1));
    g.setBrush(Qt::white);
    // The page takes the left 62% of the width. Its four lines lie 1/5.5 of its height apart,
    // about 5 pixels on the default 28-pixel inner height.
    const QRectF page(r.left(), r.top(), r.width() * 0.62, r.height());
    g.drawRect(page);
    for (int i = 1; i <= 4; ++i)
        g.drawLine(QPointF(page.left() + 3, page.top() + i * page.height() / 5.5),
                   QPointF(page.right() - 3, page.top() + i * page.height() / 5.5));
    // Index 0 adds a box in the lower-right quarter and index 2 adds a red bar from corner to
    // corner; index 1 and any other index show only the page.
    if (index == 0) {
        g.setBrush(QColor(200, 150, 70));
        g.drawRect(QRectF(r.right() - r.width() * 0.5, r.bottom() - r.height() * 0.5,
                          r.width() * 0.5, r.height() * 0.5));
        g.drawLine(QPointF(r.right() - r.width() * 0.25, r.bottom() - r.height() * 0.5),
                   QPointF(r.right() - r.width() * 0.25, r.bottom()));
    } else if (index == 2) {
        g.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(r.bottomLeft(), r.topRight());
    }
    return p;
}

QPixmap TransferArt::sign(bool plus, const QSize& size)
{
    QPixmap p = blank(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(30, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    // An inset of three pixels gives 10-pixel strokes on the default 16-pixel square.
    const QRectF r = QRectF(p.rect()).adjusted(3, 3, -3, -3);
    g.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    if (plus)
        g.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    return p;
}

bool TransferArt::writeStatusImages(const QString& folder)
{
    // When the folder cannot be created, nothing is written and the result is false.
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    const QString kinds[][2] = {{QStringLiteral("NOOK"), QStringLiteral("nook.jpg")},
                                {QStringLiteral("OK"), QStringLiteral("ok.jpg")},
                                {QStringLiteral("NO"), QStringLiteral("no.jpg")}};
    for (const auto& k : kinds) {
        const QString file = QDir(folder).filePath(k[1]);
        // An existing file is kept as it is, whatever its size or look.
        if (!QFileInfo::exists(file))
            ok = status(k[0]).save(file, "JPG", 95) && ok;
    }
    return ok;
}
