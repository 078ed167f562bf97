// The sample program offscreen, started as main() starts it on a fresh program folder with its own
// embedded database and driven through its windows: first and later starts, the login of users
// with different rights and what each sees, a customer added, changed and deleted through the
// form, wrong input, a grid layout kept over a restart, the grid's workbook export read back by
// openpyxl, the copy of chosen customers through a staging table, and the update check.
#include "grids/GridBeallCore.h"
#include "grids/uGlobalGridBeall.h"
#include "grids/uGridMenu.h"
#include "grids/uMerkantGrid.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/SqliteBackend.h"
#include "platform/text/Cp1250.h"
#include "platform/workbook/OpenpyxlReader.h"
#include "runtime/Config.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Log.h"
#include "runtime/Services.h"
#include "runtime/uGlobalDB.h"
#include "sample/MintaDatabase.h"
#include "sample/MintaStartup.h"
#include "sample/uMinta.h"
#include "sample/uUgyfelAdat.h"
#include "support/AppFixture.h"
#include "support/ComboChoice.h"
#include "transfer/HttpLookup.h"
#include "users/uLogin.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

// gtest prints QString values in failure messages through this overload, in quotes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Function-local static list of targets the shell handler was asked to open; SetUp clears it so
// each test sees only its own.
QStringList& opened()
{
    static QStringList list;
    return list;
}

// Shell handler for the tests: records the target and reports success, so nothing is really
// opened.
bool recordShell(const ShellRequest& request)
{
    opened() << request.target;
    return true;
}

// The program folder and the test seams of AppFixture; the program's own start-up and end.
class MintaProgram : public AppFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first so the program folder and fakes exist before the shell handler
        // is replaced.
        AppFixture::SetUp();
        SetShellHandler(&recordShell);
        opened().clear();
    }
    void TearDown() override
    {
        // The program is ended before the handler is unplugged and before the base teardown
        // removes the folder and fakes.
        leall();
        SetShellHandler(nullptr);
        AppFixture::TearDown();
    }

    // Executable path inside the temporary folder; the start-up derives the program folder and
    // name from it.
    QString exe() const { return tempDir.filePath(QStringLiteral("merkant-minta")); }
    // The embedded database file the first start creates.
    QString dbFile() const { return tempDir.filePath(QStringLiteral("db/merkant-minta.sqlite")); }

    bool indit(const QStringList& arguments = {})
    {
        // running is set before the start, so leall ends the program even when the start fails.
        running = true;
        return MintaIndul(exe(), MintaParancssor::Parse(arguments));
    }
    void leall()
    {
        // The window is destroyed while the program's objects still exist.
        window.reset();
        // MintaLeall runs only after an indit, so a second leall, as in TearDown after a test's
        // own call, does nothing.
        if (running)
            MintaLeall();
        running = false;
    }
    void ujraindit()
    {
        leall();
        // ASSERT in a void helper stops only this helper on failure, marking the test failed.
        ASSERT_TRUE(indit());
    }

    // The login dialog as main() shows it, then the main window when someone logged in.
    bool belep(const QString& csoport, const QString& nev, const QString& jelszo)
    {
        // Driven as an operator would: choose group and user, type the password, click the login
        // button.
        fLogin->show();
        ChooseInCombo(fLogin->cbCsop, csoport);
        ChooseInCombo(fLogin->cbNev, nev);
        QTest::keyClicks(fLogin->eJelszo, jelszo);
        QTest::mouseClick(fLogin->bBelepes, Qt::LeftButton);
        // A dialog still visible means the password was rejected; MintaBelepett tells whether
        // someone logged in, and only then is the main window built.
        if (fLogin->isVisible() || !MintaBelepett())
            return false;
        window = std::make_unique<TfMinta>();
        window->show();
        // FormShow runs after show, so the tests read grids and buttons only after both have set
        // them up.
        window->FormShow();
        return true;
    }
    void belepAnna() { ASSERT_TRUE(belep("Iroda", "Kiss Anna", "anna")); }

    // Rows of the database file, read past the program.
    std::vector<QVariantList> rows(const QString& sql, const platform::SqlParamList& params = {})
    {
        // A separate backend opened on the same file reads what the program stored, without going
        // through the program's datasets.
        platform::SqliteBackend backend(dbFile());
        return backend.open({})->execute(sql, params, true).rows;
    }
    // First cell of the count query; the table text goes into the SQL as given, so bracketed names
    // work.
    int count(const QString& table) { return rows("select count(*) from " + table)[0][0].toInt(); }

    // The grid's popup as a right click opens it, then one of its items.
    void popupItem(TMerkantGrid* grid, QAction* TfGridMenu::*item)
    {
        // Emitting the signal opens the popup as a right click at (20, 20) would, which makes
        // fGridMenu exist.
        emit grid->popupRequested(grid->mapToGlobal(QPoint(20, 20)));
        ASSERT_NE(fGridMenu, nullptr);
        // The popup is hidden again before its item runs, leaving no visible menu behind.
        fGridMenu->pmGlobal->hide();
        (fGridMenu->*item)->trigger();
    }

    int column(TMerkantGrid* grid, const QString& field)
    {
        // Position of the field among the grid's shown columns, -1 when it is not shown.
        return grid->columnFields().indexOf(field);
    }

    QString columnFlag(TMerkantGrid* grid, const QString& field)
    {
        // Selected holds one text per column; each is parsed and the read-only flag of the
        // matching field returned, or an empty string when no column matches.
        for (const QString& text : grid->Selected) {
            GridOszlop c;
            if (GridOszlop::fromText(text, c) && c.field == field)
                return c.readOnly;
        }
        return {};
    }

    // Main window built by belep and dropped by leall or by tests that log in several times.
    std::unique_ptr<TfMinta> window;
    bool running = false;
};

TEST_F(MintaProgram, FirstStartMakesTheDatabaseAndConfigLaterStartsKeepThem)
{
    ASSERT_TRUE(indit());
    // A first start reports nothing; on failure the first recorded text is printed.
    EXPECT_TRUE(dialogs.records.empty()) << dialogs.records.front().text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dbFile()));
    // The file with this suffix must be gone once the database is made.
    EXPECT_FALSE(QFileInfo::exists(dbFile() + ".keszul"));
    ConfigRead("DATABASE");
    EXPECT_EQ(Param0, "SQLITE");
    // The config keeps the database path relative to the program folder, in native separators.
    EXPECT_EQ(Param1, QDir::toNativeSeparators("db/merkant-minta.sqlite"));
    EXPECT_EQ(count("UGYFEL"), MintaDatabase::UgyfelDarab);
    EXPECT_EQ(count("CIKKTORZS"), MintaDatabase::CikkDarab);
    EXPECT_TRUE(fGlobalDB->mscMerkant->connected());
    // The first log line ends with the program's title, the second names the new database.
    EXPECT_TRUE(LogLines().value(0).endsWith("Indítás: Merkant minta - "))
        << LogLines().value(0).toStdString();
    EXPECT_TRUE(LogLines().value(1).contains("Új adatbázis: "))
        << LogLines().value(1).toStdString();

    // The login dialog finds the program by its short name and lists its groups.
    fLogin->show();
    EXPECT_EQ(fLogin->windowTitle(), "merkant-minta belépés:");
    EXPECT_EQ(fLogin->logic().ProgId, "1");
    QStringList groups;
    for (int i = 0; i < fLogin->cbCsop->count(); ++i)
        groups << fLogin->cbCsop->itemText(i);
    EXPECT_EQ(groups, QStringList({"Iroda", "Raktár"}));
    fLogin->hide();

    // A later start works on the same file: nothing is made again.
    rows("insert into UGYFEL (NEV) values ('Megmaradó Kft.')");
    leall();
    // Exactly one log file after the first run.
    const QStringList logFiles = QDir(tempDir.filePath("txt")).entryList({"merkant-mintaLog*.txt"});
    EXPECT_EQ(logFiles.size(), 1);
    ASSERT_TRUE(indit());
    EXPECT_EQ(count("UGYFEL"), MintaDatabase::UgyfelDarab + 1);
    EXPECT_FALSE(LogLines().join('\n').contains("Új adatbázis: "));
}

TEST_F(MintaProgram, ADatabaseThatCannotBeMadeIsReportedAndNothingStarts)
{
    // A plain file with the folder's name blocks making the database folder.
    QFile blocker(tempDir.filePath("db"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    // Start-up fails with one message and leaves the main connection closed.
    EXPECT_FALSE(indit());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Az adatbázis mappája nem hozható létre: "))
        << dialogs.messages()[0].toStdString();
    EXPECT_FALSE(fGlobalDB->mscMerkant->connected());
}

TEST_F(MintaProgram, LeavingTheLoginOrThreeWrongPasswordsOpensNoMainWindow)
{
    ASSERT_TRUE(indit());
    fLogin->show();
    // Leaving the login logs nobody in.
    QTest::mouseClick(fLogin->bKilepes, Qt::LeftButton);
    EXPECT_FALSE(MintaBelepett());

    // The password check is case-sensitive: a capitalised password is the first wrong attempt.
    EXPECT_FALSE(belep("Iroda", "Kiss Anna", "Anna"));
    fLogin->eJelszo->clear();
    QTest::keyClicks(fLogin->eJelszo, "ann");
    // Second and third wrong attempts; after the third the dialog closes and BelepesAzon holds X.
    QTest::mouseClick(fLogin->bBelepes, Qt::LeftButton);
    QTest::mouseClick(fLogin->bBelepes, Qt::LeftButton);
    EXPECT_FALSE(fLogin->isVisible());
    EXPECT_EQ(BelepesAzon, "X");
    EXPECT_FALSE(MintaBelepett());
}

// What one user sees after logging in.
struct Lathato {
    const char* csoport;
    const char* nev;
    const char* jelszo;
    const char* azon;
    QStringList gombok;        // buttons shown and usable
    QStringList rejtettGombok; // buttons not shown
    QStringList tiltottGombok; // buttons shown but not usable
    bool ar;                   // the article grid shows the price
    const char* kategoria;     // read-only flag of the category column
};

TEST_F(MintaProgram, EachUserSeesTheColumnsAndButtonsOfItsRights)
{
    // Two office users, the second without delete, and one warehouse user whose edit buttons are
    // hidden and copy button disabled, who sees no price and whose category flag is T where the
    // others have F.
    const Lathato cases[] = {
        {"Iroda",
         "Kiss Anna",
         "anna",
         "000001001",
         {"btnUj", "btnModosit", "btnTorles", "btnMasolat"},
         {},
         {},
         true,
         "F"},
        {"Iroda",
         "Kovács Éva",
         "eva",
         "000001002",
         {"btnUj", "btnModosit", "btnMasolat"},
         {"btnTorles"},
         {},
         true,
         "F"},
        {"Raktár",
         "Nagy Péter",
         "peter",
         "001002003",
         {},
         {"btnUj", "btnModosit", "btnTorles"},
         {"btnMasolat"},
         false,
         "T"},
    };
    ASSERT_TRUE(indit());
    for (const Lathato& c : cases) {
        // SCOPED_TRACE adds the user's name to every failure inside the loop.
        SCOPED_TRACE(c.nev);
        ASSERT_TRUE(belep(c.csoport, c.nev, c.jelszo));
        EXPECT_EQ(BelepesAzon, c.azon);
        EXPECT_EQ(AuditUserName, QString::fromUtf8(c.nev));
        for (const QString& b : c.gombok) {
            auto* w = window->findChild<QPushButton*>(b);
            EXPECT_TRUE(w->isVisible() && w->isEnabled()) << b.toStdString();
        }
        for (const QString& b : c.rejtettGombok)
            EXPECT_FALSE(window->findChild<QPushButton*>(b)->isVisible()) << b.toStdString();
        for (const QString& b : c.tiltottGombok) {
            auto* w = window->findChild<QPushButton*>(b);
            EXPECT_TRUE(w->isVisible() && !w->isEnabled()) << b.toStdString();
        }
        EXPECT_EQ(window->dbgCikk->columnFields().contains("EGYSEGAR"), c.ar);
        EXPECT_TRUE(window->dbgCikk->columnFields().contains("MEGNEV"));
        // UF_TOROLT is never shown, whatever the rights.
        EXPECT_FALSE(window->dbgUgyfel->columnFields().contains("UF_TOROLT"));
        EXPECT_EQ(columnFlag(window->dbgUgyfel, "KATEGORIA"), c.kategoria);
        EXPECT_EQ(columnFlag(window->dbgUgyfel, "NEV"), "F");
        // Captions come from the field caption dictionary.
        EXPECT_EQ(window->dbgUgyfel->columnCaptions().value(column(window->dbgUgyfel, "VAROS")),
                  "Város");
        EXPECT_EQ(window->dbgUgyfel->model()->rowCount(), MintaDatabase::UgyfelDarab);
        // The shipped layout puts the address before the audit columns.
        EXPECT_EQ(window->dbgUgyfel->columnFields().mid(0, 5),
                  QStringList({"UF_ID", "NEV", "IRSZ", "VAROS", "CIM"}));
        // The window is dropped before the next login builds a new one.
        window.reset();
    }
}

TEST_F(MintaProgram, ACustomerIsAddedChangedAndDeletedThroughTheForm)
{
    ASSERT_TRUE(indit());
    belepAnna();
    QTest::mouseClick(window->btnUj, Qt::LeftButton);
    // UgyfelAdat returns the open form, or nullptr once it has closed.
    TfUgyfelAdat* form = window->UgyfelAdat();
    ASSERT_NE(form, nullptr);
    // The record hooks of the database module fill the defaults of a new customer.
    EXPECT_EQ(form->edtOrszag->text(), "Magyarország");
    EXPECT_EQ(form->cmbKategoria->currentText(), "Kisker");
    form->edtNev->insert("Próba Árpád Bt."); // as typed (QTest types ASCII only)
    QTest::keyClicks(form->edtIrsz, "6720");
    QTest::keyClicks(form->edtVaros, "Szeged");
    QTest::mouseClick(form->btnMentes, Qt::LeftButton);
    // Saving closes the form and shows no message.
    EXPECT_EQ(window->UgyfelAdat(), nullptr);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The key the database gave is read back into the table and the grid.
    const qint64 id = fGlobalDB->mstUgyfel->fieldByName("UF_ID").asInteger();
    // The new key equals the seeded count plus one.
    EXPECT_EQ(id, MintaDatabase::UgyfelDarab + 1);
    auto stored = rows("select NEV, IRSZ, VAROS, KATEGORIA, uf_rogzito, uf_rogzdatum from UGYFEL "
                       "where UF_ID = :id",
                       {{"id", id}});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0].toString(), "Próba Árpád Bt.");
    EXPECT_EQ(stored[0][1].toString(), "6720");
    EXPECT_EQ(stored[0][3].toString(), "Kisker");
    EXPECT_EQ(stored[0][4].toString(), "Kiss Anna");
    // The record date equals the fake clock's time, so it comes through the clock seam.
    EXPECT_EQ(stored[0][5].toDateTime(), clock.current);
    EXPECT_EQ(window->dbgUgyfel->model()->rowCount(), MintaDatabase::UgyfelDarab + 1);
    // The status bar names the new key.
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QString::number(id)));

    // Changed: the new record is the current one.
    QTest::mouseClick(window->btnModosit, Qt::LeftButton);
    form = window->UgyfelAdat();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->lblAzon->text(), QString::number(id));
    // While the form is open the grid still reads every row.
    EXPECT_EQ(fGlobalDB->mstUgyfel->state(), platform::DataSet::State::Browse);
    const QModelIndex other =
        window->dbgUgyfel->model()->index(0, column(window->dbgUgyfel, "NEV"));
    EXPECT_EQ(other.data().toString(),
              rows("select NEV from UGYFEL order by NEV limit 1")[0][0].toString());
    form->edtVaros->clear();
    QTest::keyClicks(form->edtVaros, "Szentes");
    QTest::mouseClick(form->btnMentes, Qt::LeftButton);
    stored = rows("select VAROS, uf_modosito from UGYFEL where UF_ID = :id", {{"id", id}});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0].toString(), "Szentes");
    EXPECT_EQ(stored[0][1].toString(), "Kiss Anna");

    // Deleted only after "Igen".
    dialogs.answers = {2, 1};
    QTest::mouseClick(window->btnTorles, Qt::LeftButton);
    EXPECT_EQ(count("UGYFEL"), MintaDatabase::UgyfelDarab + 1);
    QTest::mouseClick(window->btnTorles, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(),
              QStringList(2, "Biztosan törli a(z) \"Próba Árpád Bt.\" ügyfelet?"));
    EXPECT_TRUE(rows("select * from UGYFEL where UF_ID = :id", {{"id", id}}).empty());
    EXPECT_EQ(count("UGYFEL"), MintaDatabase::UgyfelDarab);
    EXPECT_EQ(window->dbgUgyfel->model()->rowCount(), MintaDatabase::UgyfelDarab);
}

TEST_F(MintaProgram, WrongInputInTheFormIsToldAndKeepsWhatWasTyped)
{
    ASSERT_TRUE(indit());
    belepAnna();
    QTest::mouseClick(window->btnUj, Qt::LeftButton);
    TfUgyfelAdat* form = window->UgyfelAdat();
    ASSERT_NE(form, nullptr);
    // A city without a name: the first save must complain about the name.
    QTest::keyClicks(form->edtVaros, "Eger");
    QTest::mouseClick(form->btnMentes, Qt::LeftButton);
    form->edtNev->insert("Hibás Irányítószám");
    // Digits with a letter: the second save complains about the postcode; both times the form
    // stays open with the typed text and nothing is stored.
    QTest::keyClicks(form->edtIrsz, "33a0");
    QTest::mouseClick(form->btnMentes, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"Kérem adja meg az ügyfél nevét!",
                                               "Az irányítószám csak számjegyekből állhat!"}));
    ASSERT_EQ(window->UgyfelAdat(), form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->edtVaros->text(), "Eger");
    EXPECT_EQ(form->edtIrsz->text(), "33a0");
    EXPECT_EQ(count("UGYFEL"), MintaDatabase::UgyfelDarab);

    // "Mégsem" drops the new record; the grid is as before.
    QTest::mouseClick(form->btnMegsem, Qt::LeftButton);
    EXPECT_EQ(window->UgyfelAdat(), nullptr);
    EXPECT_EQ(fGlobalDB->mstUgyfel->state(), platform::DataSet::State::Browse);
    EXPECT_EQ(window->dbgUgyfel->model()->rowCount(), MintaDatabase::UgyfelDarab);
    EXPECT_EQ(count("UGYFEL"), MintaDatabase::UgyfelDarab);
}

TEST_F(MintaProgram, ASavedGridLayoutAndFontAreThereAfterARestart)
{
    ASSERT_TRUE(indit());
    belepAnna();
    TMerkantGrid* grid = window->dbgUgyfel;
    const int varos = column(grid, "VAROS");
    ASSERT_GE(varos, 0);
    // 14 characters before any change.
    EXPECT_EQ(grid->columnChars(varos), 14); // the dictionary's width
    // Widened to 31 characters' worth of pixels; the width read back in characters is above 25.
    grid->horizontalHeader()->resizeSection(varos, 31 * grid->pixelsPerChar());
    const int saved = grid->columnChars(varos);
    EXPECT_GT(saved, 25);
    // The layout is saved globally; the font is then changed and saved through the other item.
    popupItem(grid, &TfGridMenu::miFejMentGlobal);
    GridFontInfo font = grid->cellFont();
    font.size = 13;
    font.style = StyleBold;
    grid->setCellFont(font);
    popupItem(grid, &TfGridMenu::miBetuMentGlobal);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();

    // A full restart and a new login must bring back the saved width and font from the database.
    ujraindit();
    belepAnna();
    grid = window->dbgUgyfel;
    EXPECT_EQ(grid->columnChars(column(grid, "VAROS")), saved);
    EXPECT_EQ(grid->columnCaptions().value(column(grid, "VAROS")), "Város");
    EXPECT_EQ(grid->cellFont().size, 13);
    EXPECT_EQ(grid->cellFont().style, int(StyleBold));
    // The other grid kept its own layout.
    EXPECT_EQ(window->dbgCikk->columnChars(column(window->dbgCikk, "MEGNEV")), 30);
}

TEST_F(MintaProgram, TheHeaderSettingsDialogWorksOnTheEmbeddedDatabase)
{
    ASSERT_TRUE(indit());
    belepAnna();
    TMerkantGrid* grid = window->dbgUgyfel;
    ASSERT_TRUE(grid->columnFields().contains("CIM"));
    // The dialog's preparation: its staging table, its structure query and the rows of the grid.
    TfGlobalGridBeall* dialog = GridMenu()->GridBeall();
    dialog->Elokeszit(grid, "fMinta" + grid->objectName());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    platform::MemTable& rows = *dialog->core->cdsGridBeall;
    // One staging row per field of the customer table.
    ASSERT_EQ(rows.recordCount(), 12); // one per field of UGYFEL
    // The CIM row's visible flag is set to F, saved, and the layout reloaded through the popup, so
    // CIM disappears while VAROS stays.
    ASSERT_TRUE(rows.locate({"WG_MEZO"}, {"CIM"}));
    rows.edit();
    rows.fieldByName("WG_LATHATO").setAsString("F");
    rows.post();
    dialog->btnGridMentClick();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    popupItem(grid, &TfGridMenu::miFejBetoltGlobal);
    EXPECT_FALSE(grid->columnFields().contains("CIM"));
    EXPECT_TRUE(grid->columnFields().contains("VAROS"));
}

TEST_F(MintaProgram, TheArticleGridExportsToAWorkbookThatOpenpyxlReads)
{
    ASSERT_TRUE(indit());
    belepAnna();
    // Answer 1 chooses the workbook format.
    dialogs.answers = {1}; // "1: Excel"
    popupItem(window->dbgCikk, &TfGridMenu::miDataExport);
    const QStringList books = QDir(tempDir.filePath("export")).entryList({"*.xlsx"});
    ASSERT_EQ(books.size(), 1) << dialogs.messages().join('|').toStdString();
    const QString book = tempDir.filePath("export/" + books[0]);
    // The export asks the shell to open the file; the recording handler keeps its native path.
    EXPECT_EQ(opened(), QStringList({QDir::toNativeSeparators(book)}));

    const QJsonObject read = ReadWithOpenpyxl(book);
    EXPECT_EQ(read["sheets"].toArray().first().toString(), "Export");
    const QJsonArray size = read["size"].toObject()["Export"].toArray();
    // Rows are the header plus one per seeded article.
    EXPECT_EQ(size[0].toInt(), MintaDatabase::CikkDarab + 1); // header and every article
    const auto first = MintaDatabase::Cikkek(1)[0];
    QStringList header, row;
    for (int c = 0; c < size[1].toInt(); ++c) {
        // Column letters run from A on, enough for up to 26 columns.
        const QString letter(QChar('A' + c));
        header << OpenpyxlCell(read, "Export", letter + "1")["v"].toVariant().toString();
        row << OpenpyxlCell(read, "Export", letter + "2")["v"].toVariant().toString();
    }
    EXPECT_TRUE(OpenpyxlCell(read, "Export", "A1")["bold"].toBool());
    // The header may hold the field name or its caption, so both are matched.
    const int cikkszam = header.indexOf(QRegularExpression("CIKKSZAM|Cikkszám"));
    const int megnev = header.indexOf(QRegularExpression("MEGNEV|Megnevezés"));
    ASSERT_GE(cikkszam, 0) << header.join('|').toStdString();
    ASSERT_GE(megnev, 0) << header.join('|').toStdString();
    EXPECT_EQ(row[cikkszam], first[0].toString());
    EXPECT_EQ(row[megnev], first[1].toString());
}

TEST_F(MintaProgram, ChosenCustomersAreCopiedThroughAStagingTableIntoACsvFile)
{
    ASSERT_TRUE(indit());
    belepAnna();
    TMerkantGrid* grid = window->dbgUgyfel;
    QStringList chosen;
    // A click on one row, then Ctrl + click on two more, as the operator chooses.
    for (int r : {7, 2, 40}) {
        const QModelIndex i = grid->model()->index(r, column(grid, "NEV"));
        grid->scrollTo(i);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton,
                          r == 7 ? Qt::NoModifier : Qt::ControlModifier,
                          grid->visualRect(i).center());
        // Names are collected as clicked and compared sorted, so the file's row order does not
        // matter.
        chosen << i.data().toString();
    }
    ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 3);
    QTest::mouseClick(window->btnMasolat, Qt::LeftButton);

    QFile csv(tempDir.filePath("export/ugyfelmasolat.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << dialogs.messages().join('|').toStdString();
    // The file is CP1250 text with CRLF line ends.
    const QStringList lines = platform::fromCp1250(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // Read and let go, as the operator's viewer would: Windows moves no file aside while it is open.
    csv.close();
    // Header plus the three chosen rows.
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("UF_ID;NEV;IRSZ;VAROS;CIM;KATEGORIA"))
        << lines[0].toStdString();
    QStringList names;
    for (int i = 1; i < lines.size(); ++i)
        names << lines[i].section(';', 1, 1);
    QStringList expected = chosen;
    std::sort(expected.begin(), expected.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    // The staging table holds the same rows.
    EXPECT_EQ(count("[#UGYFELMASOLAT]"), 3);
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("3 ügyfél átmásolva: "));

    // A second copy replaces the staging table's rows and keeps the earlier file aside.
    grid->clearSelection();
    QTest::mouseClick(window->btnMasolat, Qt::LeftButton);
    EXPECT_EQ(count("[#UGYFELMASOLAT]"), 1);
    // The first file is kept under another name beside the new one.
    EXPECT_EQ(QDir(tempDir.filePath("export")).entryList({"ugyfelmasolat*.csv"}).size(), 2);
}

TEST_F(MintaProgram, TheCustomerListOfTheImportTypeIsWrittenAsCsv)
{
    ASSERT_TRUE(indit());
    belepAnna();
    // The menu item writes the list: one line per seeded customer plus the header.
    window->miUgyfelLista->trigger();
    QFile csv(tempDir.filePath("export/ugyfellista.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << dialogs.messages().join('|').toStdString();
    const QStringList lines = platform::fromCp1250(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), MintaDatabase::UgyfelDarab + 1);
    EXPECT_TRUE(lines[0].startsWith("UF_ID;NEV;IRSZ;VAROS;CIM;KATEGORIA"))
        << lines[0].toStdString();
    // In name order, as the import type's statement asks.
    QStringList names;
    for (int i = 1; i < lines.size(); ++i)
        names << lines[i].section(';', 1, 1);
    // The first data row is the customer first in name order.
    EXPECT_EQ(names.first(), rows("select NEV from UGYFEL order by NEV limit 1")[0][0].toString());
}

TEST_F(MintaProgram, TheUpdateCheckWithoutAWebServerSaysSoOnce)
{
    ASSERT_TRUE(indit());
    belepAnna();
    window->miFrissites->trigger();
    // With no web server set up, exactly one message says so.
    EXPECT_EQ(dialogs.messages(), QStringList({NoWebServerText}));
}

TEST(MintaParancssorTest, TheCommandLineIsCheckedBeforeAnythingStarts)
{
    struct Case {
        QStringList args;
        QString server, database, error;
        bool help;
    };
    // A switch followed by nothing or by another switch is an error naming it; an unknown switch
    // is reported by name; --help only sets the flag.
    const Case cases[] = {
        {{}, {}, {}, {}, false},
        {{"--server", "GEP01\\SQLEXPRESSKQ"}, "GEP01\\SQLEXPRESSKQ", {}, {}, false},
        {{"--server", "GEP01", "--database", "bolt"}, "GEP01", "bolt", {}, false},
        {{"--server"}, {}, {}, "A(z) --server kapcsoló után meg kell adni egy nevet.", false},
        {{"--database", "--server", "x"},
         {},
         {},
         "A(z) --database kapcsoló után meg kell adni egy nevet.",
         false},
        {{"--szerver", "x"}, {}, {}, "Ismeretlen kapcsoló: --szerver", false},
        {{"--help"}, {}, {}, {}, true},
    };
    for (const Case& c : cases) {
        const MintaParancssor p = MintaParancssor::Parse(c.args);
        EXPECT_EQ(p.server, c.server) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.database, c.database) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.error, c.error) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.help, c.help) << c.args.join(' ').toStdString();
    }
}

TEST(MintaKonfiguracioTest, ServerAndEmbeddedDatabaseSwitchInConfigIni)
{
    QTemporaryDir dir;
    // Globals are reset and the program folder set by hand, without start-up; the reset at the end
    // keeps them from reaching other tests.
    ResetGlobals();
    ProgramDir = dir.path() + '/';
    MintaKapcsolat k = MintaKonfiguracio({});
    EXPECT_TRUE(k.beagyazott);
    EXPECT_EQ(k.fajl, dir.filePath("db/merkant-minta.sqlite"));

    // Naming a server switches to it with the default database and authentication.
    k = MintaKonfiguracio(MintaParancssor::Parse({"--server", "GEP01\\SQLEXPRESSKQ"}));
    EXPECT_FALSE(k.beagyazott);
    EXPECT_EQ(k.server, "GEP01\\SQLEXPRESSKQ");
    EXPECT_EQ(k.database, "merkant");
    EXPECT_EQ(k.authentication, "AUSERVER");

    // Kept for the next start, which names no server.
    k = MintaKonfiguracio({});
    EXPECT_FALSE(k.beagyazott);
    EXPECT_EQ(k.server, "GEP01\\SQLEXPRESSKQ");

    // The name sqlite switches back to the embedded file.
    k = MintaKonfiguracio(MintaParancssor::Parse({"--server", "sqlite"}));
    EXPECT_TRUE(k.beagyazott);
    EXPECT_EQ(k.fajl, dir.filePath("db/merkant-minta.sqlite"));
    ResetGlobals();
}

} // namespace
