/*
 * The transfer window, which owns a logic object and paints its display record onto the widgets
 * built by the page builders. A global pointer holds one window, created on first use.
 * Construction links the logic to the view, builds the pages and then runs the preparation,
 * turning failures into a message. refresh is the one painting path: it copies display fields to
 * the widgets, rebuilds the grid only when the status revision changes, blocks input while a step
 * is busy and sizes the window. showWindow is either modeless or runs a local event loop that
 * closeWindow or a close event ends.
 */
#include "transfer/uGlobalFTP.h"

#include "platform/Error.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

// Set by GlobalFtpWindow on first use (a window with no parent); cleared by the destructor and by
// destroyWindow, so the next call creates a new window.
TfGlobalFTP* fGlobalFTP = nullptr;

const QString TfGlobalFTP::PrepareErrorText =
    QStringLiteral("Hiba a GlobalFTP felület generálása során!\n\r");

TfGlobalFTP& GlobalFtpWindow()
{
    if (!fGlobalFTP)
        fGlobalFTP = new TfGlobalFTP();
    return *fGlobalFTP;
}

TfGlobalFTP::TfGlobalFTP(QWidget* parent, std::function<void()> prepare) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGlobalFTP"));
    setWindowTitle(QStringLiteral("FTP feltöltés"));
    logic.view = this;
    // The widgets must exist before the preparation runs; build also paints the initial display.
    build();
    FormCreate(prepare);
}

TfGlobalFTP::~TfGlobalFTP()
{
    // The global pointer is cleared only when it names this window.
    logic.view = nullptr;
    if (fGlobalFTP == this)
        fGlobalFTP = nullptr;
}

void TfGlobalFTP::FormCreate(const std::function<void()>& prepare)
{
    // Without a prepare function, the operation list comes from the command line; platform::Error
    // and std::exception are reported with PrepareErrorText in front, other exception types
    // propagate, and construction finishes either way.
    try {
        if (prepare)
            prepare();
        else
            PrepareOperationList();
    } catch (const platform::Error& e) {
        EMsgShow(PrepareErrorText + e.message());
    } catch (const std::exception& e) {
        EMsgShow(PrepareErrorText + QString::fromLocal8Bit(e.what()));
    }
}

void TfGlobalFTP::PrepareOperationList()
{
    // value(1) yields an empty string when the program got no argument.
    logic.FormCreate(QCoreApplication::arguments().value(1));
}

// ---- painting the display -------------------------------------------------------------------

void TfGlobalFTP::StatusGridOszlopok()
{
    // clear removes items and header labels; this runs again on every show.
    dbgStatus->clear();
    dbgStatus->setColumnCount(3);
    dbgStatus->setHorizontalHeaderLabels(
        {QStringLiteral("Jel"), QStringLiteral("Művelet"), QStringLiteral("Hiba")});
    // Widths in average character widths: the mark column gets 3 characters plus 12 pixels.
    const int ch = dbgStatus->fontMetrics().averageCharWidth();
    dbgStatus->setColumnWidth(0, 3 * ch + 12);
    dbgStatus->setColumnWidth(1, 35 * ch);
    dbgStatus->setColumnWidth(2, 40 * ch);
}

void TfGlobalFTP::paintRows()
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        // The display rows are read with the same index as rows_.
        const StatusRowView& s = logic.display.rows[i];
        Row& r = rows_[i];
        r.panel->setVisible(s.visible);
        r.label->setText(s.text);
        if (s.kind.isEmpty()) {
            r.image->clear();
            r.tick->hide();
            continue;
        }
        // "OK" picks ok.jpg, "NO" picks no.jpg and any other nonempty kind picks nook.jpg, read
        // from disk on each paint.
        const QString file = ProgramDir + QStringLiteral("images/") +
                             (s.kind == QLatin1String("OK")   ? QStringLiteral("ok.jpg")
                              : s.kind == QLatin1String("NO") ? QStringLiteral("no.jpg")
                                                              : QStringLiteral("nook.jpg"));
        QPixmap picture;
        if (QFileInfo(file).isFile())
            picture.load(file);
        if (!picture.isNull()) {
            r.image->setPixmap(picture);
            r.image->show();
            r.tick->hide();
        } else {
            // Without the picture the row shows its tick box at the left edge.
            r.image->hide();
            r.tick->move(3, r.tick->y());
            // The tick is checked only for "OK".
            r.tick->setChecked(s.kind == QLatin1String("OK"));
            r.tick->show();
        }
    }
}

void TfGlobalFTP::paintGrid()
{
    platform::MemTable& t = logic.cdsMuvelet;
    // An inactive table leaves the grid as it was.
    if (!t.active())
        return;
    // Walking the table moves its cursor, so the record number is kept and restored when above 0.
    const int keep = t.recNo();
    dbgStatus->setRowCount(t.recordCount());
    int row = 0;
    for (t.first(); !t.eof(); t.next(), ++row) {
        const QString mark = t.fieldByName(QStringLiteral("JEL")).asString();
        const QString texts[3] = {mark, t.fieldByName(QStringLiteral("MUVMEGNEV")).asString(),
                                  t.fieldByName(QStringLiteral("HIBA")).asString()};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // Every cell carries the HIBAMEMO text; gridRowChosen reads it from column 0.
            item->setData(Qt::UserRole, t.fieldByName(QStringLiteral("HIBAMEMO")).asString());
            if (c == 0) {
                // Only the mark column is coloured.
                const QColor back = mark == QLatin1String("NO")   ? QColor(Qt::red)
                                    : mark == QLatin1String("OK") ? QColor(0, 255, 0)
                                    : mark == QLatin1String("->") ? QColor(Qt::yellow)
                                                                  : QColor(Qt::white);
                item->setBackground(back);
                item->setForeground(Qt::black);
            }
            dbgStatus->setItem(row, c, item);
        }
    }
    if (keep > 0)
        t.setRecNo(keep);
    // Without a current row the last one is chosen: with 5 records that is row 4.
    if (row > 0 && dbgStatus->currentRow() < 0)
        dbgStatus->setCurrentCell(row - 1, 0);
    gridRowChosen();
}

void TfGlobalFTP::gridRowChosen()
{
    // With no current row the memo box is emptied.
    const int r = dbgStatus->currentRow();
    auto* item = r >= 0 ? dbgStatus->item(r, 0) : nullptr;
    redtHiba->setPlainText(item ? item->data(Qt::UserRole).toString() : QString());
}

void TfGlobalFTP::paintPages()
{
    const TransferDisplay& d = logic.display;
    QWidget* pages[4] = {tsFTP, tsAutoUpdate, tsUpdateTxt, tsBeallitasok};
    // d.page indexes the four pages in this order.
    pcGlobalFTP->setCurrentWidget(pages[static_cast<int>(d.page)]);
    pcGlobalFTP->tabBar()->setVisible(!d.tabsHidden);
    pcMuvelet->setCurrentIndex(d.innerPage);
    for (size_t i = 0; i < 3; ++i)
        radios_[i]->setChecked(d.radios[i]);
    FrissitTipwwCmb->setCurrentIndex(d.comboIndex);
    for (size_t i = 0; i < categoryBoxes_.size(); ++i)
        categoryBoxes_[i]->setChecked(d.categories[i]);
    pnlFejlec1->setText(d.upperHeading);
    pnlFejlec2->setText(d.lowerHeading);
    const QString upper = d.upperLines.join(QLatin1Char('\n'));
    const QString lower = d.lowerLines.join(QLatin1Char('\n'));
    // Text is replaced only when it differs, since setPlainText moves the view back to the start
    // on every refresh.
    if (redtUj->toPlainText() != upper)
        redtUj->setPlainText(upper);
    if (redtRegi->toPlainText() != lower)
        redtRegi->setPlainText(lower);
    // Both boxes use d.fontSize points; only the upper one is bold.
    QFont upperFont(QStringLiteral("Arial"));
    upperFont.setPointSize(d.fontSize);
    upperFont.setBold(true);
    QFont lowerFont = upperFont;
    lowerFont.setBold(false);
    redtUj->setFont(upperFont);
    redtRegi->setFont(lowerFont);
}

void TfGlobalFTP::refresh()
{
    // painting_ stops nested refreshes and tells the inner tab handler to ignore echoes.
    if (painting_)
        return;
    painting_ = true;
    const TransferDisplay& d = logic.display;
    setWindowTitle(d.caption);
    LCimb->setText(d.titles);
    LCimw->setText(d.titles);
    lblFilename->setText(d.fileLabel);
    lblTimeOut->setText(d.idleText);
    // The maximum is at least 1, because a 0..0 range makes QProgressBar show a busy indicator;
    // the value is kept inside the range.
    pbGlobalFTP->setMaximum(std::max(1, d.barMax));
    pbGlobalFTP->setValue(std::clamp(d.barPos, 0, std::max(1, d.barMax)));
    pbGlobalFTP->setVisible(d.normalBarVisible);
    pnlMyProgBarBkg->setVisible(d.secondBarVisible);
    const int bkg = pnlMyProgBarBkg->width();
    // Clamped before the cast: a share past 100 % (or none at all) never overflows the width.
    const double share = std::isfinite(d.secondBarPercent) ? d.secondBarPercent : 0.0;
    // With a 310 pixel frame, 50 % gives 155 pixels, 150 % is held to 308 and NaN gives 0.
    pnlMyProgBarIn->setFixedWidth(static_cast<int>(
        std::clamp(bkg * share / 100.0, 0.0, static_cast<double>(std::max(0, bkg - 2)))));
    edtAkt->setText(d.akt);
    edtMax->setText(d.max);
    edtSzazalek->setText(d.szazalek);
    paintRows();
    // The grid is rebuilt only when logic.statusRevision differs from the one last painted.
    if (paintedRevision_ != logic.statusRevision) {
        paintedRevision_ = logic.statusRevision;
        paintGrid();
    }
    paintPages();
    // While a step runs the window repaints but takes no input.
    if (d.busy != blocking_) {
        // The filter is changed only when the busy state changes; installed on qApp, it sees the
        // events of every widget.
        blocking_ = d.busy;
        if (blocking_)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
    setCursor(d.busy ? Qt::WaitCursor : Qt::ArrowCursor);
    // Size: the main panel is 232 + 25 per row high; the window 34 more, 8 wider.
    if (d.sizingRows > 0) {
        // With 4 rows the main panel is 332 pixels high and the window 366.
        const int mainHeight = static_cast<int>(232 + 25 * d.sizingRows);
        const int mainWidth = d.mainWidth > 0 ? d.mainWidth : DesignWidth - 8;
        // A sizeable window gets a 200 by 200 minimum and no maximum; otherwise its size is fixed.
        if (d.sizeable) {
            setMinimumSize(200, 200);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            resize(mainWidth + 8, mainHeight + 34);
        } else {
            setFixedSize(mainWidth + 8, mainHeight + 34);
        }
    }
    if (d.minimized && isVisible() && !isMinimized())
        showMinimized();
    update();
    painting_ = false;
}

void TfGlobalFTP::takeSettingsInput()
{
    for (size_t i = 0; i < categoryBoxes_.size(); ++i)
        logic.display.categories[i] = categoryBoxes_[i]->isChecked();
}

// ---- showing and closing --------------------------------------------------------------------

void TfGlobalFTP::showWindow(bool modal)
{
    // Single operations show no border icons; the change information is sizeable with its
    // system menu and maximise icon.
    const TransferDisplay& d = logic.display;
    Qt::WindowFlags flags = Qt::Window;
    if (d.sizeable)
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint;
    else if (d.tabsHidden)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Flags are set only when they change, since setWindowFlags hides the window.
    if (windowFlags() != flags)
        setWindowFlags(flags);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    if (!modal) {
        show();
        refresh();
        return;
    }
    // The local loop runs until closeWindow or closeEvent quits it; modalLoop_ points at it only
    // while it runs.
    setWindowModality(Qt::ApplicationModal);
    show();
    refresh();
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec();
    modalLoop_ = nullptr;
    setWindowModality(Qt::NonModal);
}

void TfGlobalFTP::closeWindow()
{
    hide();
    if (modalLoop_)
        modalLoop_->quit();
}

void TfGlobalFTP::destroyWindow()
{
    closeWindow();
    if (fGlobalFTP == this)
        fGlobalFTP = nullptr;
    // The widget is deleted later from the event loop; the global pointer is cleared at once so
    // GlobalFtpWindow never hands out this window.
    deleteLater();
}

void TfGlobalFTP::showEvent(QShowEvent* e)
{
    // On every show the logic runs first, then the columns are reset and the display is painted.
    logic.FormShow();
    StatusGridOszlopok();
    refresh();
    QWidget::showEvent(e);
}

bool TfGlobalFTP::event(QEvent* e)
{
    // The base handler runs first; activation also reaches logic.FormActivate.
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate)
        logic.FormActivate();
    return handled;
}

bool TfGlobalFTP::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        // Mouse, key, wheel and shortcut events for any widget of this window are dropped;
        // painting and timer events still pass.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this)
            return true; // dropped
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void TfGlobalFTP::closeEvent(QCloseEvent* e)
{
    // Closing from the title bar also ends a modal loop.
    if (modalLoop_)
        modalLoop_->quit();
    QWidget::closeEvent(e);
}
