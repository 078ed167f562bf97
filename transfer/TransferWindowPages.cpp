// The transfer window's four pages and their widgets; uGlobalFTP.cpp paints them and carries the
// window's behaviour.
#include "transfer/TransferArt.h"
#include "transfer/uGlobalFTP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Size is set in pixels, not points, so the text fits the fixed pixel geometries that the title
// and row labels get below.
QFont timesBold(int pixels)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

// Read-only and right-aligned; used for the three counters under the progress bars, whose texts
// refresh copies from the display.
QLineEdit* readOnlyEdit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// The object name is set here; each caller connects the clicked signal itself.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// Builds the whole window once: an outer tab widget holding the four pages, a size fixed to the
// design size, the grid columns, and then a first refresh that paints logic.display onto the new
// widgets.
void TfGlobalFTP::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    pcGlobalFTP = new QTabWidget(this);
    pcGlobalFTP->setObjectName(QStringLiteral("pcGlobalFTP"));
    outer->addWidget(pcGlobalFTP);
    tsFTP = buildFtpPage();
    tsAutoUpdate = buildModePage();
    tsUpdateTxt = buildTextPage();
    tsBeallitasok = buildSettingsPage();
    pcGlobalFTP->addTab(tsFTP, QStringLiteral("FTP"));
    pcGlobalFTP->addTab(tsAutoUpdate, QStringLiteral("FrissBeall"));
    pcGlobalFTP->addTab(tsUpdateTxt, QStringLiteral("UpdateTxt"));
    pcGlobalFTP->addTab(tsBeallitasok, QStringLiteral("Beállítások"));
    // The window stays at the design size until refresh sizes it from the display's row count.
    resize(DesignWidth, DesignHeight);
    setFixedSize(DesignWidth, DesignHeight);
    // The grid needs its three columns before refresh fills cells through paintGrid.
    StatusGridOszlopok();
    refresh();
}

QWidget* TfGlobalFTP::buildFtpPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsFTP"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    pnlTop = new QFrame(page);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    // pnlTop has no layout and its children use absolute pixel geometry: picture 2–84, file name
    // at 88, idle time at 108, bars at 130, counters 154–176, all within the 182 pixel height.
    pnlTop->setFixedHeight(182);
    pnlTop->setFrameShape(QFrame::StyledPanel);
    auto* picture = new QLabel(pnlTop);
    picture->setObjectName(QStringLiteral("imgFejlec"));
    picture->setGeometry(2, 2, 318, 82);
    picture->setPixmap(TransferArt::header(QSize(318, 82)));
    // The title: a black shadow under a white text, right-aligned over the picture.
    LCimb = new QLabel(pnlTop);
    LCimb->setObjectName(QStringLiteral("LCimb"));
    LCimw = new QLabel(pnlTop);
    LCimw->setObjectName(QStringLiteral("LCimw"));
    for (QLabel* l : {LCimb, LCimw}) {
        l->setFont(timesBold(27));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setWordWrap(false);
    }
    LCimb->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    LCimw->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The black copy sits 2 pixels right and down as the shadow; it is created first, so the white
    // sibling is stacked above it.
    LCimb->setGeometry(4, 4, 314, 78);
    LCimw->setGeometry(2, 2, 314, 78);

    lblFilename = new QLabel(QStringLiteral("File"), pnlTop);
    lblFilename->setObjectName(QStringLiteral("lblFilename"));
    lblFilename->setGeometry(6, 88, 310, 18);
    lblTimeOut = new QLabel(QStringLiteral("TimeOut: 00:00:00"), pnlTop);
    lblTimeOut->setObjectName(QStringLiteral("lblTimeOut"));
    lblTimeOut->setGeometry(6, 108, 200, 18);
    // Two bars share one rectangle: this standard bar and a sunken frame with a lime inner frame;
    // refresh shows either of them, both or neither from normalBarVisible and secondBarVisible.
    pbGlobalFTP = new QProgressBar(pnlTop);
    pbGlobalFTP->setObjectName(QStringLiteral("pbGlobalFTP"));
    pbGlobalFTP->setRange(0, 100);
    pbGlobalFTP->setTextVisible(false);
    pbGlobalFTP->setGeometry(6, 130, 310, 18);
    pnlMyProgBarBkg = new QFrame(pnlTop);
    pnlMyProgBarBkg->setObjectName(QStringLiteral("pnlMyProgBarBkg"));
    pnlMyProgBarBkg->setFrameShape(QFrame::Panel);
    pnlMyProgBarBkg->setFrameShadow(QFrame::Sunken);
    pnlMyProgBarBkg->setGeometry(6, 130, 310, 18);
    pnlMyProgBarIn = new QFrame(pnlMyProgBarBkg);
    pnlMyProgBarIn->setObjectName(QStringLiteral("pnlMyProgBarIn"));
    pnlMyProgBarIn->setStyleSheet(QStringLiteral("background: lime;"));
    // The inner frame starts 0 wide inside the 1 pixel border; refresh sets its width from
    // secondBarPercent.
    pnlMyProgBarIn->setGeometry(1, 1, 0, 16);
    // The custom bar stays hidden until the display asks for it.
    pnlMyProgBarBkg->hide();
    edtAkt = readOnlyEdit(QStringLiteral("edtAkt"), pnlTop);
    edtMax = readOnlyEdit(QStringLiteral("edtMax"), pnlTop);
    edtSzazalek = readOnlyEdit(QStringLiteral("edtSzazalek"), pnlTop);
    edtAkt->setGeometry(6, 154, 110, 22);
    edtMax->setGeometry(120, 154, 110, 22);
    edtSzazalek->setGeometry(234, 154, 82, 22);
    v->addWidget(pnlTop);

    // Inner tabs: a graphical list of status rows and a table; the chosen index goes into
    // logic.display.innerPage.
    pcMuvelet = new QTabWidget(page);
    pcMuvelet->setObjectName(QStringLiteral("pcMuvelet"));
    auto* graf = new QWidget;
    graf->setObjectName(QStringLiteral("tsGraf"));
    auto* gv = new QVBoxLayout(graf);
    gv->setContentsMargins(4, 4, 4, 4);
    gv->setSpacing(0);
    // One frame per entry of rows_, named from 1; each is 25 pixels high, which matches the 25
    // pixels per row that refresh adds when it sizes the window.
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        r.panel = new QFrame(graf);
        r.panel->setObjectName(QStringLiteral("pnlSor%1").arg(i + 1));
        r.panel->setFixedHeight(25);
        r.tick = new QCheckBox(r.panel);
        r.tick->setObjectName(QStringLiteral("cbSor%1").arg(i + 1));
        r.tick->setGeometry(24, 4, 17, 17);
        // The tick box is disabled and hidden; paintRows shows it, moved to the left edge, only
        // when the status picture cannot be loaded.
        r.tick->setEnabled(false);
        r.tick->hide();
        r.image = new QLabel(r.panel);
        r.image->setObjectName(QStringLiteral("imgSor%1").arg(i + 1));
        r.image->setGeometry(4, 4, 16, 17);
        r.label = new QLabel(r.panel);
        r.label->setObjectName(QStringLiteral("lblSor%1").arg(i + 1));
        r.label->setFont(timesBold(13));
        r.label->setGeometry(26, 3, 290, 19);
        // Rows start hidden; paintRows shows those the display marks visible.
        r.panel->hide();
        gv->addWidget(r.panel);
    }
    // The stretch keeps the rows packed at the top of the page.
    gv->addStretch();
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("tsGrid"));
    auto* tv = new QVBoxLayout(grid);
    tv->setContentsMargins(2, 2, 2, 2);
    dbgStatus = new QTableWidget(grid);
    dbgStatus->setObjectName(QStringLiteral("dbgStatus"));
    dbgStatus->verticalHeader()->hide();
    dbgStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgStatus->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgStatus->setWordWrap(false);
    // Row height follows the font, 6 pixels above its line height.
    dbgStatus->verticalHeader()->setDefaultSectionSize(dbgStatus->fontMetrics().height() + 6);
    redtHiba = new QTextEdit(grid);
    redtHiba->setObjectName(QStringLiteral("redtHiba"));
    redtHiba->setReadOnly(true);
    redtHiba->setFixedHeight(60);
    tv->addWidget(dbgStatus);
    tv->addWidget(redtHiba);
    // A new current cell makes gridRowChosen show that row's HIBAMEMO text in redtHiba.
    connect(dbgStatus, &QTableWidget::currentCellChanged, this, [this] { gridRowChosen(); });
    pcMuvelet->addTab(graf, QStringLiteral("Grafikus"));
    pcMuvelet->addTab(grid, QStringLiteral("Táblázatos"));
    // Only tab changes made by the user are stored: while refresh paints, paintPages calls
    // setCurrentIndex, which emits this signal with the display's own value, and painting_ makes
    // the handler ignore it.
    connect(pcMuvelet, &QTabWidget::currentChanged, this, [this](int index) {
        if (!painting_)
            logic.display.innerPage = index;
    });
    v->addWidget(pcMuvelet, 1);
    return page;
}

QWidget* TfGlobalFTP::buildModePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsAutoUpdate"));
    // The whole page uses 80 % of the default font size.
    QFont small = page->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    page->setFont(small);
    auto* v = new QVBoxLayout(page);
    v->setSpacing(3);
    auto* head =
        new QLabel(QStringLiteral("Automatikus frissítési szolgáltatás beállítások:"), page);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    v->addWidget(head);
    auto* intro = new QLabel(QStringLiteral("Az autómatikus frissítés segítségével naprakész "
                                            "információkat \r\nkaphat a legújabb szoftver "
                                            "változásokról, valamint a legújabb \r\nverzió "
                                            "megjelenéséről."),
                             page);
    // This literal's CR LF pairs are removed so word wrap can flow the text; the texts of the
    // radio buttons instead turn them into line breaks.
    intro->setText(intro->text().remove(QStringLiteral("\r\n")));
    intro->setWordWrap(true);
    v->addWidget(intro);
    const QString captions[3] = {
        QStringLiteral("szoftver és változási információk frissítése (ajánlott)"),
        QStringLiteral("csak a változási információk frissítése"),
        QStringLiteral("frissítések kikapcsolása")};
    const QString texts[3] = {
        QStringLiteral("A szoftver leújabb frissítésének, valamint a hozzá \r\ntartozó változási "
                       "információk letöltése."),
        QStringLiteral("Csak a legújabb változási információ legyen letöltve,\r\na szoftvert majd "
                       "én magam töltöm le."),
        QStringLiteral("Nem kérek frissítéseket ehhez a programhoz.")};
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        auto* pic = new QLabel(page);
        pic->setPixmap(TransferArt::mode(i));
        pic->setFixedSize(32, 32);
        auto* col = new QVBoxLayout;
        radios_[static_cast<size_t>(i)] = new QRadioButton(captions[i], page);
        radios_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("rbFriss%1").arg(i + 1));
        // Auto exclusion is off, so Qt does not uncheck the other buttons itself: a click only
        // reaches RadioValaszt, and paintPages sets the checked state of all three from
        // display.radios.
        radios_[static_cast<size_t>(i)]->setAutoExclusive(false);
        connect(radios_[static_cast<size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { logic.single.RadioValaszt(i); });
        auto* t = new QLabel(
            QString(texts[i]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), page);
        col->addWidget(radios_[static_cast<size_t>(i)]);
        col->addWidget(t);
        // Only the third option also gets a bold warning below its text.
        if (i == 2) {
            auto* warn = new QLabel(QStringLiteral("A frissítések kikapcsolása esetén a gyártó nem "
                                                   "vállal felelősséget a szoftver nem frissített "
                                                   "változatából eredő hibákért!"),
                                    page);
            warn->setWordWrap(true);
            warn->setFont(bold);
            col->addWidget(warn);
        }
        row->addWidget(pic, 0, Qt::AlignTop);
        row->addLayout(col, 1);
        v->addLayout(row);
    }
    v->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = button(QStringLiteral("btnOK"), QStringLiteral("OK"), page);
    auto* cancel = button(QStringLiteral("btnMegsem"), QStringLiteral("Mégsem"), page);
    // OK goes to btnOKClick and Mégsem to CloseWithoutStoring, both on logic.single.
    connect(ok, &QPushButton::clicked, this, [this] { logic.single.btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { logic.single.CloseWithoutStoring(); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    return page;
}

QWidget* TfGlobalFTP::buildSettingsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsBeallitasok"));
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Frissítés típusa"), page));
    FrissitTipwwCmb = new QComboBox(page);
    FrissitTipwwCmb->setObjectName(QStringLiteral("FrissitTipwwCmb"));
    FrissitTipwwCmb->addItem(QStringLiteral("Alap"), QStringLiteral("alap"));
    FrissitTipwwCmb->addItem(QStringLiteral("Teljes"), QStringLiteral("teljes"));
    FrissitTipwwCmb->addItem(QStringLiteral("Üres"), QStringLiteral("ures"));
    // activated fires only on a user choice, not on the setCurrentIndex in paintPages; the current
    // boxes are copied into the display first, then the item data ("alap", "teljes" or "ures", the
    // values UpdatePreset knows) goes to the logic.
    connect(FrissitTipwwCmb, &QComboBox::activated, this, [this](int index) {
        takeSettingsInput();
        logic.single.FrissitTipwwCmbCloseUp(FrissitTipwwCmb->itemData(index).toString());
    });
    top->addWidget(FrissitTipwwCmb, 1);
    v->addLayout(top);
    auto* group = new QGroupBox(QStringLiteral("Részletes beállítások"), page);
    auto* gl = new QGridLayout(group);
    gl->setVerticalSpacing(2);
    const QString others[4] = {QStringLiteral("Számlázó program"), QStringLiteral("Készletkezelő"),
                               QStringLiteral("Bolti pénztár"), QStringLiteral("Munkalap")};
    // On screen in two columns, filled top to bottom.
    int slot = 0;
    // Boxes fill a grid of 7 rows, column after column: category 0 takes slot 0, the four others
    // take slots 1–4, category 1 goes to slot 5 (row 5, column 0), and category 3 to slot 7 (row
    // 0, column 1).
    auto place = [&](QCheckBox* box) {
        gl->addWidget(box, slot % 7, slot / 7);
        ++slot;
    };
    for (size_t i = 0; i < categoryBoxes_.size(); ++i) {
        auto* box = new QCheckBox(UpdateCategories[i].caption, group);
        box->setObjectName(QStringLiteral("cbKat%1").arg(i + 1));
        // Caption and enabled state come from UpdateCategories, in the same order; its ninth entry
        // is disabled.
        box->setEnabled(UpdateCategories[i].enabled);
        categoryBoxes_[i] = box;
        place(box);
        if (i == 0) {
            // The maker's other programs: shown, never chosen.
            for (const QString& o : others) {
                // These boxes are not kept in categoryBoxes_, so takeSettingsInput and paintPages
                // never read or set them.
                auto* other = new QCheckBox(o, group);
                other->setEnabled(false);
                place(other);
            }
        }
    }
    v->addWidget(group);
    v->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = button(QStringLiteral("btnBeallOk"), QStringLiteral("OK"), page);
    auto* cancel = button(QStringLiteral("btnBeallMegsem"), QStringLiteral("Mégsem"), page);
    // The boxes are copied into display.categories before btnBeallOkClick, so the logic sees what
    // the user ticked.
    connect(ok, &QPushButton::clicked, this, [this] {
        takeSettingsInput();
        logic.single.btnBeallOkClick();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { logic.single.CloseWithoutStoring(); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    return page;
}

// The upper box has a fixed 157 pixel height and the lower one takes the rest of the page;
// paintPages supplies the headings, the texts and the font size, which the plus and minus buttons
// change through the logic.
QWidget* TfGlobalFTP::buildTextPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsUpdateTxt"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    pnlFejlec1 = new QLabel(page);
    pnlFejlec1->setObjectName(QStringLiteral("pnlFejlec1"));
    pnlFejlec2 = new QLabel(page);
    pnlFejlec2->setObjectName(QStringLiteral("pnlFejlec2"));
    for (QLabel* h : {pnlFejlec1, pnlFejlec2}) {
        h->setFrameShape(QFrame::Panel);
        h->setFrameShadow(QFrame::Raised);
        h->setMargin(3);
    }
    redtUj = new QTextEdit(page);
    redtUj->setObjectName(QStringLiteral("redtUj"));
    redtRegi = new QTextEdit(page);
    redtRegi->setObjectName(QStringLiteral("redtRegi"));
    for (QTextEdit* t : {redtUj, redtRegi}) {
        t->setReadOnly(true);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setLineWrapMode(QTextEdit::WidgetWidth);
    }
    redtUj->setFixedHeight(157);
    v->addWidget(pnlFejlec1);
    v->addWidget(redtUj);
    v->addWidget(pnlFejlec2);
    v->addWidget(redtRegi, 1);
    auto* bottom = new QHBoxLayout;
    auto* plus = new QToolButton(page);
    plus->setObjectName(QStringLiteral("bbtnPlusz"));
    plus->setIcon(TransferArt::sign(true));
    plus->setToolTip(QStringLiteral("Betűk nagyítása"));
    auto* minus = new QToolButton(page);
    minus->setObjectName(QStringLiteral("bbtnMinusz"));
    minus->setIcon(TransferArt::sign(false));
    minus->setToolTip(QStringLiteral("Betűk kicsinyítése"));
    auto* ok = button(QStringLiteral("btnTxtOK"), QStringLiteral("OK"), page);
    connect(plus, &QToolButton::clicked, this, [this] { logic.single.bbtnPluszClick(); });
    connect(minus, &QToolButton::clicked, this, [this] { logic.single.bbtnMinuszClick(); });
    // OK only hides the window and ends a modal loop, with no call into the logic.
    connect(ok, &QPushButton::clicked, this, [this] { closeWindow(); });
    bottom->addWidget(plus);
    bottom->addWidget(minus);
    bottom->addStretch();
    bottom->addWidget(ok);
    v->addLayout(bottom);
    return page;
}
