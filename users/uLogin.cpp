/*
 * The login dialog's Qt form: it builds its fixed-size controls in code, keeps its handlers in a
 * table by name, and runs every signal through handle(), which shows any platform::Error in an
 * error box. The work is done by logic_, which is built on connectThroughSharedRoutines. Its group
 * and user lists and its id and rights texts are copied into the combos and edits. Each click
 * passes the boxes' current texts to logic_, and the outcome it returns decides whether the dialog
 * is accepted or which box gets the focus.
 */
#include "users/uLogin.h"

#include "platform/Error.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/uDataModule.h"
#include "runtime/uGlobalRutins.h"
#include "users/LoginArt.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

TfLogin* fLogin = nullptr;

namespace {

// Sizes in pixels: the picture takes the top kHeight - kBottomHeight = 175 pixels and the button
// panel the lower 41.
constexpr int kWidth = 302;
constexpr int kHeight = 216;
constexpr int kBottomHeight = 41;
const QColor kCream(255, 251, 240);

// Through the shared routines object, so that its ConfigConnected tells the result.
bool connectThroughSharedRoutines()
{
    // Without either object the function gives false and reads no configuration.
    if (!fGlobalRutins || !fDataModule)
        return false;
    // The DATABASE section is read before connecting, so the data module's MSC connects with those
    // settings.
    fGlobalRutins->ConfigRead(QStringLiteral("DATABASE"));
    fGlobalRutins->ConnectFromConfig(*fDataModule->MSC);
    return fGlobalRutins->ConfigConnected;
}

// Shows a password as "*" characters, whatever the platform's style would use.
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The widget is owned by its Qt parent, and the object name lets it be found by name.
template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Labels sit in the column from x 14 to 90, and the fields start at x 92.
QLabel* label(QWidget* parent, const char* name, const QString& caption, int top)
{
    auto* l = named<QLabel>(parent, name);
    l->setText(caption);
    l->setGeometry(14, top, 76, 21);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// A 27-pixel panel at y 7 in the 41-pixel bottom leaves 7 pixels above and below it, and the
// button fills the whole panel.
QPushButton* buttonInPanel(QWidget* bottom, QFrame*& panel, const char* panelName, const char* name,
                           const QString& caption, const QPixmap& glyph, int left)
{
    panel = named<QFrame>(bottom, panelName);
    panel->setGeometry(left, 7, 104, 27);
    auto* b = named<QPushButton>(panel, name);
    b->setText(caption);
    b->setIcon(QIcon(glyph));
    b->setIconSize(QSize(16, 16));
    b->setGeometry(0, 0, 104, 27);
    return b;
}

} // namespace

// There is no maximize button, and setFixedSize stops any resizing.
TfLogin::TfLogin(QWidget* parent) : QDialog(parent), logic_(connectThroughSharedRoutines)
{
    setObjectName(QStringLiteral("fLogin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    buildControls();

    // handle() looks up these names, and a name that is not in the table is ignored.
    handlers_.insert(QStringLiteral("FormShow"), [this] { FormShow(); });
    handlers_.insert(QStringLiteral("virtual"), [this] { virtual_(); });
    handlers_.insert(QStringLiteral("cbNevSelect"), [this] { cbNevSelect(); });
    handlers_.insert(QStringLiteral("bBelepesClick"), [this] { bBelepesClick(); });
    handlers_.insert(QStringLiteral("bKilepesClick"), [this] { bKilepesClick(); });

    // activated fires only on a user's choice, so the setCurrentIndex call in fillCombo does not
    // start a handler again.
    connect(cbCsop, &QComboBox::activated, this, [this] { handle(QStringLiteral("virtual")); });
    connect(cbNev, &QComboBox::activated, this, [this] { handle(QStringLiteral("cbNevSelect")); });
    connect(bBelepes, &QPushButton::clicked, this,
            [this] { handle(QStringLiteral("bBelepesClick")); });
    connect(bKilepes, &QPushButton::clicked, this,
            [this] { handle(QStringLiteral("bKilepesClick")); });
    // Lets eventFilter see clicks on the bottom panel.
    pBottom->installEventFilter(this);
}

TfLogin::~TfLogin() = default;

void TfLogin::buildControls()
{
    const int pictureHeight = kHeight - kBottomHeight;
    iWiVeP = named<QLabel>(this, "iWiVeP");
    iWiVeP->setGeometry(0, 0, kWidth, pictureHeight);
    iWiVeP->setPixmap(LoginArt::background(iWiVeP->size()));

    const auto edit = [this](const char* name, int top) {
        auto* e = named<QLineEdit>(this, name);
        e->setGeometry(92, top, 196, 21);
        return e;
    };
    const auto combo = [this](const char* name, int top) {
        auto* c = named<QComboBox>(this, name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setGeometry(92, top, 196, 21);
        return c;
    };

    lJog = label(this, "lJog", QStringLiteral("Jogosultság:"), 10);
    eJog = edit("eJog", 10);
    lAzonosito = label(this, "lAzonosito", QStringLiteral("Azonosító:"), 36);
    eAzon = edit("eAzon", 36);
    // Narrows the id field from 196 to 110 pixels.
    eAzon->setFixedWidth(110);
    // These are display-only: disabled and without focus, so Tab skips them.
    for (QLineEdit* e : {eJog, eAzon}) {
        e->setEnabled(false);
        e->setFocusPolicy(Qt::NoFocus);
    }
    lCsop = label(this, "lCsop", QStringLiteral("Csoport:"), 72);
    cbCsop = combo("cbCsop", 72);
    lNev = label(this, "lNev", QStringLiteral("Név:"), 98);
    cbNev = combo("cbNev", 98);
    lJelszo = label(this, "lJelszo", QStringLiteral("Jelszó:"), 124);
    eJelszo = edit("eJelszo", 124);
    eJelszo->setEchoMode(QLineEdit::Password);
    // Parented to the field, so the style is deleted together with it.
    auto* stars = new StarPasswordStyle;
    stars->setParent(eJelszo);
    eJelszo->setStyle(stars);
    // A password never leaves its field through the clipboard or a drag.
    eJelszo->setContextMenuPolicy(Qt::NoContextMenu);
    eJelszo->setDragEnabled(false);

    lVer = named<QLabel>(this, "lVer");
    lVer->setText(QStringLiteral("lVer"));
    // Puts the label 19 pixels above the picture's lower edge (y 156), at its right side.
    lVer->setGeometry(190, pictureHeight - 19, 100, 15);
    lVer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    pBottom = named<QFrame>(this, "pBottom");
    pBottom->setGeometry(0, pictureHeight, kWidth, kBottomHeight);
    pBottom->setFrameShape(QFrame::Panel);
    pBottom->setFrameShadow(QFrame::Raised);
    pBottom->setAutoFillBackground(true);
    QPalette cream = pBottom->palette();
    cream.setColor(QPalette::Window, kCream);
    pBottom->setPalette(cream);
    // Panels at x 40 and 158, each 104 wide, end at 262, which leaves 40 pixels on each side and
    // 14 between them.
    bBelepes = buttonInPanel(pBottom, pBelepes, "pBelepes", "bBelepes", QStringLiteral("&Belépés"),
                             LoginArt::enterGlyph({16, 16}), 40);
    bKilepes = buttonInPanel(pBottom, pKilepes, "pKilepes", "bKilepes", QStringLiteral("&Kilépés"),
                             LoginArt::exitGlyph({16, 16}), 158);
    // Enter anywhere in the dialog triggers Belépés.
    bBelepes->setDefault(true);

    setTabOrder(cbCsop, cbNev);
    setTabOrder(cbNev, eJelszo);
    setTabOrder(eJelszo, bBelepes);
    setTabOrder(bBelepes, bKilepes);
}

void TfLogin::handle(const QString& name)
{
    const auto it = handlers_.constFind(name);
    if (it == handlers_.constEnd())
        return;
    // Only platform::Error is turned into a message box; any other exception passes on to the
    // caller.
    try {
        (*it)();
    } catch (const platform::Error& e) {
        services().dialogs->messageBox(e.message(), platform::BoxKind::Error);
    }
}

void TfLogin::fillCombo(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    // Without the -1 index and the empty edit text, an editable combo would show its first item as
    // if it had been chosen.
    box->setCurrentIndex(-1); // listed, none chosen
    box->setEditText(QString());
}

void TfLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore by the window system, is skipped, so the dialog is
    // neither re-centred nor reloaded.
    if (event->spontaneous())
        return;
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    handle(QStringLiteral("FormShow"));
}

bool TfLogin::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the bottom panel itself, not on a panel or button in it, acts as Belépés.
    if (watched == pBottom && event->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // The position is in pBottom's own coordinates, which is what rect() and childAt expect.
        const QPoint at = me->position().toPoint();
        // childAt gives null only away from pBelepes and pKilepes, so a click on a button does not
        // trigger Belépés twice; returning true consumes the event.
        if (me->button() == Qt::LeftButton && pBottom->rect().contains(at) &&
            !pBottom->childAt(at)) {
            handle(QStringLiteral("bBelepesClick"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfLogin::FormShow()
{
    setWindowTitle(TLoginLogic::Caption(ProgramName));
    eJelszo->clear(); // a password typed for an earlier login is not kept for the next one
    // Even when loading fails, the group box is refilled from whatever csopItems now holds before
    // the error is rethrown to handle().
    try {
        // An empty ProgramShortName falls back to ProgramName.
        logic_.FormShow(ProgramShortName.isEmpty() ? ProgramName : ProgramShortName);
    } catch (...) {
        fillCombo(cbCsop, logic_.csopItems);
        throw;
    }
    fillCombo(cbCsop, logic_.csopItems);
}

void TfLogin::CsopFeltolt()
{
    logic_.CsopFeltolt();
    fillCombo(cbCsop, logic_.csopItems);
}

void TfLogin::FelhFeltolt()
{
    logic_.FelhFeltolt();
    fillCombo(cbNev, logic_.felhItems);
}

void TfLogin::virtual_()
{
    // The text can be typed as well as chosen; the user box is refilled, which clears any earlier
    // user choice.
    logic_.CsopValasztas(cbCsop->currentText());
    fillCombo(cbNev, logic_.felhItems);
}

void TfLogin::cbNevSelect()
{
    logic_.cbNevSelect(cbNev->currentText());
    // Shows the id and rights texts that logic_ set for the chosen name.
    eAzon->setText(logic_.eAzon);
    eJog->setText(logic_.eJog);
}

void TfLogin::bBelepesClick()
{
    // Close accepts the dialog, the two Focus outcomes move the focus to the box named, and Stay
    // leaves everything as it is.
    switch (logic_.bBelepesClick(cbCsop->currentText(), cbNev->currentText(), eJelszo->text())) {
    case TLoginLogic::Outcome::Close:
        accept();
        break;
    case TLoginLogic::Outcome::FocusGroup:
        cbCsop->setFocus();
        break;
    case TLoginLogic::Outcome::FocusUser:
        cbNev->setFocus();
        break;
    case TLoginLogic::Outcome::Stay:
        break;
    }
}

void TfLogin::bKilepesClick()
{
    // Closes the dialog with the Rejected result.
    reject();
}
