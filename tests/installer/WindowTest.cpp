// The installer window offscreen: its real buttons, labels and pictures clicked, and each page
// rendered to a PNG.
#include "WindowFixture.h"
#include "installer/InstallerSettings.h"
#include "installer/uMerkantInstall.h"
#include "platform/sql/ScriptedBackend.h"
#include "runtime/Environment.h"
#include "runtime/uGlobalDB.h"
#include "support/AppFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

// Lets GoogleTest print QString values in failure messages as quoted UTF-8 text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// An empty subclass, so these tests run under the WindowTest suite name with the fixture's setup.
class WindowTest : public WindowFixture {};

TEST_F(WindowTest, WindowOpensOnTheWelcomePage)
{
    EXPECT_EQ(w->size(), QSize(632, 359));
    EXPECT_TRUE(w->windowTitle().startsWith("Merkant telepítő - "));
    EXPECT_EQ(page(), 0);
    auto* types = child<QComboBox>("CblDataBaseTyp");
    // ASSERT, because itemText(2) below needs at least three entries.
    ASSERT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(0), "SQL Server 2005");
    EXPECT_EQ(types->itemText(2), "SQL Server 2019");
    EXPECT_EQ(child<QLineEdit>("edtINSTANCENAME")->text(), "SQLEXPRESSKQ");
    EXPECT_FALSE(child<QLineEdit>("edtTERMINAL")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("edtSAPWD")->echoMode(), QLineEdit::Password);
    // Nothing is connected yet, so the database page's forward button, removal and exit all start
    // disabled.
    EXPECT_FALSE(child<QPushButton>("btnTovabbDb")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnRemove")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnKilep")->isEnabled());
    EXPECT_EQ(child<QWidget>("mHiba")->focusPolicy(), Qt::NoFocus);
    // None of the single-step buttons may be usable at the start; the streamed name shows which
    // one failed.
    for (const char* step :
         {"btnInstall", "btnConnectMaster", "btnCreate", "btnRestore", "btnConnect"})
        EXPECT_FALSE(child<QPushButton>(step)->isEnabled()) << step;

    // Choosing another server type changes the setup path shown.
    types->setCurrentIndex(1);
    EXPECT_TRUE(child<QLineEdit>("edtSQLEXPREXE")->text().endsWith("SQLEXPR2014_x64_ENU.EXE"));
}

TEST_F(WindowTest, GeometryFontsHintsAndCaption)
{
    EXPECT_EQ(w->windowTitle(),
              "Merkant telepítő - " + GetVersionString(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(w->size(), QSize(632, 359));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()); // fixed border
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Only the close button is offered: neither the minimise hint nor the maximise hint may be
    // set.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    EXPECT_EQ(child<QWidget>("pLeft")->width(), 172);
    EXPECT_EQ(child<QWidget>("pLeft")->x(), 0);
    auto* pages = child<QStackedWidget>("pcWizard");
    EXPECT_EQ(pages->size(), QSize(458, 326));
    // right() is x plus width minus one. So 631 puts the page stack's last column at the window's
    // right edge, and with a width of 458 it starts at x 174, two pixels right of the 172-pixel
    // left panel.
    EXPECT_EQ(pages->geometry().right(), 631);
    EXPECT_TRUE(w->findChildren<QTabBar*>().isEmpty()); // no page tabs to click
    // Captions in stack order: the four visible pages carry 1 to 4, and the last page carries 0.
    const QStringList captions = {"1", "2", "3", "4", "0"};
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_EQ(pages->widget(i)->windowTitle(), captions[i]) << i;

    auto* status = child<QPlainTextEdit>("mHiba");
    // The status box spans the full width at the bottom: 313 plus its height of 46 gives the
    // window height of 359.
    EXPECT_EQ(status->geometry(), QRect(0, 313, 632, 46));
    EXPECT_TRUE(status->isReadOnly());
    EXPECT_FALSE(status->focusPolicy() & Qt::TabFocus);
    // The status box lies above the page area, and no page control reaches under it.
    const QList<QWidget*> siblings = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Qt keeps the children list in stacking order, with later entries on top, so a higher index
    // means the status box paints over the page stack.
    EXPECT_GT(siblings.indexOf(status), siblings.indexOf(pages));
    for (QWidget* c : pages->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(c) || qobject_cast<QPushButton*>(c) ||
            qobject_cast<QComboBox*>(c)) {
            // mapTo converts each input's bottom edge into window coordinates, and that edge may
            // not pass row 313, where the status box starts.
            EXPECT_LE(c->mapTo(w, QPoint(0, c->height())).y(), 313)
                << c->objectName().toStdString();
        }
    }

    // Titles: bold Arial of 27 pixels, centred.
    const QStringList titles = {"Üdvözöljük az MSSQL \r\ntelepítő programjában",
                                "Az MSSQL szerver \r\nparaméteres telepítése",
                                "A rendszer adatbázis \r\nelőkészítése",
                                "A rendszer telepítés\r\nbefejezve"};
    // Each title is found by its exact text, CR and LF included. If several labels match, the last
    // one found is checked.
    for (const QString& t : titles) {
        QLabel* found = nullptr;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text() == t)
                found = l;
        ASSERT_NE(found, nullptr) << t.toStdString();
        EXPECT_EQ(found->font().family(), "Arial");
        EXPECT_EQ(found->font().pixelSize(), 27);
        EXPECT_TRUE(found->font().bold());
        EXPECT_TRUE(found->alignment() & Qt::AlignHCenter);
        // Both lines fit into the label with the font that was really found (a substitute for a
        // missing Arial must not clip the second line). Qt's offscreen platform on Windows finds
        // no font at all and draws boxes: nothing to measure there.
        if (QFontInfo(found->font()).family().isEmpty())
            continue;
        // boundingRect, given the label's alignment flags and the text's line break, returns the
        // area both lines need inside the contents rectangle.
        const QRect need = QFontMetrics(found->font())
                               .boundingRect(found->contentsRect(), int(found->alignment()), t);
        EXPECT_LE(need.height(), found->contentsRect().height())
            << t.toStdString() << ", font " << QFontInfo(found->font()).family().toStdString();
        EXPECT_LE(need.width(), found->contentsRect().width())
            << t.toStdString() << ", font " << QFontInfo(found->font()).family().toStdString();
    }

    // Field labels: Arial of 11 pixels, the listed ones bold; captions and hints.
    const struct {
        const char* name;
        const char* caption;
        bool bold;
        const char* hint;
    } labels[] = {
        {"lblDataBaseTyp", "Adatbázis tipusa:", true, ""},
        {"lblTERMINAL", "TERMINAL:", false, ""},
        {"lblINSTANCENAME", "INSTANCENAME:", true, ""},
        {"lblPIDKEY", "PIDKEY:", false, ""},
        {"lblADDLOCAL", "ADDLOCAL:", false, ""},
        {"lblSECURITYMODE", "SEC.MODE", false, "SECURITYMODE"},
        {"lblPROT", "PROT:", false, "DISABLENETWORKPROTOCOLS"},
        {"lblSAPWD", "SAPWD:", true, ""},
        {"lblSQLEXPREXE", "Az SQLEXPR.EXE indítási helye:", true, ""},
        {"lblDataBase", "Adatbázis neve:", true, ""},
        {"lblMdf", "Adatbázs fájlok (mdf+log) helye (.\\db):", true, ""},
        {"lblBak", "Mentés helye + fájl neve (.\\bak\\merkant_alap.bak):", true, ""},
        {"lblREMOVE", "REMOVE:", false, ""},
    };
    for (const auto& l : labels) {
        auto* label = child<QLabel>(l.name);
        // Stops the test here, because the checks below dereference the label; child has already
        // reported the missing name.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(l.caption)) << l.name;
        EXPECT_EQ(label->font().family(), "Arial") << l.name;
        EXPECT_EQ(label->font().pixelSize(), 11) << l.name;
        EXPECT_EQ(label->font().bold(), l.bold) << l.name;
        EXPECT_EQ(label->toolTip(), QString::fromUtf8(l.hint)) << l.name;
    }
}

TEST_F(WindowTest, ClickingThroughTheWholeWizard)
{
    // Forward and back move between pages 0 and 1. The second forward sets up the server page for
    // the password check.
    click("btnTovabbUdv");
    EXPECT_EQ(page(), 1);
    click("btnVisszaMssql");
    EXPECT_EQ(page(), 0);
    click("btnTovabbUdv");
    ASSERT_EQ(page(), 1);

    // Operator's own password reaches the setup command.
    auto* pwd = child<QLineEdit>("edtSAPWD");
    // keyClicks sends real key events, so the field ends up holding exactly what was typed.
    pwd->clear();
    QTest::keyClicks(pwd, "Sajat123");
    // Master answers after the setup command, so one forward click runs exactly one command and
    // moves on to the database page.
    masterUp = true;
    click("btnTovabbMssql");
    ASSERT_EQ(commands.size(), 1);
    // The spaces on both sides match the whole value, not a prefix of a longer password.
    EXPECT_TRUE(commands[0].contains(" SAPWD=Sajat123 "));
    EXPECT_EQ(page(), 2);
    EXPECT_TRUE(child<QPushButton>("btnRemove")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("btnTovabbDb")->isEnabled());

    // The database opens at once, so the step restores over it instead of creating it.
    dbUp = true;
    click("btnTovabbDb");
    EXPECT_EQ(page(), 3);
    EXPECT_TRUE(child<QPushButton>("btnKilep")->isEnabled());
    const QString status = child<QPlainTextEdit>("mHiba")->toPlainText();
    EXPECT_TRUE(status.contains("A(z) merkant adatbázis visszaállítva!"));
    // The database step ends by recording a wait of 2000.
    EXPECT_EQ(waiter.waits.back(), 2000);

    click("btnKilep");
    EXPECT_FALSE(w->isVisible());
}

TEST_F(WindowTest, ShiftDoubleClickUnlocksAndMasks)
{
    auto* pwd = child<QLineEdit>("edtSAPWD");
    auto* terminal = child<QLineEdit>("edtTERMINAL");
    doubleClick("lblTERMINAL"); // no Shift: nothing
    EXPECT_FALSE(terminal->isEnabled());
    // The modifier state comes from the fixture's keys, not from real key events; without Shift
    // the double-click above changed nothing.
    keys.shiftHeld = true;
    doubleClick("lblTERMINAL");
    EXPECT_TRUE(terminal->isEnabled());
    // A Shift double-click on a label toggles its field. For the password this first locks and
    // masks the field, and a second one unlocks it and shows the text.
    doubleClick("lblSAPWD");
    EXPECT_FALSE(pwd->isEnabled());
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
    doubleClick("lblSAPWD");
    EXPECT_TRUE(pwd->isEnabled());
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Normal);
    // The setup-path label toggles the product key field, not a field of its own.
    doubleClick("lblSQLEXPREXE");
    EXPECT_TRUE(child<QLineEdit>("edtPIDKEY")->isEnabled());
}

TEST_F(WindowTest, PicturesOpenTheHiddenPageAndOfferThePassword)
{
    // Shift with Ctrl opens page 4; the same double-click with Shift alone returns to page 0.
    keys.shiftHeld = true;
    keys.ctrlHeld = true;
    doubleClick("imgWsInstall");
    EXPECT_EQ(page(), 4);
    keys.ctrlHeld = false;
    doubleClick("imgWsInstall");
    EXPECT_EQ(page(), 0);

    // Answer 1 accepts the replacement, and the expected password is the one for server type entry
    // 0, the entry selected when the window opens.
    dialogs.answers = {1};
    doubleClick("imgKey");
    EXPECT_EQ(child<QLineEdit>("edtSAPWD")->text(), InstallerSettings::versionSaPassword(0));
}

// Renders the four visible pages into the build folder (copies are kept under docs/).
TEST_F(WindowTest, PagesRenderToPng)
{
    // The output folder comes from a compile-time definition; mkpath also succeeds when the folder
    // already exists.
    const QString out = MERKANT_SCREENSHOT_DIR;
    ASSERT_TRUE(QDir().mkpath(out));
    const auto save = [&](int expectedPage, const char* name) {
        ASSERT_EQ(page(), expectedPage);
        const QImage image = w->grab().toImage();
        // grab renders at the device pixel ratio, so the image is the logical size times that
        // ratio: 632 by 359 at a ratio of 1.0.
        EXPECT_EQ(image.size(), QSize(632, 359) * w->devicePixelRatioF());
        ASSERT_TRUE(image.save(out + "/" + name));
    };
    save(0, "installer-page0-welcome.png");
    // Same flow as the click-through test: page 1 by forward, page 2 once master answers, page 3
    // once the database answers.
    click("btnTovabbUdv");
    save(1, "installer-page1-server.png");
    masterUp = true;
    click("btnTovabbMssql");
    save(2, "installer-page2-database.png");
    dbUp = true;
    click("btnTovabbDb");
    save(3, "installer-page3-finish.png");
}

} // namespace
