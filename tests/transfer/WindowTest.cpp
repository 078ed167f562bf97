// The transfer window painted from its logic: status rows with their pictures or tick boxes,
// the coloured status grid, the settings pages and the change information page. Renders the
// screenshots kept under docs/. The window is made again after a single transfer destroyed it.
#include "transfer/TransferFixture.h"

#include "runtime/Config.h"
#include "transfer/TransferArt.h"
#include "transfer/uGlobalFTP.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

// Each test gets a new window with every FTP and web connect or idle limit set to 5000, and a
// screenshot folder that is known to exist before any save.
class TransferWindow : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        w = std::make_unique<TfGlobalFTP>();
        // The lambda captures this and returns ownCode each time it is called, so a later change
        // to ownCode reaches the window without rebuilding it.
        w->logic.ownVersionCode = [this] { return ownCode; };
        w->logic.ftpTimeoutMs = 5000;
        w->logic.ftpIdleMs = 5000;
        w->logic.web.settings.connectMs = 5000;
        w->logic.web.settings.idleMs = 5000;
        w->logic.web.settings.runnerIdleMs = 5000;
        // mkpath also creates missing parent folders and succeeds when the folder is already
        // there, so save() can write straight into out.
        out = MERKANT_SCREENSHOT_DIR;
        QDir().mkpath(out);
    }
    void TearDown() override
    {
        // The owned window goes first; fGlobalFTP is null when no test made a global window, and
        // delete on a null pointer does nothing.
        w.reset();
        delete fGlobalFTP; // a window GlobalFtpWindow() made
        // Widgets released with deleteLater are only destroyed when DeferredDelete events are
        // delivered, so sending them here keeps such windows from living past the base TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TransferFixture::TearDown();
    }
    // Finds a descendant of the window by object name and type; it returns nullptr when no widget
    // of type T has that name.
    template <typename T> T* child(const char* name) const
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // The picture is written as out/name, and a failed write fails the test through a non-fatal
    // check.
    void save(const QString& name) { EXPECT_TRUE(w->grab().toImage().save(out + "/" + name)); }

    std::unique_ptr<TfGlobalFTP> w;
    QString out;
};

TEST_F(TransferWindow, UpdateRowsShowTheirPicturesDuringTheRun)
{
    startUpdateServer();
    ASSERT_TRUE(TransferArt::writeStatusImages(ProgramDir + "images"));
    bool shot = false;
    // The callback has to fire while the FtpMuvelet call below is still running, because shot is
    // checked right after that call returns; shot limits the checks to the first wait in which row
    // index 2 reads NOOK.
    waiter.onWait = [&](int) {
        if (!shot && w->logic.display.rows[2].kind == "NOOK") {
            shot = true;
            // The status pictures were written before the run, so row 1 shows its picture label
            // and keeps its tick box hidden.
            EXPECT_TRUE(child<QLabel>("imgSor1")->isVisible());
            EXPECT_FALSE(child<QCheckBox>("cbSor1")->isVisible());
            // No input meanwhile: a click on the inner pages is dropped.
            QTest::mouseClick(child<QTabWidget>("pcMuvelet")->tabBar(), Qt::LeftButton, {},
                              child<QTabWidget>("pcMuvelet")->tabBar()->tabRect(1).center());
            EXPECT_EQ(child<QTabWidget>("pcMuvelet")->currentIndex(), 0);
            save("transfer-update-rows.png");
        }
    };
    // The call returns only after the run has ended, so every check below reads the final state of
    // the window.
    w->FtpMuvelet("UPDATE", {}, {}, {}, false, "/pub/update", {}, "/pub/txt");
    EXPECT_TRUE(shot);
    // The fifth row reports its step as OK once the run is over.
    EXPECT_EQ(child<QLabel>("lblSor5")->text(), "5. FTP kapcsolat bontása ... OK");
    QTest::mouseClick(child<QTabWidget>("pcMuvelet")->tabBar(), Qt::LeftButton, {},
                      child<QTabWidget>("pcMuvelet")->tabBar()->tabRect(1).center());
    // The same click that was dropped during the run now changes the page.
    EXPECT_EQ(child<QTabWidget>("pcMuvelet")->currentIndex(), 1); // input again after the run
    EXPECT_EQ(w->windowTitle(), "merkant frissítése");
    // The expected height is given as a sum: 232 + 125 + 34 = 391 pixels.
    EXPECT_EQ(w->height(), 232 + 25 * 5 + 34);
    // After the run, merkant100600.zip sits at path() and holds all 200000 bytes.
    EXPECT_EQ(readBytes(path("merkant100600.zip")).size(), 200000);
}

TEST_F(TransferWindow, MissingPicturesFallBackToTickBoxes)
{
    startUpdateServer();
    // No status pictures are written in this test, so each row falls back to its tick box.
    w->FtpMuvelet("CHECKUPDATE", {}, {}, {}, false, {}, {}, {});
    // Row 1 ended "NO" (no web server is set) and shows an unchecked tick box.
    auto* tick = child<QCheckBox>("cbSor1");
    // isHidden reads only the widget's own hide flag, so these checks hold whether or not the
    // window is still on screen after the run.
    EXPECT_FALSE(tick->isHidden());
    EXPECT_EQ(tick->x(), 3);
    EXPECT_FALSE(tick->isChecked());
    EXPECT_TRUE(child<QLabel>("imgSor1")->isHidden());

    // Row index 0 belongs to cbSor1, so a later OK for that row ticks the same box that the run
    // left unticked.
    w->logic.AllapotKijelez("OK", 0, "1. Új verzió keresése ... OK");
    EXPECT_TRUE(tick->isChecked());
}

TEST_F(TransferWindow, StatusGridColoursTheMarks)
{
    startUpdateServer();
    // The first queued file is never written, so its upload fails; the second is written first and
    // exists when it is sent.
    queue("UPLOAD", path("nincs.xml"), "/pub/");
    put(path("be.xml"), "<be/>");
    queue("UPLOAD", path("be.xml"), "/pub/");
    // The window has its own logic, so the list queued on the fixture's logic is copied into it by
    // saving it to bytes and loading them back.
    w->logic.cdsGlobalFtp.loadFromBytes(logic.cdsGlobalFtp.saveToBytes());
    dialogs.answers = {1}; // keep the window open on the grid
    w->MuveletFuttat({}, false, false, false);
    // This adds one more line, marked "->", after the run has finished.
    w->logic.StatuszSorUj("->", "Letöltés: merkant100600.zip");
    auto* grid = child<QTableWidget>("dbgStatus");
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Művelet");
    const auto colour = [&](int row) { return grid->item(row, 0)->background().color(); };
    // Row 0 is pure green, the failed row 1 is red, and the added "->" line in the last row is
    // yellow.
    EXPECT_EQ(colour(0), QColor(0, 255, 0));
    EXPECT_EQ(colour(1), QColor(Qt::red));
    EXPECT_EQ(colour(5), QColor(Qt::yellow));
    EXPECT_EQ(grid->item(1, 1)->background().style(), Qt::NoBrush); // only the mark column
    // Selecting the failed row puts its error text into redtHiba and switches pcMuvelet to page
    // index 1.
    grid->setCurrentCell(1, 0);
    EXPECT_TRUE(child<QTextEdit>("redtHiba")->toPlainText().contains("nem létezik!"));
    EXPECT_EQ(child<QTabWidget>("pcMuvelet")->currentIndex(), 1);
    save("transfer-status-grid.png");
}

TEST_F(TransferWindow, SettingsPagesRender)
{
    g_ftpserver = "x";
    g_ftpuser = "u";
    g_ftppwd = "p";
    // With FLayoutOnly set, the call returns once the page is built, and the test itself shows the
    // window before each screenshot; the modal test below runs without this flag.
    w->logic.single.FLayoutOnly = true;
    // The stored KQFTP value txtupdate is what checks rbFriss2 when the page opens.
    ConfigWrite("KQFTP", "txtupdate");
    w->FtpMuvelet("AUTOUPDATE", {}, {}, {}, false, {}, {}, {});
    EXPECT_TRUE(w->findChild<QRadioButton*>("rbFriss2")->isChecked());
    EXPECT_FALSE(w->findChild<QRadioButton*>("rbFriss1")->isChecked());
    w->show();
    save("transfer-update-mode.png");
    w->findChild<QRadioButton*>("rbFriss3")->click();
    w->findChild<QPushButton*>("btnOK")->click();
    // ConfigRead loads the stored value into Param0; rbFriss3 confirmed with btnOK stores
    // noupdate.
    ConfigRead("KQFTP");
    EXPECT_EQ(Param0, "noupdate");

    // The same window is used again, now for the category page.
    w->FtpMuvelet("UPDATETIP", {}, {}, {}, false, {}, {}, {});
    EXPECT_TRUE(child<QCheckBox>("cbKat1")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("cbKat5")->isChecked());
    w->show();
    save("transfer-update-categories.png");
    child<QCheckBox>("cbKat5")->click();
    w->findChild<QPushButton*>("btnBeallOk")->click();
    // cbKat5 starts unchecked, and the list is kept with a comma at both ends.
    EXPECT_EQ(UpdateKategoriak, ",EXE,INFO,FR3,SQL,IMG,LEKALT,MEZOMEGNEV,");
}

TEST_F(TransferWindow, ChangeInformationPageRenders)
{
    g_ftpserver = "x";
    g_ftpuser = "u";
    g_ftppwd = "p";
    // The file holds three bracketed sections, 100700, 100600 and 100512, newest first, each
    // followed by its own lines, all ending in CRLF.
    writeBytes(path("updatetxt_merkant.ini"),
               "[100700] 1.0.07.00 verzi\xf3\r\n- \xdaj export a sz\xe1ml\xe1khoz\r\n"
               "- Gyorsabb FTP felt\xf6lt\xe9s\r\n[100600] 1.0.06.00 verzi\xf3\r\n"
               "- Friss\xedt\xe9si be\xe1ll\xedt\xe1sok\r\n[100512] 1.0.05.12 verzi\xf3\r\n"
               "- Els\xf5 kiad\xe1s\r\n");
    w->logic.single.FLayoutOnly = true;
    w->FtpMuvelet("UPDATETXT", {}, {}, {}, false, {}, {}, {});
    // The newest section heads redtUj and the oldest heads redtRegi.
    EXPECT_TRUE(child<QTextEdit>("redtUj")->toPlainText().startsWith("[100700]"));
    EXPECT_TRUE(child<QTextEdit>("redtRegi")->toPlainText().startsWith("[100512]"));
    EXPECT_EQ(child<QLabel>("pnlFejlec1")->text(),
              "merkant legújabb, még nem telepített frissítései:");
    EXPECT_EQ(w->width(), 488);
    w->show();
    save("transfer-change-information.png");
    const int size = child<QTextEdit>("redtUj")->font().pointSize();
    // One press of bbtnPlusz makes both text boxes one point larger together.
    w->findChild<QToolButton*>("bbtnPlusz")->click();
    EXPECT_EQ(child<QTextEdit>("redtUj")->font().pointSize(), size + 1);
    EXPECT_EQ(child<QTextEdit>("redtRegi")->font().pointSize(), size + 1);
}

// The settings pages are shown modally: the entry returns when a button closes the window.
TEST_F(TransferWindow, ModalPagesReturnWhenClosed)
{
    g_ftpserver = "x";
    g_ftpuser = "u";
    g_ftppwd = "p";
    ConfigWrite("KQFTP", "fullupdate");
    // A zero-delay timer runs in the event loop of the modal page, so the clicks happen while
    // FtpMuvelet is still blocked waiting for the window to close.
    QTimer::singleShot(0, [this] {
        EXPECT_TRUE(w->isVisible());
        w->findChild<QRadioButton*>("rbFriss3")->click();
        w->findChild<QPushButton*>("btnMegsem")->click();
    });
    // Closing the window with btnMegsem makes the call return false and hides the window.
    EXPECT_FALSE(w->FtpMuvelet("AUTOUPDATE", {}, {}, {}, false, {}, {}, {}));
    EXPECT_FALSE(w->isVisible());
    ConfigRead("KQFTP");
    EXPECT_EQ(Param0, "fullupdate"); // "Mégsem" stores nothing
}

// The window's activation with a list file that cannot be read tells the operator and lets no
// error out of the event handler; nothing runs.
TEST_F(TransferWindow, ActivationWithADamagedListFileTellsAndRunsNothing)
{
    const QString file = path("lista/cdsGlobalFtp.cds");
    put(file, "nem lista");
    // The second constructor argument runs FormCreate on the damaged file; other is a separate
    // window on the stack, apart from w.
    TfGlobalFTP other(nullptr, [&] { other.logic.FormCreate(file); });
    other.logic.view = &view; // the run would close the real window
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers the event at once, so the single message is already recorded when the
    // call returns.
    EXPECT_NO_THROW(QApplication::sendEvent(&other, &activate));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith("Hiba a(z) \"" + file +
                                                      "\" műveleti lista betöltése során!"));
    // The operation list stays empty and view records no close, so nothing ran.
    EXPECT_EQ(other.logic.cdsMuvelet.recordCount(), 0);
    EXPECT_EQ(view.closes, 0);
}

// The single upload destroys the window at its end; the next use gets a new window, prepared as
// at start-up, that runs the next operation.
TEST_F(TransferWindow, TheWindowIsCreatedAgainAfterASingleTransferDestroyedIt)
{
    startFtp();
    g_ftpserver = ftpServer();
    g_ftpuser = "user";
    g_ftppwd = "pass";
    QDir().mkpath(ftp.path("be"));
    put(path("ki/1.xml"), "1");
    put(path("ki/2.xml"), "2");
    // There is no global window before the first call to GlobalFtpWindow().
    ASSERT_EQ(fGlobalFTP, nullptr);
    // A QPointer becomes null when its object is destroyed, which lets the test see the window go
    // away.
    QPointer<TfGlobalFTP> first = &GlobalFtpWindow();
    EXPECT_EQ(first.data(), fGlobalFTP);
    EXPECT_EQ(&GlobalFtpWindow(), first.data()); // the same window while it lives
    first->FtpMuvelet("UPLOAD", {}, path("ki/1.xml"), {}, false, {}, "/be/", {});
    // The single upload clears fGlobalFTP when it ends, but the widget itself is only gone after
    // DeferredDelete events are delivered.
    EXPECT_EQ(fGlobalFTP, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // fGlobalFTP is null now, so this call makes a new window with its operation list active and
    // its view set to itself.
    TfGlobalFTP& second = GlobalFtpWindow();
    EXPECT_EQ(&second, fGlobalFTP);
    EXPECT_TRUE(second.logic.cdsGlobalFtp.active()); // its operation list is prepared
    EXPECT_EQ(second.logic.view, &second);
    second.FtpMuvelet("UPLOAD", {}, path("ki/2.xml"), {}, false, {}, "/be/", {});
    // Both files reach the server: one from each window.
    EXPECT_EQ(readBytes(ftp.path("be/1.xml")), "1");
    EXPECT_EQ(readBytes(ftp.path("be/2.xml")), "2");
    EXPECT_EQ(second.logic.display.rows[1].kind, "OK");
    EXPECT_TRUE(dialogs.messages().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The second single upload also clears fGlobalFTP when it ends.
    EXPECT_EQ(fGlobalFTP, nullptr);
}
