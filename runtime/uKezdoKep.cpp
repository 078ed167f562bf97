/*
 * Draws the start-up window: a fixed-size window that loads its picture when shown, centres itself
 * on its screen, and paints the picture stretched, with two shadowed lines of text over it.
 */
#include "runtime/uKezdoKep.h"

#include <QFileInfo>
#include <QPainter>
#include <QScreen>

// Stays null until some code assigns a window to it.
TfKezdoKep* fKezdoKep = nullptr;

TfKezdoKep::TfKezdoKep(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fKezdoKep"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(WindowWidth, WindowHeight);
}

void TfKezdoKep::showEvent(QShowEvent* event)
{
    // The picture is loaded again on every show, and only when PicturePath names an existing file;
    // otherwise the previously loaded picture is kept.
    if (!PicturePath.isEmpty() && QFileInfo(PicturePath).isFile())
        picture_.load(PicturePath);
    // Centred within the screen's available area, so taskbars are not counted.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

void TfKezdoKep::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!picture_.isNull())
        p.drawPixmap(rect(), picture_);
    // The palette's window colour draws the front of the text, over the black or dark shadow.
    const QColor menu = palette().color(QPalette::Window);

    // Each text is drawn twice: its shadow, then the text itself slightly up and left.
    QFont start(QStringLiteral("Arial"), 24);
    start.setBold(true);
    p.setFont(start);
    const QPoint startAt(24, 190);
    p.setPen(Qt::black);
    p.drawText(startAt, QStringLiteral("Rendszer indítás ..."));
    p.setPen(menu);
    p.drawText(startAt - QPoint(1, 1), QStringLiteral("Rendszer indítás ..."));

    QFont version(QStringLiteral("Arial"), 32);
    version.setBold(true);
    p.setFont(version);
    const QPoint versionAt(24, 240);
    p.setPen(QColor(79, 66, 94));
    p.drawText(versionAt, QStringLiteral("Ver.: 1.0.00.00."));
    p.setPen(menu);
    // The larger font is offset 2 pixels left instead of 1.
    p.drawText(versionAt - QPoint(2, 1), QStringLiteral("Ver.: 1.0.00.00."));
}
