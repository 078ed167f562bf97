/*
 * Builds the installer window by hand: a fixed window with a drawn side picture, a stacked area of
 * five pages and a read-only status box along the bottom. Each control event goes through run(),
 * which copies the controls into the InstallWizard's fields and calls the wizard's matching
 * handler. It also shows any error that escapes in a box. The wizard's signals push fields,
 * enabled states, the current page and status lines back into the controls. The wizard is created
 * on first use. Steps block input, disable the pages and show the elapsed time, and closing the
 * window during a step asks whether to abandon it.
 */
#include "installer/uMerkantInstall.h"

#include "installer/WizardArt.h"
#include "platform/Error.h"
#include "platform/os/InputBlocker.h"
#include "platform/os/StepAbandon.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "runtime/uGlobalDB.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QWindow>

TfMerkantInstall* fMerkantInstall = nullptr;

namespace {

// All pages share this size. Titles span the full width, and the stacked area reaches 13 px under
// the status box.
constexpr int kPageWidth = 458;
constexpr int kPageHeight = 326;

QFont arial(int pixels, bool bold)
{
    // Where Arial is missing (Linux, Wine) its metric twins keep the texts in their places; an
    // arbitrary substitute may be taller and wider and clip the fixed labels.
    static const bool twins = [] {
        // The substitutions are installed once per process, on the first call, through the static
        // initialiser.
        QFont::insertSubstitutions(QStringLiteral("Arial"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
        return true;
    }();
    Q_UNUSED(twins);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The default 18 px height fits one line of the 11 px font.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
              int h = 18, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    l->setFont(arial(11, bold));
    return l;
}

// The box is 70 px tall so that a two-line title at 27 px fits centred.
QLabel* title(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(0, 8, kPageWidth, 70);
    l->setFont(arial(27, true));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel* text(QWidget* parent, const QString& s, int x, int y, int w, int h)
{
    auto* l = new QLabel(s, parent);
    l->setGeometry(x, y, w, h);
    l->setFont(arial(12, false));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 22);
    e->setFont(arial(12, false));
    return e;
}

// Buttons have a fixed height of 25 px, and they are 80 px wide unless a width is given.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int x, int y,
                    int w = 80)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, 25);
    return b;
}

QToolButton* browseButton(QWidget* parent, const char* name, int x, int y)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, 24, 24);
    b->setIcon(QIcon(WizardArt::folder(QSize(16, 16))));
    b->setIconSize(QSize(16, 16));
    return b;
}

// Errors of the platform's type supply their own message, and any other exception gives what().
// run() uses this text for the error box.
QString errorText(const std::exception& e)
{
    if (const auto* pe = dynamic_cast<const platform::Error*>(&e))
        return pe->message();
    return QString::fromUtf8(e.what());
}

} // namespace

TfMerkantInstall::TfMerkantInstall(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fMerkantInstall"));
    // The size is fixed and every child is placed at absolute coordinates, so the window offers a
    // title bar and close button only.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(632, 359);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* pLeft = new QWidget(this);
    pLeft->setObjectName(QStringLiteral("pLeft"));
    pLeft->setGeometry(0, 0, 172, 313);
    imgWsInstall = new QLabel(pLeft);
    imgWsInstall->setObjectName(QStringLiteral("imgWsInstall"));
    // The picture is painted at exactly the label's size, so it is shown unscaled.
    imgWsInstall->setGeometry(0, 0, 172, 313);
    imgWsInstall->setPixmap(WizardArt::sidePicture(QSize(172, 313)));
    // The filter catches double-clicks on the picture; eventFilter() passes them to
    // imgWsInstallDblClick().
    imgWsInstall->installEventFilter(this);

    pcWizard = new QStackedWidget(this);
    pcWizard->setObjectName(QStringLiteral("pcWizard"));
    // The page area reaches under the status box, which lies above it; the pages keep their
    // controls clear of that strip.
    pcWizard->setGeometry(174, 0, kPageWidth, kPageHeight);

    mHiba = new QPlainTextEdit(this);
    mHiba->setObjectName(QStringLiteral("mHiba"));
    // The status box fills the strip from 313 to the window's 359 px bottom edge, lying over the
    // lower edge of the page area.
    mHiba->setGeometry(0, 313, 632, 46);
    mHiba->setReadOnly(true);
    mHiba->setFocusPolicy(Qt::NoFocus); // the Tab key skips it
    mHiba->setFont(arial(11, false));

    buildPages();
}

TfMerkantInstall::~TfMerkantInstall()
{
    // The global pointer is reset only while it still names this window, so a second window's
    // pointer is left alone.
    if (fMerkantInstall == this)
        fMerkantInstall = nullptr;
}

void TfMerkantInstall::buildPages()
{
    // Page 0: welcome.
    tsUdv = new QWidget;
    tsUdv->setObjectName(QStringLiteral("tsUdv"));
    title(tsUdv, QStringLiteral("Üdvözöljük az MSSQL \r\ntelepítő programjában"));
    text(tsUdv,
         QStringLiteral("A telepítő futtatja a rendszer számára szükséges MSSQL szerver "
                        "alkalmazást a megfelelő beállításokkal (amennyiben még nincs "
                        "telepítve).\r\n\r\nSikeres telepítés esetén létrehozza az adatbázist, "
                        "majd amennyiben lehetséges, betölti azt alap adatokat."),
         16, 82, 426, 96);
    // Labels collected in fieldLabels_ react to a double-click by passing their own caption to
    // lblSQLEXPREXEDblClick().
    fieldLabels_ << label(tsUdv, "lblDataBaseTyp", QStringLiteral("Adatbázis tipusa:"), 16, 186,
                          150, 18, true);
    CblDataBaseTyp = new QComboBox(tsUdv);
    CblDataBaseTyp->setObjectName(QStringLiteral("CblDataBaseTyp"));
    CblDataBaseTyp->setGeometry(170, 184, 200, 22);
    // The position of each item is the index kept in the wizard's CblDataBaseTyp field.
    CblDataBaseTyp->addItems(InstallWizard::serverTypes());
    fieldLabels_ << label(tsUdv, "lblTERMINAL", QStringLiteral("TERMINAL:"), 16, 212, 150);
    edtTERMINAL = edit(tsUdv, "edtTERMINAL", 170, 210, 200);
    fieldLabels_ << label(tsUdv, "lblINSTANCENAME", QStringLiteral("INSTANCENAME:"), 16, 238, 150,
                          18, true);
    edtINSTANCENAME = edit(tsUdv, "edtINSTANCENAME", 170, 236, 200);
    text(tsUdv, QStringLiteral("Folytatáshoz kérem kattintson a tovább gombra:"), 16, 270, 340, 18);
    btnTovabbUdv = button(tsUdv, "btnTovabbUdv", QStringLiteral("Tovább"), 366, 280);

    // Page 1: server setup.
    tsMssql = new QWidget;
    tsMssql->setObjectName(QStringLiteral("tsMssql"));
    title(tsMssql, QStringLiteral("Az MSSQL szerver \r\nparaméteres telepítése"));
    text(tsMssql, QStringLiteral("Telepítési paraméterek:"), 16, 80, 300, 18);
    fieldLabels_ << label(tsMssql, "lblPIDKEY", QStringLiteral("PIDKEY:"), 16, 104, 90);
    edtPIDKEY = edit(tsMssql, "edtPIDKEY", 110, 102, 330);
    fieldLabels_ << label(tsMssql, "lblADDLOCAL", QStringLiteral("ADDLOCAL:"), 16, 130, 90);
    edtADDLOCAL = edit(tsMssql, "edtADDLOCAL", 110, 128, 120);
    QLabel* secMode = label(tsMssql, "lblSECURITYMODE", QStringLiteral("SEC.MODE"), 240, 130, 66);
    secMode->setToolTip(QStringLiteral("SECURITYMODE"));
    fieldLabels_ << secMode;
    edtSECURITYMODE = edit(tsMssql, "edtSECURITYMODE", 310, 128, 130);
    QLabel* prot = label(tsMssql, "lblPROT", QStringLiteral("PROT:"), 16, 156, 90);
    prot->setToolTip(QStringLiteral("DISABLENETWORKPROTOCOLS"));
    fieldLabels_ << prot;
    cmbDISABLENETWORKPROTOCOLS = new QComboBox(tsMssql);
    cmbDISABLENETWORKPROTOCOLS->setObjectName(QStringLiteral("cmbDISABLENETWORKPROTOCOLS"));
    cmbDISABLENETWORKPROTOCOLS->setGeometry(110, 154, 60, 22);
    cmbDISABLENETWORKPROTOCOLS->addItems({"0", "1", "2"});
    fieldLabels_ << label(tsMssql, "lblSAPWD", QStringLiteral("SAPWD:"), 240, 156, 66, 18, true);
    edtSAPWD = edit(tsMssql, "edtSAPWD", 310, 154, 100);
    // Sets the mask character to code 42, '*', for when showState() switches on password echo.
    edtSAPWD->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    imgKey = new QLabel(tsMssql);
    imgKey->setObjectName(QStringLiteral("imgKey"));
    imgKey->setGeometry(416, 149, 30, 30);
    imgKey->setPixmap(WizardArt::key(QSize(30, 30)));
    imgKey->installEventFilter(this);
    fieldLabels_ << label(tsMssql, "lblSQLEXPREXE",
                          QStringLiteral("Az SQLEXPR.EXE indítási helye:"), 16, 188, 300, 18, true);
    edtSQLEXPREXE = edit(tsMssql, "edtSQLEXPREXE", 16, 208, 400);
    bbtnTallozMssql = browseButton(tsMssql, "bbtnTallozMssql", 420, 207);
    text(tsMssql, QStringLiteral("Folytatáshoz kérem kattintson a tovább gombra:"), 16, 252, 340,
         18);
    btnVisszaMssql = button(tsMssql, "btnVisszaMssql", QStringLiteral("Vissza"), 270, 280);
    btnTovabbMssql = button(tsMssql, "btnTovabbMssql", QStringLiteral("Tovább"), 366, 280);

    // Page 2: database.
    tsDb = new QWidget;
    tsDb->setObjectName(QStringLiteral("tsDb"));
    title(tsDb, QStringLiteral("A rendszer adatbázis \r\nelőkészítése"));
    text(tsDb, QStringLiteral("Az adatbázis létrehozása, majd feltöltése alap adatbázis alapján."),
         16, 76, 426, 18);
    fieldLabels_ << label(tsDb, "lblDataBase", QStringLiteral("Adatbázis neve:"), 16, 102, 150, 18,
                          true);
    edtDataBase = edit(tsDb, "edtDataBase", 170, 100, 150);
    fieldLabels_ << label(tsDb, "lblMdf",
                          QStringLiteral("Adatbázs fájlok (mdf+log) helye (.\\db):"), 16, 126, 420,
                          18, true);
    edtMdf = edit(tsDb, "edtMdf", 16, 144, 400);
    bbtnTallozDb = browseButton(tsDb, "bbtnTallozDb", 420, 143);
    fieldLabels_ << label(tsDb, "lblBak",
                          QStringLiteral("Mentés helye + fájl neve (.\\bak\\merkant_alap.bak):"),
                          16, 170, 420, 18, true);
    edtBak = edit(tsDb, "edtBak", 16, 188, 428);
    fieldLabels_ << label(tsDb, "lblREMOVE", QStringLiteral("REMOVE:"), 16, 216, 70);
    edtREMOVE = edit(tsDb, "edtREMOVE", 90, 214, 100);
    text(tsDb,
         QStringLiteral("Folytatáshoz kérem kattintson a tovább gombra:\r\nA korábban telepített "
                        "MSSQL eltávolításához kattintson az eltávolítás gombra."),
         16, 242, 430, 34);
    btnVisszaDb = button(tsDb, "btnVisszaDb", QStringLiteral("Vissza"), 174, 280);
    btnRemove = button(tsDb, "btnRemove", QStringLiteral("Eltávolítás"), 270, 280);
    btnTovabbDb = button(tsDb, "btnTovabbDb", QStringLiteral("Tovább"), 366, 280);

    // Page 3: finish.
    tsExit = new QWidget;
    tsExit->setObjectName(QStringLiteral("tsExit"));
    title(tsExit, QStringLiteral("A rendszer telepítés\r\nbefejezve"));
    text(tsExit,
         QStringLiteral("Kérem várjon amíg a telepítő befejezi a munkát.\r\n\r\nAz adatbázis "
                        "létrehozása majd alap adatok visszaállítása után a kilépés gomb "
                        "aktíválódik."),
         16, 86, 426, 100);
    text(tsExit, QStringLiteral("Folytatáshoz kérem kattintson a kilépés gombra:"), 16, 252, 340,
         18);
    btnKilep = button(tsExit, "btnKilep", QStringLiteral("Kilépés"), 366, 280);

    // Page 4: the hidden step page.
    tsAdat = new QWidget;
    tsAdat->setObjectName(QStringLiteral("tsAdat"));
    btnInstall = button(tsAdat, "btnInstall", QStringLiteral("Install"), 16, 20, 120);
    btnConnectMaster =
        button(tsAdat, "btnConnectMaster", QStringLiteral("Connect Master"), 16, 52, 120);
    btnCreate = button(tsAdat, "btnCreate", QStringLiteral("Create"), 16, 84, 120);
    btnRestore = button(tsAdat, "btnRestore", QStringLiteral("Restore"), 16, 116, 120);
    btnConnect = button(tsAdat, "btnConnect", QStringLiteral("Connect"), 16, 148, 120);

    // The tab captions of the pages, as the page control knows them.
    const QPair<QWidget*, const char*> pages[] = {
        {tsUdv, "1"}, {tsMssql, "2"}, {tsDb, "3"}, {tsExit, "4"}, {tsAdat, "0"}};
    for (const auto& [page, caption] : pages) {
        page->setWindowTitle(QString::fromLatin1(caption));
        page->setAutoFillBackground(true);
        // Each page takes the window's white palette, so page backgrounds match it.
        page->setPalette(palette());
        pcWizard->addWidget(page);
    }

    // Installed only after every page has been built, so labels from all pages are included.
    for (QLabel* l : fieldLabels_)
        l->installEventFilter(this);

    connect(CblDataBaseTyp, &QComboBox::currentIndexChanged, this, [this] {
        // showFields() sets the combo box while syncing_ is true, so a value coming from the
        // wizard is not sent back to it as an operator change.
        if (!syncing_)
            CblDataBaseTypChange();
    });
    connect(btnTovabbUdv, &QPushButton::clicked, this, [this] { btnTovabbUdvClick(); });
    connect(btnTovabbMssql, &QPushButton::clicked, this, [this] { btnTovabbMssqlClick(); });
    connect(btnVisszaMssql, &QPushButton::clicked, this, [this] { btnVisszaMssqlClick(); });
    connect(btnTovabbDb, &QPushButton::clicked, this, [this] { btnTovabbDbClick(); });
    connect(btnVisszaDb, &QPushButton::clicked, this, [this] { btnVisszaDbClick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
    connect(btnKilep, &QPushButton::clicked, this, [this] { btnKilepClick(); });
    connect(bbtnTallozMssql, &QToolButton::clicked, this, [this] { bbtnTallozMssqlClick(); });
    connect(bbtnTallozDb, &QToolButton::clicked, this, [this] { bbtnTallozDbClick(); });
    connect(btnInstall, &QPushButton::clicked, this, [this] { btnInstallClick(); });
    connect(btnConnectMaster, &QPushButton::clicked, this, [this] { btnConnectMasterClick(); });
    connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
    connect(btnRestore, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
    connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
}

InstallWizard& TfMerkantInstall::wizard()
{
    if (!wizard_) {
        // The database module exists once start-up has finished; a window made without it (a
        // test of the window alone) gets connections of its own.
        platform::MsConnection* master = fGlobalDB ? fGlobalDB->mscMaster : nullptr;
        platform::MsConnection* merkant = fGlobalDB ? fGlobalDB->mscMerkant : nullptr;
        if (!master)
            master = new platform::MsConnection(this);
        if (!merkant)
            merkant = new platform::MsConnection(this);
        // The connections created here have the window as their parent, so they live as long as
        // the window and the wizard that refers to them.
        wizard_ = std::make_unique<InstallWizard>(*master, *merkant);
        connect(wizard_.get(), &InstallWizard::fieldsChanged, this, [this] { showFields(); });
        connect(wizard_.get(), &InstallWizard::stateChanged, this, [this] { showState(); });
        connect(wizard_.get(), &InstallWizard::statusChanged, this, [this] { showStatus(); });
        connect(wizard_.get(), &InstallWizard::captionChanged, this,
                [this] { setWindowTitle(wizard_->caption()); });
        connect(wizard_.get(), &InstallWizard::closeRequested, this, [this] { close(); });
        // The controls are filled at once rather than waiting for the wizard's first signal.
        showFields();
        showState();
    }
    return *wizard_;
}

// Hands an event to the wizard logic with the fields as the operator left them. An error that
// escapes is shown, as the platform shows errors that leave an event handler. While a handler
// runs, the window takes no input: clicks and keys are dropped (not queued), and a handler that
// is reached anyway (a click that was under way) does nothing. A step also disables the pages,
// shows the busy cursor and the elapsed time, and ends early when the operator abandons it.
template <typename Fn> void TfMerkantInstall::run(Fn&& fn, bool step)
{
    // A handler reached while another one runs returns without collecting fields or calling the
    // wizard.
    if (busy_)
        return;
    // wizard() is called before collectFields(), which dereferences wizard_ and would fail if it
    // were still empty.
    InstallWizard& w = wizard();
    collectFields();
    busy_ = true;
    if (step)
        beginStep();
    bool abandoned = false;
    {
        // The blocker covers only objects for which belongsHere() is true, so input elsewhere in
        // the application is not touched.
        const platform::InputBlocker noInput([this](QObject* o) { return belongsHere(o); });
        try {
            fn(w);
        } catch (const platform::StepAbandoned&) {
            abandoned = true;
        } catch (const std::exception& e) {
            // The error box goes through the services' dialogs, the same path the rest of the
            // program uses.
            services().dialogs->messageBox(errorText(e), platform::BoxKind::Error);
        }
        // Input that reached the window meanwhile is dropped now rather than run afterwards.
        QCoreApplication::processEvents();
    }
    if (step)
        endStep();
    busy_ = false;
    // A step can end by being abandoned, or a request can arrive just as it returns. In either
    // case the request is cleared so the next step starts fresh, and with busy_ already false,
    // closeEvent() lets this close through.
    if (abandoned || platform::StepAbandonRequested()) {
        platform::ClearStepAbandon();
        abandoned_ = true;
        close();
    }
}

bool TfMerkantInstall::belongsHere(QObject* o) const
{
    // A widget belongs here when its top-level window is this one, and a native window when it is
    // this window's handle. Any other object does not belong here.
    if (auto* widget = qobject_cast<QWidget*>(o))
        return widget->window() == this;
    if (auto* window = qobject_cast<QWindow*>(o))
        return window == windowHandle();
    return false;
}

QString TfMerkantInstall::elapsedLine(qint64 seconds)
{
    // For example, 3725 s gives "Eltelt idő: 1:02:05", while 125 s gives "Eltelt idő: 2:05".
    // Minutes are padded only when hours are shown, and seconds always are.
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const QString ss = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("Eltelt idő: %1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(ss);
    return QStringLiteral("Eltelt idő: %1:%2").arg(m).arg(ss);
}

void TfMerkantInstall::beginStep()
{
    // Clears any earlier abandon request, so it cannot end this step.
    platform::ClearStepAbandon();
    stepStart_ = services().clock->now();
    elapsed_.clear();
    pcWizard->setEnabled(false);
    setCursor(Qt::WaitCursor);
    elapsedTimer_ = services().timers->createTimer();
    elapsedTimer_->onTick = [this] {
        const qint64 seconds = stepStart_.secsTo(services().clock->now());
        // Ticks before the first whole second add no line, so a short step never shows "0:00".
        if (seconds < 1)
            return;
        elapsed_ = elapsedLine(seconds);
        showStatus();
    };
    elapsedTimer_->start(1000);
}

void TfMerkantInstall::endStep()
{
    // The timer is stopped and released before the line is cleared, so no late tick can write an
    // elapsed line again.
    elapsedTimer_->stop();
    elapsedTimer_.reset();
    elapsed_.clear();
    pcWizard->setEnabled(true);
    unsetCursor();
    // Repaints the status without the elapsed line.
    showStatus();
}

void TfMerkantInstall::closeEvent(QCloseEvent* event)
{
    if (!busy_) {
        QWidget::closeEvent(event);
        return;
    }
    // A step runs: the window closes only when the operator gives it up, and then as soon as the
    // step has stopped waiting.
    event->ignore();
    // If a request already stands, a further close attempt is ignored without asking again.
    if (platform::StepAbandonRequested())
        return;
    // The close is ignored either way. After a yes, run() closes the window once the step returns.
    if (EMsgShow(QStringLiteral("A telepítő még dolgozik. Ha most kilép, a futó lépés félbemarad."
                                "\r\nBiztosan kilép?"),
                 QStringLiteral("&Igen;&Nem")) == 1)
        platform::RequestStepAbandon();
}

void TfMerkantInstall::collectFields()
{
    // Every control is copied, including those on pages not shown, so the wizard always sees the
    // full set.
    WizardFields& f = wizard_->fields();
    f.CblDataBaseTyp = CblDataBaseTyp->currentIndex();
    f.edtTERMINAL = edtTERMINAL->text();
    f.edtINSTANCENAME = edtINSTANCENAME->text();
    f.edtPIDKEY = edtPIDKEY->text();
    f.edtADDLOCAL = edtADDLOCAL->text();
    f.edtSECURITYMODE = edtSECURITYMODE->text();
    f.cmbDISABLENETWORKPROTOCOLS = cmbDISABLENETWORKPROTOCOLS->currentText();
    f.edtSAPWD = edtSAPWD->text();
    f.edtSQLEXPREXE = edtSQLEXPREXE->text();
    f.edtDataBase = edtDataBase->text();
    f.edtMdf = edtMdf->text();
    f.edtBak = edtBak->text();
    f.edtREMOVE = edtREMOVE->text();
}

void TfMerkantInstall::showFields()
{
    const WizardFields& f = wizard_->fields();
    syncing_ = true;
    // Unchanged edits are skipped, which keeps their cursor position and undo history, since
    // setText resets both.
    const auto put = [](QLineEdit* e, const QString& s) {
        if (e->text() != s)
            e->setText(s);
    };
    CblDataBaseTyp->setCurrentIndex(f.CblDataBaseTyp);
    put(edtTERMINAL, f.edtTERMINAL);
    put(edtINSTANCENAME, f.edtINSTANCENAME);
    put(edtPIDKEY, f.edtPIDKEY);
    put(edtADDLOCAL, f.edtADDLOCAL);
    put(edtSECURITYMODE, f.edtSECURITYMODE);
    const int prot = cmbDISABLENETWORKPROTOCOLS->findText(f.cmbDISABLENETWORKPROTOCOLS);
    // Text that matches no item selects the first one, "0".
    cmbDISABLENETWORKPROTOCOLS->setCurrentIndex(prot < 0 ? 0 : prot);
    put(edtSAPWD, f.edtSAPWD);
    put(edtSQLEXPREXE, f.edtSQLEXPREXE);
    put(edtDataBase, f.edtDataBase);
    put(edtMdf, f.edtMdf);
    put(edtBak, f.edtBak);
    put(edtREMOVE, f.edtREMOVE);
    syncing_ = false;
}

void TfMerkantInstall::showState()
{
    const InstallWizard& w = *wizard_;
    const QList<QWidget*> controls = {edtTERMINAL,  edtINSTANCENAME, edtPIDKEY,
                                      edtADDLOCAL,  edtSECURITYMODE, cmbDISABLENETWORKPROTOCOLS,
                                      edtSAPWD,     edtSQLEXPREXE,   edtDataBase,
                                      edtMdf,       edtBak,          edtREMOVE,
                                      btnTovabbUdv, btnVisszaMssql,  btnTovabbMssql,
                                      btnVisszaDb,  btnRemove,       btnTovabbDb,
                                      btnKilep,     btnInstall,      btnConnectMaster,
                                      btnCreate,    btnRestore,      btnConnect};
    // Each control is enabled by its object name. CblDataBaseTyp, the browse buttons and the
    // labels are not in the list, so their state is left as it is.
    for (QWidget* c : controls)
        c->setEnabled(w.isEnabled(c->objectName()));
    edtSAPWD->setEchoMode(w.passwordMasked() ? QLineEdit::Password : QLineEdit::Normal);
    pcWizard->setCurrentIndex(w.page());
}

void TfMerkantInstall::showStatus()
{
    QStringList lines = wizard_->statusLines();
    if (!elapsed_.isEmpty())
        lines << elapsed_;
    mHiba->setPlainText(lines.join(u'\n'));
    // Scrolls to the end, so the newest line stays in view.
    mHiba->verticalScrollBar()->setValue(mHiba->verticalScrollBar()->maximum());
}

void TfMerkantInstall::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centring and the wizard's opening run only on the first show, not each time the window is
    // shown again.
    if (shown_)
        return;
    shown_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

bool TfMerkantInstall::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == imgWsInstall) {
            imgWsInstallDblClick();
            return true;
        }
        if (watched == imgKey) {
            imgKeyDblClick();
            return true;
        }
        // The field labels are checked after the two pictures. A matched double-click is consumed,
        // and every other event goes on to the base class.
        if (auto* l = qobject_cast<QLabel*>(watched); l && fieldLabels_.contains(l)) {
            lblSQLEXPREXEDblClick(l);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfMerkantInstall::FormShow()
{
    // The wizard is given the application's own path, the same path UnattendedSetup takes as
    // executablePath.
    run([](InstallWizard& w) { w.FormShow(QCoreApplication::applicationFilePath()); });
}

void TfMerkantInstall::CblDataBaseTypChange()
{
    run([](InstallWizard& w) { w.CblDataBaseTypChange(); });
}

void TfMerkantInstall::btnTovabbUdvClick()
{
    // true marks a step: the pages are disabled and the busy cursor and elapsed time are shown
    // while it runs.
    run([](InstallWizard& w) { w.btnTovabbUdvClick(); }, true);
}

void TfMerkantInstall::btnTovabbMssqlClick()
{
    run([](InstallWizard& w) { w.btnTovabbMssqlClick(); }, true);
}

void TfMerkantInstall::btnVisszaMssqlClick()
{
    // Page changes, browsing, the type change and exit run as plain handlers, without the step's
    // timer or cursor.
    run([](InstallWizard& w) { w.btnVisszaMssqlClick(); });
}

void TfMerkantInstall::btnTovabbDbClick()
{
    run([](InstallWizard& w) { w.btnTovabbDbClick(); }, true);
}

void TfMerkantInstall::btnVisszaDbClick()
{
    run([](InstallWizard& w) { w.btnVisszaDbClick(); });
}

void TfMerkantInstall::btnRemoveClick()
{
    run([](InstallWizard& w) { w.btnRemoveClick(); }, true);
}

void TfMerkantInstall::btnKilepClick()
{
    run([](InstallWizard& w) { w.btnKilepClick(); });
}

void TfMerkantInstall::bbtnTallozMssqlClick()
{
    run([](InstallWizard& w) { w.bbtnTallozMssqlClick(); });
}

void TfMerkantInstall::bbtnTallozDbClick()
{
    run([](InstallWizard& w) { w.bbtnTallozDbClick(); });
}

void TfMerkantInstall::imgWsInstallDblClick()
{
    run([](InstallWizard& w) { w.imgWsInstallDblClick(); });
}

void TfMerkantInstall::imgKeyDblClick()
{
    run([](InstallWizard& w) { w.imgKeyDblClick(); });
}

void TfMerkantInstall::lblSQLEXPREXEDblClick(QLabel* sender)
{
    if (!sender)
        return;
    const QString caption = sender->text();
    // The caption is captured by reference; run() calls the handler before returning, so the
    // reference stays valid.
    run([&caption](InstallWizard& w) { w.lblSQLEXPREXEDblClick(caption); });
}

void TfMerkantInstall::btnInstallClick()
{
    run([](InstallWizard& w) { w.btnInstallClick(); }, true);
}

void TfMerkantInstall::btnConnectMasterClick()
{
    run([](InstallWizard& w) { w.btnConnectMasterClick(); }, true);
}

void TfMerkantInstall::btnCreateClick()
{
    run([](InstallWizard& w) { w.btnCreateClick(); }, true);
}

void TfMerkantInstall::btnRestoreClick()
{
    run([](InstallWizard& w) { w.btnRestoreClick(); }, true);
}

void TfMerkantInstall::btnConnectClick()
{
    run([](InstallWizard& w) { w.btnConnectClick(); }, true);
}
