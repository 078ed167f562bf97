#include "users/LoginArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A padlock in a 32 x 32 box.
void drawPadlock(QPainter& g, const QColor& metal)
{
    g.setPen(QPen(metal.darker(170), 3.2, Qt::SolidLine, Qt::RoundCap));
    g.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(9, 15);
    shackle.lineTo(9, 10);
    shackle.arcTo(QRectF(9, 3, 14, 14), 180, -180);
    shackle.lineTo(23, 15);
    g.drawPath(shackle);
    QLinearGradient body(0, 14, 0, 30);
    body.setColorAt(0, metal.lighter(130));
    body.setColorAt(1, metal.darker(125));
    g.setPen(QPen(metal.darker(180), 1));
    g.setBrush(body);
    g.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
    g.setPen(Qt::NoPen);
    g.setBrush(metal.darker(220));
    g.drawEllipse(QPointF(16, 20.5), 2.4, 2.4);
    g.drawRect(QRectF(15.2, 21, 1.6, 5));
}

// A door frame in a 16 x 16 box.
void drawDoor(QPainter& g)
{
    g.setPen(QPen(QColor(110, 80, 50), 1));
    g.setBrush(QColor(196, 150, 98));
    g.drawRect(QRectF(2.5, 1.5, 7, 13));
    g.setBrush(QColor(120, 84, 46));
    g.drawEllipse(QPointF(8, 8.5), 0.8, 0.8);
}

// An arrow pointing out of the door, or, mirrored, into it.
void drawArrow(QPainter& g, const QColor& colour, bool inward)
{
    const QPolygonF outward(
        {{6, 7}, {11, 7}, {11, 4.5}, {15.5, 8.5}, {11, 12.5}, {11, 10}, {6, 10}});
    g.save();
    if (inward) {
        g.translate(21, 0);
        g.scale(-1, 1);
    }
    g.setPen(QPen(colour.darker(160), 0.8));
    g.setBrush(colour);
    g.drawPolygon(outward);
    g.restore();
}

// A door with an arrow going in or coming out.
QPixmap doorGlyph(const QSize& size, const QColor& arrow, bool inward)
{
    QPixmap p(size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.scale(size.width() / 16.0, size.height() / 16.0);
    drawDoor(g);
    drawArrow(g, arrow, inward);
    return p;
}

} // namespace

QPixmap LoginArt::background(const QSize& size)
{
    QPixmap p(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(232, 240, 250));
    sky.setColorAt(1, QColor(192, 212, 236));
    g.fillRect(p.rect(), sky);

    // Soft arcs in the lower right corner.
    g.setPen(QPen(QColor(255, 255, 255, 120), 2));
    for (int i = 0; i < 4; ++i) {
        const qreal r = 60 + i * 26;
        g.drawEllipse(QPointF(size.width(), size.height()), r, r);
    }
    // An accent stripe along the left edge and a padlock in the lower left corner.
    g.fillRect(QRectF(0, 0, 5, size.height()), QColor(40, 86, 150));
    g.save();
    g.translate(14, size.height() - 34);
    drawPadlock(g, QColor(214, 164, 36));
    g.restore();
    return p;
}

QPixmap LoginArt::enterGlyph(const QSize& size)
{
    return doorGlyph(size, QColor(60, 170, 70), true);
}

QPixmap LoginArt::exitGlyph(const QSize& size)
{
    return doorGlyph(size, QColor(210, 60, 50), false);
}
