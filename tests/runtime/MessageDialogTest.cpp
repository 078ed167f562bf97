/*
 * Tests the TEMsg message window, the real clipboard and dialog services, and Qt's Hungarian
 * translations, all through live Qt widgets. showMsg queues a zero-delay timer before the modal
 * ShowMsg call, so the timer runs inside the dialog's own event loop. There it finds the window's
 * parts by object name, records them in a Seen, runs the test's action and closes whatever is
 * still open. Sizes and places are compared with fixed pixel numbers, so the layout checks depend
 * on the fonts of the machine running the tests.
 */
#include "platform/os/TestSeams.h"
#include "runtime/RealClipboard.h"
#include "runtime/RealDialogs.h"
#include "runtime/Services.h"
#include "runtime/uKQMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What the open window showed.
struct Seen {
    QString caption;
    QString sign;
    QColor signColour;
    bool signItalic = false;
    QString text;
    // The label and the buttons are children of the panel, which sits 2 pixels inside the window.
    // Their rectangles are therefore in the panel's coordinates, not the window's.
    QRect textRect;
    QSize size;
    QStringList buttonNames;
    QStringList buttonCaptions;
    QList<QRect> buttonRects;
    // The object name of the widget that had focus when the window had just opened.
    QString focused;
    bool visible = false;
    Qt::WindowFlags flags;
};

// Shows the dialog; once it is open, records what it shows and runs act on it. The window is
// closed afterwards if act left it open, so that a failing test never hangs.
int showMsg(TEMsg& msg, const QString& text, platform::MsgKind kind, const QString& buttons,
            Seen& seen, const std::function<void(QDialog*)>& act)
{
    // A zero-delay timer fires only once an event loop runs, and here that loop is ShowMsg's modal
    // one. Capturing by reference is sound because showMsg returns only after ShowMsg, and so
    // after this lambda.
    QTimer::singleShot(0, [&] {
        QDialog* w = msg.window();
        // When no window is open, nothing is recorded and Seen keeps its defaults.
        if (!w)
            return;
        seen.visible = w->isVisible();
        seen.caption = w->windowTitle();
        seen.flags = w->windowFlags();
        seen.size = w->size();
        auto* sign = w->findChild<QLabel*>("EMSGFormIcoLabel");
        auto* label = w->findChild<QLabel*>("EMSGFormTextx");
        if (sign) {
            seen.sign = sign->text();
            seen.signColour = sign->palette().color(QPalette::WindowText);
            seen.signItalic = sign->font().italic();
        }
        if (label) {
            seen.text = label->text();
            seen.textRect = label->geometry();
        }
        // Buttons are numbered from 1 without gaps, so the loop stops at the first missing number
        // and the lists come out in button order.
        for (int i = 1;; ++i) {
            auto* b = w->findChild<QPushButton*>(QStringLiteral("EMSGFormButton%1").arg(i));
            if (!b)
                break;
            seen.buttonNames << b->objectName();
            seen.buttonCaptions << b->text();
            seen.buttonRects << b->geometry();
        }
        if (w->focusWidget())
            seen.focused = w->focusWidget()->objectName();
        if (act)
            act(w);
        // The window is looked up again instead of using w, because act may already have closed it
        // and the message frees its window after closing.
        if (msg.window() && msg.window()->isVisible())
            msg.window()->close();
    });
    // The result is the number of the pressed button, or 0 when the window was closed without one.
    return msg.ShowMsg(text, kind, buttons);
}

void click(QDialog* w, int number)
{
    auto* b = w->findChild<QPushButton*>(QStringLiteral("EMSGFormButton%1").arg(number));
    // ASSERT in a void helper only leaves click; the test goes on and fails through its later
    // checks.
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}

TEST(MessageDialog, NoListGivesOneOkButton)
{
    TEMsg msg;
    Seen seen;
    const int result = showMsg(msg, "Kész.", platform::MsgKind::Information, "", seen,
                               [](QDialog* w) { click(w, 1); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.caption, "ÜZENET");
    EXPECT_EQ(seen.sign, "i");
    EXPECT_EQ(seen.signColour, QColor(0, 0, 255));
    EXPECT_TRUE(seen.signItalic);
    ASSERT_EQ(seen.buttonCaptions, QStringList{"&Ok"});
    EXPECT_EQ(seen.buttonRects[0].size(), QSize(85, 25));
    EXPECT_EQ(seen.focused, "EMSGFormButton1");
    EXPECT_TRUE(seen.flags & Qt::WindowStaysOnTopHint);
    // The window offers no close button in its title bar, only its own buttons.
    EXPECT_FALSE(seen.flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(msg.window(), nullptr); // freed after closing
}

TEST(MessageDialog, WindowPanelLabelsAndButtonsCarryTheFamilysNamesFontsAndColours)
{
    TEMsg msg;
    Seen seen;
    QString windowName, panelName;
    QRect panelRect;
    QColor windowColour, panelColour, textColour;
    QFont textFont, signFont, buttonFont;
    QPoint signAt;
    showMsg(msg, "Szöveg", platform::MsgKind::Warning, "&Igen;&Nem", seen, [&](QDialog* w) {
        windowName = w->objectName();
        windowColour = w->palette().color(QPalette::Window);
        if (auto* panel = w->findChild<QWidget*>("EMSGFormPanelx")) {
            panelName = panel->objectName();
            panelRect = panel->geometry();
            panelColour = panel->palette().color(QPalette::Window);
        }
        if (auto* label = w->findChild<QLabel*>("EMSGFormTextx")) {
            textFont = label->font();
            textColour = label->palette().color(QPalette::WindowText);
            EXPECT_EQ(label->parentWidget()->objectName(), "EMSGFormPanelx");
        }
        if (auto* sign = w->findChild<QLabel*>("EMSGFormIcoLabel")) {
            signFont = sign->font();
            signAt = sign->pos();
        }
        if (auto* b = w->findChild<QPushButton*>("EMSGFormButton2")) {
            buttonFont = b->font();
            EXPECT_EQ(b->parentWidget()->objectName(), "EMSGFormPanelx");
        }
    });
    const QColor tooltip = QApplication::palette().color(QPalette::ToolTipBase);
    EXPECT_EQ(windowName, "EMSGForm");
    EXPECT_EQ(windowColour, tooltip);
    EXPECT_EQ(panelName, "EMSGFormPanelx");
    EXPECT_EQ(panelColour, tooltip);
    // The panel fills the window inside the border width of 2.
    EXPECT_EQ(panelRect, QRect(QPoint(2, 2), seen.size - QSize(4, 4)));
    EXPECT_EQ(textFont.family(), "Ariel");
    EXPECT_EQ(textFont.pointSize(), 9);
    EXPECT_EQ(textColour, QColor(Qt::black));
    EXPECT_EQ(signFont.family(), "Times New Roman");
    EXPECT_EQ(signFont.pointSize(), 24);
    EXPECT_TRUE(signFont.bold());
    EXPECT_FALSE(signFont.italic());
    // The sign starts 5 pixels above the panel's top edge.
    EXPECT_EQ(signAt, QPoint(4, -5));
    EXPECT_EQ(buttonFont.family(), "Courier New");
    EXPECT_EQ(buttonFont.pointSize(), 11);
    EXPECT_EQ(seen.caption, "FIGYELMEZTETÉS");
}

TEST(MessageDialog, YesNoButtonsAreSizedAndPlacedByTheirLength)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the places are measured with the Linux fonts; under Wine Qt's Windows font "
                    "resolves to an arbitrary host font of other widths";
#endif
    TEMsg msg;
    Seen seen;
    const int result = showMsg(msg, "Folytatja?", platform::MsgKind::Confirmation, "&Igen;&Nem",
                               seen, [](QDialog* w) { click(w, 2); });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(seen.caption, "MEGERŐSÍTÉS");
    EXPECT_EQ(seen.sign, "?");
    EXPECT_FALSE(seen.signItalic);
    ASSERT_EQ(seen.buttonCaptions, QStringList({"&Igen", "&Nem"}));
    EXPECT_EQ(seen.buttonNames, QStringList({"EMSGFormButton1", "EMSGFormButton2"}));
    EXPECT_EQ(seen.buttonRects[0].width(), 67);
    EXPECT_EQ(seen.buttonRects[1].width(), 58);
    // right() is the button's last pixel, so right() + 1 + 9 leaves a gap of exactly 9 pixels
    // between the two buttons.
    EXPECT_EQ(seen.buttonRects[1].left(), seen.buttonRects[0].right() + 1 + 9);
    EXPECT_EQ(seen.buttonRects[1].top(), seen.buttonRects[0].top());
    // A short text: the buttons decide the width (Total 145 + 2 x 2 + 10).
    ASSERT_LT(seen.textRect.right() + 1 + 10, 145);
    EXPECT_EQ(seen.size.width(), 159);
    // The button row is centred: (159 - 145) / 2 = 7 on each side, plus the border of 2.
    EXPECT_EQ(seen.buttonRects[0].left(), (159 - 145) / 2 + 2);
    // The text starts 3 pixels down, and the buttons sit 12 pixels below the text.
    EXPECT_EQ(seen.buttonRects[0].top(), 3 + seen.textRect.height() + 12);
    // The 25 is the button height seen in the first test, and the 4 is the border of 2 at the top
    // and the bottom.
    EXPECT_EQ(seen.size.height(), 3 + seen.textRect.height() + 25 + 4 + 15);
}

TEST(MessageDialog, ButtonListCases)
{
    struct Case {
        const char* buttons;
        QStringList captions;
        QList<int> widths;
    };
    // Entries are trimmed, so "  A  " becomes "A". An empty entry, whether first or last, becomes
    // "&Ok". A colon inside an entry is kept as part of the caption.
    const Case cases[] = {
        {"  A  ", {"A"}, {49}},
        {";Mégse", {"&Ok", "Mégse"}, {85, 67}},
        {"1:Rövid;2:Hosszú", {"1:Rövid", "2:Hosszú"}, {85, 94}},
        {"Igen;Nem;", {"Igen", "Nem", "&Ok"}, {58, 49, 85}},
    };
    for (const Case& c : cases) {
        TEMsg msg;
        Seen seen;
        // With no action the window is closed by showMsg itself, and only the layout is checked.
        showMsg(msg, "?", platform::MsgKind::Confirmation, c.buttons, seen, {});
        EXPECT_EQ(seen.buttonCaptions, c.captions) << c.buttons;
        QList<int> widths;
        for (const QRect& r : seen.buttonRects)
            widths << r.width();
        EXPECT_EQ(widths, c.widths) << c.buttons;
    }
}

TEST(MessageDialog, CaptionAndSignByKind)
{
    using K = platform::MsgKind;
    struct Case {
        K kind;
        const char* buttons;
        const char* caption;
        const char* sign;
        QColor colour;
    };
    const QColor red(255, 0, 0), blue(0, 0, 255), purple(128, 0, 128);
    const Case cases[] = {
        {K::Warning, "", "FIGYELMEZTETÉS", "!", purple},
        {K::Error, "", "HIBA", "!", red},
        {K::Error, ";Tovább", "HIBA", "!", red},
        {K::Error, "&Igen;&Nem", "Error-question", "?", red},
        {K::Confirmation, "a;b", "MEGERŐSÍTÉS", "?", blue},
        {K::Custom, "", "Üzenet", "i", blue},
    };
    for (const Case& c : cases) {
        TEMsg msg;
        Seen seen;
        showMsg(msg, "x", c.kind, c.buttons, seen, {});
        EXPECT_EQ(seen.caption, c.caption) << c.caption << c.buttons;
        EXPECT_EQ(seen.sign, c.sign) << c.caption << c.buttons;
        EXPECT_EQ(seen.signColour, c.colour) << c.caption << c.buttons;
    }
}

TEST(MessageDialog, ALongTextDecidesTheWidthAndEveryBreakStartsALine)
{
    const QString line(120, QChar('W'));
    TEMsg msg;
    Seen seen;
    // Each of \r\n, \n, \r and \n\r counts as one break and is shown as a single \n. That is why
    // "d\n\re" comes out as "d\ne", with no empty line.
    showMsg(msg, line + "\r\nb\nc\rd\n\re", platform::MsgKind::Information, "", seen, {});
    EXPECT_EQ(seen.text, line + "\nb\nc\nd\ne");
    // The text starts at x = 32, to the right of the sign. The window is 24 pixels wider than the
    // text's right edge.
    EXPECT_EQ(seen.textRect.left(), 32);
    EXPECT_EQ(seen.textRect.top(), 3);
    EXPECT_EQ(seen.size.width(), 32 + seen.textRect.width() + 24);
    EXPECT_EQ(msg.Text(), line + "\r\nb\nc\rd\n\re"); // Text keeps the message as given

    TEMsg one;
    Seen single;
    showMsg(one, "b", platform::MsgKind::Information, "", single, {});
    // Five shown lines must be taller than four single lines; merged breaks would fail this.
    EXPECT_GT(seen.textRect.height(), 4 * single.textRect.height());
}

TEST(MessageDialog, EscapeDoesNotCloseAndClosingWithoutAButtonGivesZero)
{
    TEMsg msg;
    Seen seen;
    bool openAfterEscape = false;
    TEMsg* sender = nullptr;
    bool windowGoneWhenNotified = false;
    // OnAfterShow receives the message itself and is called only once the window is hidden or
    // gone.
    msg.OnAfterShow = [&](TEMsg* m) {
        sender = m;
        windowGoneWhenNotified = !m->window() || !m->window()->isVisible();
    };
    const int result =
        showMsg(msg, "x", platform::MsgKind::Confirmation, "&Igen;&Nem", seen, [&](QDialog* w) {
            // Escape is ignored, so the window must still be visible afterwards.
            QTest::keyClick(w, Qt::Key_Escape);
            openAfterEscape = w->isVisible();
            // Closing the window without pressing a button makes ShowMsg return 0.
            w->close();
        });
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sender, &msg);
    EXPECT_TRUE(windowGoneWhenNotified);
}

TEST(MessageDialog, EnterPressesTheFocusedFirstButton)
{
    TEMsg msg;
    Seen seen;
    const int result = showMsg(msg, "x", platform::MsgKind::Confirmation, "&Igen;&Nem", seen,
                               [](QDialog* w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_EQ(result, 1);
}

TEST(MessageDialog, ContextMenuCopiesTheMessageExactly)
{
    const QString text = "Hiba.\r\n( fForm.btn - 2026.12.10 9:30:00 )";
    platform::FakeClipboard clipboard;
    clipboard.content = "előző";
    setServices({.clipboard = &clipboard});
    TEMsg msg;
    Seen seen;
    QStringList entries;
    showMsg(msg, text, platform::MsgKind::Error, "", seen, [&](QDialog* w) {
        for (QAction* a : w->actions())
            entries << a->text();
        if (!w->actions().isEmpty())
            w->actions().first()->trigger();
    });
    setServices({});
    EXPECT_EQ(entries, QStringList{"Copy message to clipboard"});
    // The copied text keeps its \r\n, exactly as it was passed to ShowMsg.
    EXPECT_EQ(clipboard.content, text);
}

// The program's clipboard is the window system's, readable headless.
TEST(RealClipboardTest, TextGoesToTheWindowSystemsClipboard)
{
    // RealClipboard reads and writes the application's clipboard in both directions, as the two
    // halves of this test show.
    RealClipboard real;
    real.setText("árvíztűrő\r\ntükörfúrógép");
    EXPECT_EQ(QApplication::clipboard()->text(), "árvíztűrő\r\ntükörfúrógép");
    QApplication::clipboard()->setText("kívülről");
    EXPECT_EQ(real.text(), "kívülről");
}

TEST(MessageDialog, RealDialogsShowTheFamilysWindow)
{
    RealDialogs dialogs;
    QString caption;
    QTimer::singleShot(0, [&] {
        // While message runs its modal loop, the dialog it shows is the active modal widget.
        if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            caption = w->windowTitle();
            // Pressing button 2 makes message return 2, so the test also proves the service passes
            // the button number through.
            click(w, 2);
        }
    });
    EXPECT_EQ(dialogs.message("Törli?", platform::MsgKind::Confirmation, "&Igen;&Nem"), 2);
    EXPECT_EQ(caption, "MEGERŐSÍTÉS");
}

// The window as the operator sees it, for the README: a yes/no question.
TEST(MessageDialog, QuestionRendersToPng)
{
    const QString out = MERKANT_SCREENSHOT_DIR;
    // mkpath also succeeds when the folder already exists.
    ASSERT_TRUE(QDir().mkpath(out));
    TEMsg msg;
    Seen seen;
    QImage image;
    showMsg(msg, "Biztsoan lecsréli a jelszót?", platform::MsgKind::Confirmation, "&Igen;&Nem",
            seen, [&](QDialog* w) {
                image = w->grab().toImage();
                click(w, 2);
            });
    ASSERT_FALSE(image.isNull());
    // grab renders at the device pixel ratio, so the image is the window's logical size times that
    // ratio.
    EXPECT_EQ(image.size(), seen.size * qApp->devicePixelRatio());
    // The tooltip background fills the window around the text and the buttons.
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() / 2),
              QApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_TRUE(image.save(out + "/message-question.png"));
}

} // namespace

namespace {

// Qt's own dialogs speak Hungarian once the translations are loaded, as the program loads them.
TEST(QtTranslations, FileDialogAndMessageBoxCaptionsAreHungarian)
{
    // A null result means the Qt translation file was not found. The translator is removed and
    // deleted at the end, so later tests see Qt's own texts again.
    QTranslator* translator = LoadQtTranslations();
    ASSERT_NE(translator, nullptr) << "qtbase_hu.qm is missing (package qt6-translations-l10n)";
    QString lookIn, cancel, ok;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        if (auto* l = d->findChild<QLabel*>("lookInLabel"))
            lookIn = l->text();
        if (auto* box = d->findChild<QDialogButtonBox*>())
            if (QPushButton* b = box->button(QDialogButtonBox::Cancel))
                cancel = b->text();
        // Rejecting the file dialog makes openFile return an empty string, which is checked next.
        d->reject();
    });
    RealDialogs dialogs;
    EXPECT_EQ(dialogs.openFile("", QDir::tempPath(), ""), "");
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (QAbstractButton* b = box->button(QMessageBox::Ok))
            ok = b->text();
        box->accept();
    });
    dialogs.messageBox("x", platform::BoxKind::Plain);
    QCoreApplication::removeTranslator(translator);
    delete translator;
    // The texts are compared only after the translator has been removed, so a failed check still
    // leaves the application untranslated.
    EXPECT_EQ(lookIn, "Keresés itt:");
    EXPECT_EQ(cancel, "Mégse");
    EXPECT_EQ(ok, "OK");
}

} // namespace

namespace {

// The Shift preview of a setup command is far wider than a screen: the window keeps to the
// screen's available width and the text wraps there; a text that fits keeps its single line.
TEST(MessageDialog, TextWiderThanTheScreenWrapsAtTheScreensWidth)
{
    const QString command =
        "cmd.exe /c Start /wait C:\\Merkant\\install\\SQLEXPR2019_x64_ENU.EXE /QS /ACTION=Install "
        "/FEATURES=SQL /INSTANCENAME=SQLEXPRESSKQ /IACCEPTSQLSERVERLICENSETERMS "
        "/AGTSVCACCOUNT=\"NT AUTHORITY\\Network Service\" /ERRORREPORTING=1 "
        "/AGTSVCSTARTUPTYPE=Automatic /BROWSERSVCSTARTUPTYPE=Automatic /SAPWD=******** "
        "/SECURITYMODE=SQL /NPENABLED=1 /TCPENABLED=1 /SQLCOLLATION=Hungarian_CI_AS ";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TEMsg msg;
    Seen seen;
    QRect frame;
    bool wraps = false;
    showMsg(msg, command, platform::MsgKind::Information, "", seen, [&](QDialog* w) {
        frame = w->frameGeometry();
        wraps = w->findChild<QLabel*>("EMSGFormTextx")->wordWrap();
    });
    TEMsg one;
    Seen single;
    showMsg(one, "b", platform::MsgKind::Information, "", single, {});

    ASSERT_GT(QFontMetrics(QFont("Ariel", 9)).horizontalAdvance(command), area.width());
    EXPECT_TRUE(wraps);
    EXPECT_EQ(seen.text, command); // wrapped by the window, not changed
    EXPECT_LE(seen.size.width(), area.width());
    EXPECT_GE(frame.left(), area.left());
    EXPECT_LE(frame.right(), area.right());
    EXPECT_EQ(seen.textRect.left(), 32);
    // At least the two border widths plus 20 pixels are left to the right of the wrapped text.
    EXPECT_LE(seen.textRect.right() + 1 + 2 * TEMsg::BorderWidth + 20, seen.size.width());
    // The wrapped command must span at least three single-line heights.
    EXPECT_GE(seen.textRect.height(), 3 * single.textRect.height());
    // The button row and the height follow the wrapped text.
    EXPECT_EQ(seen.buttonRects[0].top(), 3 + seen.textRect.height() + 12);
    EXPECT_EQ(seen.size.height(), 3 + seen.textRect.height() + 25 + 4 + 15);
}

} // namespace
