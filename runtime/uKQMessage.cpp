/*
 * Shows a modal message window and returns the number of the button that closed it. ShowMsg builds
 * a new dialog on each call. lookOf picks the caption, sign and colour from the kind, and
 * displayLines evens out the line breaks in the text. Each entry of the ";"-separated button list
 * becomes a numbered push button; a click stores that number in result_ and accepts the dialog.
 * The window is sized from the text label and the summed button widths, capped at the screen's
 * available width, then centred and run with exec(). window_ points at the dialog only from its
 * creation until exec() returns.
 */
#include "runtime/uKQMessage.h"

#include "runtime/Services.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace {

// The dialog window: Escape does not close it; only a button or the system's close command do.
class EMsgWindow : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // QDialog's own handler would reject the dialog on Escape. Accepting the event here also
        // keeps it from reaching the parent, so result_ stays 0 until a button is pressed.
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

// Appearance chosen per message kind: window caption, the one-character sign, its colour and
// whether it is italic.
struct KindLook {
    QString caption;
    QString sign;
    QColor colour;
    bool italic;
};

// An Error with buttons counts as a question only when the list has a ";" after its first
// character. "Igen;Nem" has indexOf 4, so the sign is "?". An empty list (-1) or ";Nem" (0) gives
// the plain error look.
KindLook lookOf(platform::MsgKind kind, const QString& buttons)
{
    const QColor blue(0, 0, 255), red(255, 0, 0), purple(128, 0, 128);
    switch (kind) {
    case platform::MsgKind::Warning:
        return {QStringLiteral("FIGYELMEZTETÉS"), QStringLiteral("!"), purple, false};
    case platform::MsgKind::Error:
        if (buttons.indexOf(';') <= 0)
            return {QStringLiteral("HIBA"), QStringLiteral("!"), red, false};
        return {QStringLiteral("Error-question"), QStringLiteral("?"), red, false};
    case platform::MsgKind::Information:
        return {QStringLiteral("ÜZENET"), QStringLiteral("i"), blue, true};
    case platform::MsgKind::Confirmation:
        return {QStringLiteral("MEGERŐSÍTÉS"), QStringLiteral("?"), blue, false};
    case platform::MsgKind::Custom:
    default:
        return {QStringLiteral("Üzenet"), QStringLiteral("i"), blue, false};
    }
}

// CR, LF or both (in either order) start a new line.
QString displayLines(const QString& text)
{
    // The order of the replacements matters. If the lone '\r' were replaced first, "a\r\nb" would
    // become "a\n\nb", two line breaks instead of one.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    t.replace('\r', '\n');
    return t;
}

} // namespace

TEMsg::TEMsg(QObject* parent) : QObject(parent) {}

int TEMsg::ShowMsg(const QString& text, MsgKind typ, const QString& buttons)
{
    // Reset before anything can fail, so closing without a button, or an exception caught below,
    // returns 0.
    result_ = 0;
    text_ = text;
    typ_ = typ;
    try {
        // The tooltip base colour becomes the background of the window, the panel and the sign.
        const QColor background = QApplication::palette().color(QPalette::ToolTipBase);

        QPointer<EMsgWindow> dlg = new EMsgWindow(QApplication::activeWindow());
        window_ = dlg;
        dlg->setObjectName(QStringLiteral("EMSGForm"));
        // With CustomizeWindowHint, only the hints listed here apply, so the title bar gets no
        // close, minimise or maximise buttons of its own.
        dlg->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
        dlg->setWindowTitle(QStringLiteral("Üzenet"));
        dlg->setModal(true);
        QPalette pal = dlg->palette();
        pal.setColor(QPalette::Window, background);
        dlg->setPalette(pal);
        dlg->setAutoFillBackground(true);

        auto* panel = new QFrame(dlg);
        panel->setObjectName(QStringLiteral("EMSGFormPanelx"));
        panel->setFrameShape(QFrame::NoFrame);
        panel->setPalette(pal);
        panel->setAutoFillBackground(true);

        auto* textLabel = new QLabel(panel);
        textLabel->setObjectName(QStringLiteral("EMSGFormTextx"));
        // Plain text so that characters such as "<" in the message are not read as markup. No word
        // wrap, so adjustSize gives the width of the longest line, which the layout below uses.
        textLabel->setTextFormat(Qt::PlainText);
        textLabel->setWordWrap(false);
        textLabel->setText(displayLines(text));
        textLabel->setFont(QFont(QStringLiteral("Ariel"), 9));
        QPalette textPal = textLabel->palette();
        textPal.setColor(QPalette::WindowText, Qt::black);
        textLabel->setPalette(textPal);
        // x = 32 leaves room for the sign, which sits at x = 4.
        textLabel->move(32, 3);
        textLabel->adjustSize();

        const KindLook look = lookOf(typ, buttons);
        auto* sign = new QLabel(panel);
        sign->setObjectName(QStringLiteral("EMSGFormIcoLabel"));
        sign->setTextFormat(Qt::PlainText);
        QFont signFont(QStringLiteral("Times New Roman"), 24);
        signFont.setBold(true);
        signFont.setItalic(look.italic);
        sign->setFont(signFont);
        QPalette signPal = sign->palette();
        signPal.setColor(QPalette::WindowText, look.colour);
        signPal.setColor(QPalette::Window, background);
        sign->setPalette(signPal);
        sign->setText(look.sign);
        sign->move(4, -5);
        sign->adjustSize();
        // Replaces the title set above with the kind's caption.
        dlg->setWindowTitle(look.caption);

        // The copy goes through the context menu (ActionsContextMenu). It copies text_, the text
        // as passed in, not the line-normalised display text.
        auto* copy = new QAction(QStringLiteral("Copy message to clipboard"), dlg);
        copy->setObjectName(QStringLiteral("EMSGFormCopy"));
        QObject::connect(copy, &QAction::triggered, this,
                         [this] { services().clipboard->setText(text_); });
        dlg->addAction(copy);
        dlg->setContextMenuPolicy(Qt::ActionsContextMenu);

        // Buttons from the ";"-separated list.
        QString list = buttons + QLatin1Char(';');
        QList<QPushButton*> made;
        int total = 0;
        int count = 0;
        // The appended ";" makes the loop run at least once, so there is always a button. "" gives
        // one "Ok" button, and "Igen;" gives "Igen" plus an "Ok" button for the empty last entry.
        while (list.contains(';')) {
            const int cut = list.indexOf(';');
            QString item = list.left(cut);
            // Pads entries with fewer than two spaces around them. The padding only widens the
            // button, because the label is the trimmed text.
            if (item.size() - item.trimmed().size() < 2)
                item += QStringLiteral("  ");
            list.remove(0, cut + 1);
            ++count;
            if (item.trimmed().isEmpty())
                item = QStringLiteral("   &Ok   ");
            auto* button = new QPushButton(item.trimmed(), panel);
            button->setObjectName(QStringLiteral("EMSGFormButton%1").arg(count));
            button->setFont(QFont(QStringLiteral("Courier New"), 11));
            // Width is 9 pixels per character of the padded entry plus 4, and total adds 10 more
            // per button for the gap. "Igen;Nem" gives widths 58 and 49 and a total of 127.
            button->resize(9 * int(item.size()) + 4, 25);
            total += 9 * int(item.size()) + 14;
            const int number = count;
            // number is the 1-based position in the list and is captured by value, so each button
            // reports its own number.
            QObject::connect(button, &QPushButton::clicked, dlg, [this, dlg, number] {
                result_ = number;
                dlg->accept();
            });
            made << button;
        }

        const int b = BorderWidth;
        const QScreen* screen = dlg->screen() ? dlg->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        // The frame the window system draws around the window counts against the screen too.
        dlg->winId();
        const QMargins frame =
            dlg->windowHandle() ? dlg->windowHandle()->frameMargins() : QMargins();
        const int maxWidth = area.width() - frame.left() - frame.right();
        int r = textLabel->x() + textLabel->width();
        // The wider of the text and the button row decides the width. With b = 2, a label ending
        // at r = 232 and total = 127, r + 10 > total, so w = 232 + 4 + 20 = 256.
        int w = (r + 10 > total) ? r + 2 * b + 20 : total + 2 * b + 10;
        if (area.isValid() && w > maxWidth) {
            // Wider than the screen: the window takes the screen's width and the text wraps there.
            const int textWidth = qMax(1, maxWidth - 2 * b - 20 - textLabel->x());
            textLabel->setWordWrap(true);
            textLabel->resize(textWidth, textLabel->heightForWidth(textWidth));
            r = textLabel->x() + textLabel->width();
            w = qMin(maxWidth, (r + 10 > total) ? r + 2 * b + 20 : total + 2 * b + 10);
        }
        // 25 matches the height given to each button above.
        const int buttonHeight = made.isEmpty() ? 25 : made.first()->height();
        const int h = textLabel->y() + textLabel->height() + buttonHeight + 2 * b + 15;
        const int top = textLabel->y() + textLabel->height() + 12;
        // Centres the button row. With w = 256 and total = 127, the first button starts at 66, and
        // each next one starts 9 pixels after the previous button's right edge.
        int left = (w - total) / 2 + 2;
        for (QPushButton* button : made) {
            button->move(left, top);
            left += button->width() + 9;
        }
        dlg->setFixedSize(w, h);
        // The panel fills the window inside its border width.
        panel->setGeometry(b, b, w - 2 * b, h - 2 * b);
        if (area.isValid())
            dlg->move(qMax(area.left(), area.center().x() - (w + frame.left() + frame.right()) / 2),
                      area.center().y() - h / 2);
        if (!made.isEmpty())
            made.first()->setFocus(Qt::OtherFocusReason);

        dlg->exec();
        // Cleared before OnAfterShow, so the callback already sees window() as nullptr.
        window_ = nullptr;
        if (OnAfterShow)
            OnAfterShow(this);
        // The dialog has the active window as parent, so it is deleted here rather than left under
        // that parent. If it has already been destroyed, the QPointer is null and the delete does
        // nothing.
        delete dlg.data();
    } catch (...) {
        // Any exception is swallowed, and the caller gets whatever result_ holds.
        window_ = nullptr;
    }
    return result_;
}
