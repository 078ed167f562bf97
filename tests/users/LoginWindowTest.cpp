// The login dialog offscreen, driven through its own widgets against the user tables in SQLite:
// program and group lists, choosing a user, the password check with its three attempts, the
// Shift login, the bottom panel, failures while showing, the form's make-up and a screenshot.
#include "platform/memtable/MemTable.h"
#include "platform/sql/ScriptedBackend.h"
#include "runtime/Globals.h"
#include "runtime/uDataModule.h"
#include "runtime/uGlobalDB.h"
#include "runtime/uGlobalRutins.h"
#include "support/AppFixture.h"
#include "support/ComboChoice.h"
#include "support/SqlFixture.h"
#include "users/ApplyJogMaszk.h"
#include "users/KomponensJog.h"
#include "users/UserTables.h"
#include "users/uLogin.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Lets GoogleTest print QString values in failure messages, quoted and converted to UTF-8, instead
// of as raw bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using Kind = platform::FakeDialogs::Kind;

namespace {

// Seeds the user tables so that each test can pick groups and users by name; the form under test
// is the global login form, which the fixture must already have created.
class LoginWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Right names, looked up by the right id of a user: right 2 shows as "Pénztáros" beside
        // Kiss Anna.
        sql.exec("INSERT INTO JOGOSULTSAG VALUES (1, 'Rendszergazda'), (2, 'Pénztáros')");
        // Program 3 is stored in lower case so that a name matched in upper case never finds it;
        // 1234 makes an identifier wider than three digits per part.
        sql.exec("INSERT INTO PROGRAM VALUES (1, 'SZAMLA'), (2, 'RAKTAR'), (3, 'leltar'), "
                 "(1234, 'NAGY')");
        // Columns are id, name and program id; program 0 marks groups listed for every program.
        // Names repeat on purpose: "Pénztár" under programs 1 and 2, and "Raktár"/"raktár" under
        // programs 2 and 1, so matching by name must also match the program.
        sql.exec("INSERT INTO CSOPORT VALUES (1, 'Közös', 0), (2, 'Pénztár', 1), "
                 "(3, 'Raktár', 2), (4, 'Számlázó', 1), (5, 'Bolt ''A''', 1), "
                 "(6, 'Pénztár', 2), (7, 'raktár', 1), (1000, 'Nagy csoport', 1234)");
        // Columns are program, group, user id, name, password and right id. Raktáros belongs to
        // group 2 but to program 2, so the list for program 1 leaves it out, while Mindenes, of
        // program 0, is listed. ÁGI and ági differ only in case.
        sql.exec("INSERT INTO FELHASZNALO VALUES "
                 "(1, 2, 15, 'Kiss Anna', 'titok', 2), "
                 "(0, 2, 3, 'Mindenes', 'm', 1), "
                 "(0, 1, 1, 'Közös Béla', 'kb', 1), "
                 "(2, 2, 7, 'Raktáros', 'r', 1), "
                 "(1, 2, 16, 'Üres', '', 2), "
                 "(1, 4, 17, 'ÁGI', 'a1', 1), "
                 "(1, 4, 18, 'ági', 'a2', 2), "
                 "(1, 5, 19, 'O''Neil', 'q', 1), "
                 "(1, 6, 20, 'Más Pénztáros', 'mp', 2), "
                 "(1, 7, 21, 'Raktári Rita', 'rr', 1), "
                 "(1234, 1000, 1005, 'Nagy Péter', 'np', 1)");
        // Matched in upper case against PROGRAM, so "Szamla" finds SZAMLA with id 1; the window
        // title is also built from it.
        ProgramName = QStringLiteral("Szamla");
        // Compared with the maker workstation list in settings.ini by the Shift tests.
        TerminalName = QStringLiteral("GEP1");
        w = fLogin;
        ASSERT_NE(w, nullptr);
    }

    void TearDown() override
    {
        // No password of the fixture ever reaches a message.
        for (const auto& r : dialogs.records)
            for (const char* secret : {"titok", "a1", "a2", "np", "kb"})
                EXPECT_FALSE(r.text.contains(QLatin1String(secret))) << r.text.toStdString();
        w->hide();
        AppFixture::TearDown();
    }

    // Showing runs the form's FormShow handler, which reloads the tables and refills the group
    // list, so every call starts from the database as it is then.
    void show() { w->show(); }

    // Item texts of a combo box in list order, so that list contents and order are checked
    // together.
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    // Picks an item as from the drop-down list, unlike typing into the edit line, which the tests
    // below show does not select a user.
    void choose(QComboBox* box, const QString& text) { ChooseInCombo(box, text); }

    // The field is cleared first so that every attempt sends only the given text as key presses.
    void typePassword(const QString& text)
    {
        w->eJelszo->clear();
        QTest::keyClicks(w->eJelszo, text);
    }

    // One complete attempt: group, user, password, then a click on Belépés.
    void login(const QString& group, const QString& user, const QString& password)
    {
        choose(w->cbCsop, group);
        choose(w->cbNev, user);
        typePassword(password);
        QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    }

    // Texts of the message boxes shown so far, oldest first.
    QStringList boxes() const { return dialogs.texts(Kind::Box); }

    // Lists the maker workstations in the program directory's settings.ini, with CRLF line ends;
    // on a failed open the ASSERT ends only this helper, not the test.
    void makerWorkstation(const QString& names)
    {
        QFile f(ProgramDir + "settings.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Workstations]\r\nMaker=%1\r\n").arg(names).toUtf8());
    }

    // Builds the SQLite database from the users_tables.sql script.
    SqliteFixture sql{{QStringLiteral("users_tables.sql")}};
    TfLogin* w = nullptr;
};

// Each of the three attempts of one showing gives one of these in turn: 2 left, 1 left, then
// locked.
const QString kWrong2 = "Hibás Jelszó!\n\rMár csak 2 alkalommal próbálkozhat!";
const QString kWrong1 = "Hibás Jelszó!\n\rMár csak 1 alkalommal próbálkozhat!";
const QString kLocked = "Többszörös hibás próbálkozás!\n\rIndítsa újra a programot!";

// Groups of program 1 and of program 0 come in table order; Raktár and the second Pénztár are left
// out because they belong to program 2.
TEST_F(LoginWindowTest, ShowingListsTheGroupsOfTheProgramAndOfEveryProgram)
{
    show();
    EXPECT_EQ(w->windowTitle(), "Szamla belépés:");
    EXPECT_EQ(items(w->cbCsop),
              QStringList({"Közös", "Pénztár", "Számlázó", "Bolt 'A'", "raktár"}));
    EXPECT_EQ(w->cbCsop->currentText(), "");
    // The program id found for "Szamla" is kept as text.
    EXPECT_EQ(w->logic().ProgId, "1");
    EXPECT_TRUE(dialogs.records.empty());
    EXPECT_TRUE(fGlobalRutins->ConfigConnected);
}

TEST_F(LoginWindowTest, UsersOfEveryProgramAreListedOnlyInTheirOwnGroup)
{
    show();
    choose(w->cbCsop, "Pénztár");
    // The first "Pénztár", id 2 of program 1, is chosen, not id 6 of program 2.
    EXPECT_EQ(w->logic().CsopId, "2");
    // Listed by group and program: Mindenes of program 0 is in, Raktáros of program 2 is out.
    EXPECT_EQ(items(w->cbNev), QStringList({"Kiss Anna", "Mindenes", "Üres"}));
    choose(w->cbCsop, "Közös");
    EXPECT_EQ(items(w->cbNev), QStringList({"Közös Béla"}));
    choose(w->cbCsop, "Bolt 'A'");
    EXPECT_EQ(items(w->cbNev), QStringList({"O'Neil"}));
    // "Raktár" of program 2 comes first in the table and matches ignoring case; the group of
    // this program is the one chosen.
    choose(w->cbCsop, "raktár");
    EXPECT_EQ(w->logic().CsopId, "7");
    EXPECT_EQ(items(w->cbNev), QStringList({"Raktári Rita"}));
}

TEST_F(LoginWindowTest, ChoosingAUserShowsItsIdentifierAndRight)
{
    show();
    choose(w->cbCsop, "Pénztár");
    choose(w->cbNev, "Kiss Anna");
    // Program, group and user ids, each padded to three digits: 1, 2, 15 give "001002015".
    EXPECT_EQ(w->eAzon->text(), "001002015");
    EXPECT_EQ(w->eJog->text(), "Pénztáros");
    choose(w->cbNev, "Mindenes");
    EXPECT_EQ(w->eAzon->text(), "000002003");
    // Mindenes has right 1, so the right shown changes with the user.
    EXPECT_EQ(w->eJog->text(), "Rendszergazda");
}

TEST_F(LoginWindowTest, TheRightPasswordLogsTheChosenUserIn)
{
    show();
    login("Pénztár", "Kiss Anna", "titok");
    // A successful login leaves its identifier in BelepesAzon and hides the form without a
    // message.
    EXPECT_EQ(BelepesAzon, "001002015");
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(LoginWindowTest, EnterInThePasswordFieldActsAsBelepes)
{
    show();
    choose(w->cbCsop, "Bolt 'A'");
    choose(w->cbNev, "O'Neil");
    typePassword("q");
    QTest::keyClick(w->eJelszo, Qt::Key_Return);
    EXPECT_EQ(BelepesAzon, "001005019");
    EXPECT_FALSE(w->isVisible());
}

TEST_F(LoginWindowTest, TwoWrongPasswordsCountDownThenTheRightOneLogsIn)
{
    show();
    // "Titok" differs from "titok" only in case and still uses an attempt.
    login("Pénztár", "Kiss Anna", "Titok");
    EXPECT_TRUE(w->isVisible());
    typePassword("tit");
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    EXPECT_EQ(boxes(), QStringList({kWrong2, kWrong1}));
    for (const auto& r : dialogs.records)
        EXPECT_EQ(r.boxKind, platform::BoxKind::Warning);
    // No wrong attempt touches the identifier.
    EXPECT_EQ(BelepesAzon, "");
    typePassword("titok");
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    EXPECT_EQ(BelepesAzon, "001002015");
    EXPECT_FALSE(w->isVisible());
}

TEST_F(LoginWindowTest, ThreeWrongPasswordsLockOutAndTheNextShowingStartsAgain)
{
    show();
    // The next two clicks send the same wrong password again, using up the remaining attempts.
    login("Pénztár", "Kiss Anna", "a");
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    EXPECT_EQ(boxes(), QStringList({kWrong2, kWrong1, kLocked}));
    // The lock-out sets the identifier to "X" and closes the form.
    EXPECT_EQ(BelepesAzon, "X");
    EXPECT_FALSE(w->isVisible());

    dialogs.records.clear();
    show();
    // A new showing gives back all three attempts, so the first wrong one again reports two left.
    EXPECT_EQ(w->logic().Probalkozas, 3);
    login("Pénztár", "Kiss Anna", "b");
    EXPECT_EQ(boxes(), QStringList({kWrong2}));
}

// Each case: the password typed for a user chosen from the list; whether it logs in.
TEST_F(LoginWindowTest, PasswordsAreComparedAsStoredAndAsTyped)
{
    // One case per row; each row runs on a fresh showing, so its single attempt always counts from
    // three.
    const struct {
        const char* group;
        const char* user;
        const char* typed;
        const char* result; // BelepesAzon afterwards; "" when refused
    } cases[] = {
        {"Pénztár", "Üres", "", ""},            // empty stored password: an empty entry is blank
        {"Pénztár", "Üres", "   ", ""},         // and so is one of blanks
        {"Pénztár", "Üres", "x", ""},           // any other entry differs
        {"Pénztár", "Kiss Anna", "titok ", ""}, // a trailing blank is part of the password
        {"Pénztár", "Kiss Anna", " titok", ""}, // a leading one too
        {"Pénztár", "Kiss Anna", "TITOK", ""},  // letter case counts
        {"Számlázó", "ági", "a1", ""},          // the other "ÁGI"'s password
        {"Számlázó", "ági", "a2", "001004018"}, // accented names differing in case stay apart
        {"Számlázó", "ÁGI", "a1", "001004017"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / '" + c.typed + "'");
        // Cleared so that a refused case reads as "" however the previous case ended.
        BelepesAzon.clear();
        show();
        login(QString::fromUtf8(c.group), QString::fromUtf8(c.user), QString::fromUtf8(c.typed));
        EXPECT_EQ(BelepesAzon, QString::fromUtf8(c.result));
        // The form stays open exactly when the login was refused.
        EXPECT_EQ(w->isVisible(), *c.result == '\0');
        // Hidden so that the next show starts the case again from FormShow.
        w->hide();
    }
}

TEST_F(LoginWindowTest, AUserTypedButNotChosenLeavesThePreviousUserInForce)
{
    show();
    choose(w->cbCsop, "Pénztár");
    // No user chosen yet: every attempt fails.
    QTest::keyClicks(w->cbNev->lineEdit(), "Kiss Anna");
    typePassword("titok");
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    EXPECT_EQ(boxes(), QStringList({kWrong2}));

    // Mindenes chosen, then Kiss Anna typed over it: Mindenes's password still decides.
    choose(w->cbNev, "Mindenes");
    // The edit line is emptied and retyped without choosing from the list, so the selection stays
    // on Mindenes.
    w->cbNev->lineEdit()->clear();
    QTest::keyClicks(w->cbNev->lineEdit(), "Kiss Anna");
    typePassword("titok");
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    EXPECT_EQ(boxes(), QStringList({kWrong2, kWrong1}));
    typePassword("m");
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    // Mindenes's password logs in with Mindenes's identifier, not Kiss Anna's.
    EXPECT_EQ(BelepesAzon, "000002003");
}

TEST_F(LoginWindowTest, AMissingGroupOrUserIsAskedForWithoutUsingAnAttempt)
{
    show();
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    EXPECT_EQ(boxes(), QStringList({"Kérem válasszon csoportot!"}));
    // The handler moves the focus to the box it asks for.
    EXPECT_EQ(w->focusWidget(), w->cbCsop);

    choose(w->cbCsop, "Pénztár");
    // A name of blanks only counts as no user chosen.
    QTest::keyClicks(w->cbNev->lineEdit(), "  ");
    // Focus is moved away first so that the check below shows the handler moving it to cbNev.
    w->eJelszo->setFocus();
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    EXPECT_EQ(boxes(),
              QStringList({"Kérem válasszon csoportot!", "Kérem válasszon felhasználót!"}));
    EXPECT_EQ(w->focusWidget(), w->cbNev);
    // Neither request uses an attempt.
    EXPECT_EQ(w->logic().Probalkozas, 3);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(BelepesAzon, "");
}

TEST_F(LoginWindowTest, ShiftChangesNothingOnAnOrdinaryWorkstation)
{
    makerWorkstation("FEJLESZTO1");
    show();
    // Stands for the Shift key held down during the click.
    keys.shiftHeld = true;
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    EXPECT_EQ(BelepesAzon, "");
    EXPECT_EQ(boxes(), QStringList({"Kérem válasszon csoportot!"}));
    EXPECT_TRUE(w->isVisible());
    // The password check is made as without Shift.
    login("Pénztár", "Kiss Anna", "titok");
    EXPECT_EQ(BelepesAzon, "001002015");
}

TEST_F(LoginWindowTest, ShiftLogsInUncheckedOnAMakersWorkstation)
{
    // GEP1 is found as "gep1", after the comma and blank, so the list is matched ignoring case and
    // the blanks around names.
    makerWorkstation("FEJLESZTO1, gep1");
    show();
    keys.shiftHeld = true;
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    // Logs in without group, user or password, with an all-zero identifier.
    EXPECT_EQ(BelepesAzon, "000000000");
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(LoginWindowTest, IdsOfMoreThanThreeDigitsAreWrittenInFull)
{
    ProgramName = QStringLiteral("nagy");
    show();
    EXPECT_EQ(items(w->cbCsop), QStringList({"Közös", "Nagy csoport"}));
    login("Nagy csoport", "Nagy Péter", "np");
    // Parts wider than three digits are not cut: 1234, 1000 and 1005 give "123410001005".
    EXPECT_EQ(BelepesAzon, "123410001005");
}

TEST_F(LoginWindowTest, AProgramMissingFromTheTableGetsOneMessageAndNoGroups)
{
    // "leltar" is stored in lower case: the upper-cased program name never matches it.
    for (const char* name : {"Pultrix", "leltar"}) {
        SCOPED_TRACE(name);
        dialogs.records.clear();
        ProgramName = QString::fromLatin1(name);
        show();
        ASSERT_EQ(dialogs.records.size(), 1u);
        EXPECT_EQ(dialogs.records[0].text,
                  QStringLiteral("Nincs \"%1\" nevű program az adtbázisban!").arg(name));
        EXPECT_EQ(dialogs.records[0].boxKind, platform::BoxKind::Error);
        // With no program found, no group is listed, not even those of program 0.
        EXPECT_EQ(w->cbCsop->count(), 0);
        EXPECT_EQ(w->logic().ProgId, "");
        QTest::mouseClick(w->bBelepes, Qt::LeftButton);
        // Belépés still only asks for a group.
        EXPECT_EQ(dialogs.records.back().text, "Kérem válasszon csoportot!");
        w->hide();
    }
}

TEST_F(LoginWindowTest, WithoutAProgramAGroupHandlerListsNoUser)
{
    ProgramName = QStringLiteral("Pultrix");
    show();
    w->cbCsop->lineEdit()->insert("Közös"); // typed
    // Runs the handler named "virtual" directly, with "Közös" typed but no program id.
    w->handle("virtual");
    EXPECT_EQ(w->cbNev->count(), 0);
    EXPECT_EQ(boxes().size(), 1);                // only the missing program
    EXPECT_EQ(w->cbCsop->findText("Közös"), -1); // nothing listed to choose from
}

TEST_F(LoginWindowTest, AFailedConnectionReportsItselfAndListsNoGroup)
{
    // Every open on this backend fails with the given text, which the message repeats after
    // "Hiba:".
    auto refusing = std::make_shared<platform::ScriptedBackend>();
    refusing->failOpens("Login failed for user 'merkant'.");
    fDataModule->MSC->setBackend(refusing);
    show();
    EXPECT_EQ(boxes(),
              QStringList({"Sikertelen kapcsolat! Hiba: Login failed for user 'merkant'."}));
    EXPECT_FALSE(fGlobalRutins->ConfigConnected);
    EXPECT_EQ(w->cbCsop->count(), 0);
    // The tables were loaded all the same, through the application connection.
    EXPECT_EQ(UserTables()->cdsFelh->recordCount(), 11);
    EXPECT_EQ(w->logic().ProgId, "1");
}

TEST_F(LoginWindowTest, AFailingTableLoadIsReportedAndListsNoGroup)
{
    show();
    // First showing lists the five groups, so the drop below is the only cause of the failure.
    ASSERT_EQ(w->cbCsop->count(), 5);
    w->hide();
    sql.exec("DROP TABLE FELHASZNALO");
    show();
    ASSERT_EQ(boxes().size(), 1);
    // The message names the table that failed to load.
    EXPECT_TRUE(boxes()[0].contains("FELHASZNALO")) << boxes()[0].toStdString();
    EXPECT_EQ(dialogs.records[0].boxKind, platform::BoxKind::Error);
    EXPECT_EQ(w->cbCsop->count(), 0);
    // The form stays open after the error, only with an empty group list.
    EXPECT_TRUE(w->isVisible());
}

TEST_F(LoginWindowTest, AClickOnTheBottomPanelItselfActsAsBelepes)
{
    show();
    choose(w->cbCsop, "Pénztár");
    choose(w->cbNev, "Kiss Anna");
    typePassword("titok");
    // Between the two button panels nothing else is under the mouse.
    const QPoint gap(w->pBelepes->geometry().right() + 5, w->pBottom->height() / 2);
    // Makes sure the click reaches the bottom panel itself and not a child widget.
    ASSERT_EQ(w->pBottom->childAt(gap), nullptr);
    QTest::mouseClick(w->pBottom, Qt::LeftButton, {}, gap);
    EXPECT_EQ(BelepesAzon, "001002015");
    EXPECT_FALSE(w->isVisible());
}

TEST_F(LoginWindowTest, KilepesClosesAndKeepsTheLoginIdentifier)
{
    BelepesAzon = "001002015";
    show();
    QTest::mouseClick(w->bKilepes, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    // Kilépés leaves an identifier set earlier as it was.
    EXPECT_EQ(BelepesAzon, "001002015");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(LoginWindowTest, TheChosenUserCarriesOverToTheNextShowing)
{
    show();
    login("Pénztár", "Kiss Anna", "titok");
    ASSERT_EQ(BelepesAzon, "001002015");
    BelepesAzon.clear();
    show();
    EXPECT_EQ(w->logic().FelhNev, "Kiss Anna");
    // The chosen user is kept for the next showing, but the password is cleared.
    EXPECT_EQ(w->eJelszo->text(), "");
    choose(w->cbCsop, "Pénztár");
    QTest::keyClicks(w->cbNev->lineEdit(), "Valaki");
    typePassword("titok");
    QTest::mouseClick(w->bBelepes, Qt::LeftButton);
    // "Valaki" is only typed, so the kept user, Kiss Anna, is still checked and logged in.
    EXPECT_EQ(BelepesAzon, "001002015");
}

TEST_F(LoginWindowTest, TheFormsMakeUp)
{
    EXPECT_FALSE(w->isVisible()); // created hidden
    // Fixed size: minimum and maximum are equal, and the title bar has no maximize button.
    EXPECT_EQ(w->size(), QSize(302, 216));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->font().family(), "Tahoma");
    EXPECT_EQ(w->font().pointSize(), 8);

    const struct {
        QLabel* label;
        const char* caption;
    } labels[] = {{w->lJog, "Jogosultság:"}, {w->lAzonosito, "Azonosító:"}, {w->lCsop, "Csoport:"},
                  {w->lNev, "Név:"},         {w->lJelszo, "Jelszó:"},       {w->lVer, "lVer"}};
    for (const auto& l : labels)
        EXPECT_EQ(l.label->text(), QString::fromUtf8(l.caption));
    EXPECT_EQ(w->bBelepes->text(), "&Belépés");
    EXPECT_EQ(w->bKilepes->text(), "&Kilépés");
    EXPECT_FALSE(w->bBelepes->icon().isNull());
    EXPECT_FALSE(w->bKilepes->icon().isNull());
    EXPECT_EQ(w->bBelepes->parentWidget(), w->pBelepes);
    EXPECT_EQ(w->bKilepes->parentWidget(), w->pKilepes);
    EXPECT_EQ(w->pBelepes->parentWidget(), w->pBottom);
    EXPECT_FALSE(w->eJog->isEnabled());
    EXPECT_FALSE(w->eAzon->isEnabled());
    EXPECT_EQ(w->eJelszo->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->cbCsop->isEditable());
    EXPECT_TRUE(w->cbNev->isEditable());

    // The picture fills the area above the bottom panel; the panel is cream.
    EXPECT_EQ(w->iWiVeP->geometry(), QRect(0, 0, 302, w->pBottom->y()));
    // QRect::bottom is y + height - 1, so 215 puts the panel against the lower edge of the 216
    // pixel form.
    EXPECT_EQ(w->pBottom->geometry().bottom(), 215);
    EXPECT_FALSE(w->iWiVeP->pixmap().isNull());
    EXPECT_EQ(w->pBottom->palette().color(QPalette::Window), QColor(255, 251, 240));

    // Tab order: group, user, password, then the bottom panel's buttons, pressed through.
    show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // A box's edit line counts as the box.
    const auto focused = [] {
        QWidget* f = QApplication::focusWidget();
        return (qobject_cast<QComboBox*>(f->parentWidget()) ? f->parentWidget() : f)->objectName();
    };
    QStringList chain{focused()};
    // Five Tab presses lead through the five widgets and wrap round to cbCsop.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        chain << focused();
    }
    EXPECT_EQ(chain, QStringList({"cbCsop", "cbNev", "eJelszo", "bBelepes", "bKilepes", "cbCsop"}));

    // Handlers registered on the form, in this order.
    EXPECT_EQ(w->handlerNames(), QStringList({"FormShow", "bBelepesClick", "bKilepesClick",
                                              "cbNevSelect", "virtual"}));
}

TEST_F(LoginWindowTest, TheSharedRightsQueryRunsOnTheApplicationConnection)
{
    ASSERT_NE(UserTables(), nullptr);
    // UserTables() returns one shared object each time.
    EXPECT_EQ(UserTables(), UserTables());
    EXPECT_EQ(UserTables()->msqMezoTiltott->connection(), fGlobalDB->mscMerkant);
    // The row for eJelszo on fLogin is visible but neither enabled nor a tab stop.
    sql.exec("INSERT INTO JOGCOMP (JC_COMPTIP, JC_COMP, JC_FORM, JC_FORMVERZIO, JC_FORMTIP, "
             "JC_CSOPJOG, JC_FELHJOG, JC_ENABLE, JC_VISIBLE, JC_TABSTOP) VALUES "
             "('MEZO', 'eJelszo', 'fLogin', 0, '', 0, 0, 'F', 'T', 'F')");
    // Applying the rights to the password field returns JogVisible and takes away its enabling and
    // tab focus.
    EXPECT_EQ(ApplyKomponensJog(*w->eJelszo, "MEZO", ""), JogVisible);
    EXPECT_FALSE(w->eJelszo->isEnabled());
    EXPECT_FALSE(w->eJelszo->focusPolicy() & Qt::TabFocus);
    // The same component on another form has no row, so it gets JogMindent.
    EXPECT_EQ(KomponensJog("MEZO", "eJelszo", "", "fMas"), JogMindent);
}

// Renders the dialog with a user chosen and a password typed (copy kept under docs/).
TEST_F(LoginWindowTest, DialogRendersToPng)
{
    show();
    choose(w->cbCsop, "Pénztár");
    choose(w->cbNev, "Kiss Anna");
    typePassword("titok");
    // Gives the version label a text so that the picture does not show the bare caption.
    w->lVer->setText("Ver.: 1.0.5.12");
    const QImage image = w->grab().toImage();
    // grab() renders at the device pixel ratio, so the image size is the form size scaled by it.
    EXPECT_EQ(image.size(), QSize(302, 216) * w->devicePixelRatioF());
    const QString out = MERKANT_SCREENSHOT_DIR;
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(image.save(out + "/login-dialog.png"));
    // Each of the five typed characters shows as one asterisk.
    EXPECT_EQ(w->eJelszo->displayText(), "*****");
}

} // namespace
