/*
 * Paints the wizard's pictures in code with QPainter, each at the size requested. The side picture
 * is a vertical gradient with rings, two drums, a gear and two captions, and it covers its whole
 * area itself. The key and folder glyphs start from a transparent pixmap and are drawn on a fixed
 * 32- or 16-unit grid that is scaled to the requested size.
 */
#include "installer/WizardArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QPixmap blank(const QSize& size)
{
    QPixmap p(size);
    p.fill(Qt::transparent);
    return p;
}

// A database drum: an upright cylinder of stacked discs.
void drawDrum(QPainter& g, const QRectF& r, const QColor& body, const QColor& top)
{
    // The caps are 22% of the drum's height; a drum 79.5 px tall gets caps of about 17.5 px. The
    // sides run between the centre lines of the top and bottom caps.
    const qreal capH = r.height() * 0.22;
    QPainterPath side;
    side.moveTo(r.left(), r.top() + capH / 2);
    side.lineTo(r.left(), r.bottom() - capH / 2);
    // QPainterPath::arcTo takes degrees. Starting at 180 and sweeping 180 traces the lower half of
    // the bottom cap from left to right, which the path then joins to the right-hand side.
    side.arcTo(QRectF(r.left(), r.bottom() - capH, r.width(), capH), 180, 180);
    side.lineTo(r.right(), r.top() + capH / 2);
    side.closeSubpath();
    // The horizontal gradient is darker at both edges and lightest just left of centre, which
    // makes the body look round.
    QLinearGradient grad(r.topLeft(), r.topRight());
    grad.setColorAt(0, body.darker(130));
    grad.setColorAt(0.45, body.lighter(125));
    grad.setColorAt(1, body.darker(150));
    g.setPen(QPen(body.darker(180), 1.2));
    g.setBrush(grad);
    g.drawPath(side);
    // Two seam arcs split the body into thirds below the top cap's centre. With a height of 100
    // and a capH of 22, they fall at y = 11 + 89/3 ≈ 40.7 and 11 + 178/3 ≈ 70.3. Unlike arcTo,
    // drawArc takes sixteenths of a degree.
    for (int i = 1; i <= 2; ++i) {
        const qreal y = r.top() + capH / 2 + (r.height() - capH) * i / 3.0;
        g.setBrush(Qt::NoBrush);
        g.drawArc(QRectF(r.left(), y - capH / 2, r.width(), capH), 180 * 16, 180 * 16);
    }
    // The top ellipse is drawn last, so it covers the upper ends of the body's sides.
    g.setBrush(top);
    g.drawEllipse(QRectF(r.left(), r.top(), r.width(), capH));
}

} // namespace

QPixmap WizardArt::sidePicture(const QSize& size)
{
    QPixmap p(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(22, 58, 110));
    sky.setColorAt(1, QColor(68, 132, 196));
    g.fillRect(p.rect(), sky);

    // Soft rings behind the drums.
    g.setPen(QPen(QColor(255, 255, 255, 40), 2));
    // Five rings share one centre at 42% of the height, with diameters from 60 to 196 px in steps
    // of 34.
    for (int i = 0; i < 5; ++i) {
        const qreal d = 60 + i * 34;
        g.drawEllipse(QPointF(size.width() / 2.0, size.height() * 0.42), d / 2, d / 2);
    }

    // Each drum is 42% of the picture wide and 1.1 times that tall; at 172 px wide, that is about
    // 72.2 by 79.5. The drums start at 12% and 46% of the width, so they overlap, and the second
    // one, drawn later, lies in front.
    const qreal w = size.width() * 0.42;
    drawDrum(g, QRectF(size.width() * 0.12, size.height() * 0.34, w, w * 1.1),
             QColor(190, 200, 215), QColor(235, 240, 248));
    drawDrum(g, QRectF(size.width() * 0.46, size.height() * 0.26, w, w * 1.1), QColor(235, 170, 60),
             QColor(255, 222, 150));

    // A gear under the drums: the setup.
    const QPointF c(size.width() / 2.0, size.height() * 0.74);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 255, 255, 210));
    QPainterPath gear;
    const int teeth = 10;
    // There are twenty points, each π/10 apart, alternating between radius 26 (a tooth tip) and
    // radius 20 (a gap). Together they give ten teeth around one full turn.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a = i * 3.14159265358979 / teeth;
        const qreal rad = (i % 2 == 0) ? 26 : 20;
        const QPointF pt(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 8, 8);
    // Subtracting the hole leaves the gear's centre see-through onto the sky.
    g.drawPath(gear.subtracted(hole));

    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(20);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRectF(0, 14, size.width(), 28), Qt::AlignCenter, QStringLiteral("Merkant"));
    f.setBold(false);
    f.setPixelSize(12);
    g.setFont(f);
    g.setPen(QColor(220, 232, 250));
    g.drawText(QRectF(0, 40, size.width(), 18), Qt::AlignCenter, QStringLiteral("MSSQL"));
    return p;
}

QPixmap WizardArt::key(const QSize& size)
{
    QPixmap p = blank(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Drawing happens in a 32-by-32 unit space scaled onto the pixmap, so the key keeps its
    // proportions at any size and stretches if width and height differ.
    g.scale(size.width() / 32.0, size.height() / 32.0);
    const QColor gold(214, 164, 36);
    g.setPen(QPen(gold.darker(160), 1.2));
    g.setBrush(gold);
    QPainterPath bow;
    bow.addEllipse(QPointF(10, 12), 7.5, 7.5);
    QPainterPath eye;
    eye.addEllipse(QPointF(8.5, 10.5), 2.6, 2.6);
    // The eye sits off the bow's centre, up and to the left, before it is cut out.
    g.drawPath(bow.subtracted(eye));
    QPainterPath shank;
    shank.addRect(QRectF(15, 16, 15, 4));
    shank.addRect(QRectF(24, 20, 3, 5));
    shank.addRect(QRectF(19, 20, 3, 4));
    // simplified() merges the shank and its two bits into one outline, so the pen does not draw
    // the seams between the rectangles.
    g.drawPath(shank.simplified());
    return p;
}

QPixmap WizardArt::folder(const QSize& size)
{
    QPixmap p = blank(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // A 16-unit grid. The darker tab is drawn first, and the body then covers its lower part.
    g.scale(size.width() / 16.0, size.height() / 16.0);
    const QColor yellow(240, 196, 70);
    g.setPen(QPen(yellow.darker(170), 0.8));
    g.setBrush(yellow.darker(110));
    g.drawRoundedRect(QRectF(1, 3, 6, 3), 1, 1);
    g.setBrush(yellow);
    g.drawRoundedRect(QRectF(1, 4.5, 14, 9.5), 1.2, 1.2);
    return p;
}
