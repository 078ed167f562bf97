/*
 * Builds and drives the sample's main window, with a customer tab and an article tab over tables
 * of the database module. FormShow opens both tables, binds the grids, loads their stored layout
 * and applies the user's component rights. The buttons open the customer form, delete the current
 * customer, or copy the chosen customers. A copy goes into a memory table, then a staging table on
 * the server, then a CSV export through the shared Export* variables. Each action runs in guarded,
 * which turns a platform::Error into a message box.
 */
#include "sample/uMinta.h"

#include "dbutil/MerkantRutinsCore.h"
#include "dbutil/RowCopy.h"
#include "dbutil/uMerkantRutins.h"
#include "export/DataExport.h"
#include "grids/uGridMenu.h"
#include "grids/uMerkantGrid.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/uGlobalDB.h"
#include "runtime/uGlobalRutins.h"
#include "sample/MintaStartup.h"
#include "sample/uUgyfelAdat.h"
#include "transfer/uGlobalFTP.h"
#include "users/ApplyJogMaszk.h"
#include "users/KomponensJog.h"
#include "users/uLogin.h"

#include <QDir>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Creates a child widget owned by parent and gives it the object name. The window and its parts
// are identified by these names, as objectName() shows where it is passed to ApplyKomponensJog in
// FormShow.
template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = named<QPushButton>(parent, name);
    b->setText(caption);
    return b;
}

// The rows of the dataset chosen in a grid, in the dataset's order.
QList<int> chosenRows(TMerkantGrid* grid)
{
    QList<int> rows;
    // The grid's model may be a sort/filter proxy over the dataset model. Selected view rows are
    // then mapped back to dataset rows. For example, with a filter showing only dataset rows 4 and
    // 9, selecting both view rows (0 and 1) yields {4, 9}.
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(grid->model());
    for (const QModelIndex& i : grid->selectionModel()->selectedRows())
        rows << (proxy ? proxy->mapToSource(i).row() : i.row());
    // Sorting makes the copy follow the dataset's order, whatever order the rows were clicked in.
    std::sort(rows.begin(), rows.end());
    return rows;
}
} // namespace

TfMinta::TfMinta(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fMinta"));
    setWindowTitle(MintaCaption());
    cdsMasolat_ = new platform::MemTable(this);
    cdsMasolat_->setObjectName(QStringLiteral("cdsMasolat"));
    msqMasolat_ = new platform::MsQuery(this);
    msqMasolat_->setObjectName(QStringLiteral("msqMasolat"));
    // The copy's read-back query runs on the application connection, the same one the staging
    // table is made through.
    msqMasolat_->setConnection(fGlobalDB->mscMerkant);
    build();
}

TfMinta::~TfMinta()
{
    // The grids read the tables of the database module, which outlives this window only while the
    // program runs: they let go of them first.
    dbgUgyfel->setDataSet(nullptr);
    dbgCikk->setDataSet(nullptr);
    // ExportDataSet is a shared variable. It may still point at this window's query if an export
    // in btnMasolatClick threw before it was reset, and the query is destroyed with the window.
    if (ExportDataSet == msqMasolat_)
        ExportDataSet = nullptr;
}

void TfMinta::build()
{
    QMenu* fajl = menuBar()->addMenu(QStringLiteral("&Fájl"));
    miUgyfelLista = fajl->addAction(QStringLiteral("Ügyféllista &exportálása"));
    miUgyfelLista->setObjectName(QStringLiteral("miUgyfelLista"));
    fajl->addSeparator();
    miKilepes = fajl->addAction(QStringLiteral("&Kilépés"));
    miKilepes->setObjectName(QStringLiteral("miKilepes"));
    QMenu* sugo = menuBar()->addMenu(QStringLiteral("&Súgó"));
    miFrissites = sugo->addAction(QStringLiteral("&Frissítés keresése"));
    miFrissites->setObjectName(QStringLiteral("miFrissites"));
    connect(miUgyfelLista, &QAction::triggered, this, &TfMinta::miUgyfelListaClick);
    // Kilépés just closes the window, which ends QApplication::exec() in main.
    connect(miKilepes, &QAction::triggered, this, &QWidget::close);
    connect(miFrissites, &QAction::triggered, this, &TfMinta::miFrissitesClick);

    pcAdatok = named<QTabWidget>(this, "pcAdatok");
    setCentralWidget(pcAdatok);

    tsUgyfel = named<QWidget>(pcAdatok, "tsUgyfel");
    auto* felso = new QHBoxLayout;
    auto* lblKereso = new QLabel(QStringLiteral("&Keresés:"), tsUgyfel);
    edtKereso = named<QLineEdit>(tsUgyfel, "edtKereso");
    edtKereso->setPlaceholderText(QStringLiteral("név vagy város"));
    lblKereso->setBuddy(edtKereso);
    btnUj = button(tsUgyfel, "btnUj", QStringLiteral("Ú&j ügyfél"));
    btnModosit = button(tsUgyfel, "btnModosit", QStringLiteral("&Módosítás"));
    btnTorles = button(tsUgyfel, "btnTorles", QStringLiteral("&Törlés"));
    btnMasolat = button(tsUgyfel, "btnMasolat", QStringLiteral("Kijelöltek má&solása"));
    felso->addWidget(lblKereso);
    felso->addWidget(edtKereso, 1);
    felso->addStretch(1);
    for (QPushButton* b : {btnUj, btnModosit, btnTorles, btnMasolat})
        felso->addWidget(b);
    dbgUgyfel = new TMerkantGrid(GridKind::TextList, tsUgyfel);
    dbgUgyfel->setObjectName(QStringLiteral("dbgUgyfel"));
    dbgUgyfel->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgUgyfel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* ugyfelLayout = new QVBoxLayout(tsUgyfel);
    ugyfelLayout->addLayout(felso);
    ugyfelLayout->addWidget(dbgUgyfel);
    pcAdatok->addTab(tsUgyfel, QStringLiteral("Ügyfelek"));

    tsCikk = named<QWidget>(pcAdatok, "tsCikk");
    dbgCikk = new TMerkantGrid(GridKind::TextList, tsCikk);
    dbgCikk->setObjectName(QStringLiteral("dbgCikk"));
    dbgCikk->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* cikkLayout = new QVBoxLayout(tsCikk);
    cikkLayout->addWidget(dbgCikk);
    pcAdatok->addTab(tsCikk, QStringLiteral("Cikkek"));

    lblFelhasznalo = named<QLabel>(this, "lblFelhasznalo");
    lblAdatbazis = named<QLabel>(this, "lblAdatbazis");
    statusBar()->addPermanentWidget(lblFelhasznalo);
    statusBar()->addPermanentWidget(lblAdatbazis);

    AttachGridPopup(dbgUgyfel, this);
    AttachGridPopup(dbgCikk, this);
    connect(btnUj, &QPushButton::clicked, this, &TfMinta::btnUjClick);
    connect(btnModosit, &QPushButton::clicked, this, &TfMinta::btnModositClick);
    connect(btnTorles, &QPushButton::clicked, this, &TfMinta::btnTorlesClick);
    connect(btnMasolat, &QPushButton::clicked, this, &TfMinta::btnMasolatClick);
    // A double-click edits only when the Módosítás button is both enabled and visible, so rights
    // that hide or disable the button also block this path.
    connect(dbgUgyfel, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnModosit->isEnabled() && !btnModosit->isHidden())
            btnModositClick();
    });
    connect(edtKereso, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The search box filters the grid's rows on the NEV and VAROS columns as the text changes;
        // the dataset itself is not filtered.
        dbgUgyfel->setRowFilter({QStringLiteral("NEV"), QStringLiteral("VAROS")}, text);
    });
}

QString TfMinta::MasolatTabla()
{
    // The name depends on TempTablePrefix, so the same call gives the same staging table name each
    // time in a run.
    return TempTablePrefix + QStringLiteral("UGYFELMASOLAT");
}

void TfMinta::guarded(const std::function<void()>& fn, const QString& hiba)
{
    // Only platform::Error is caught; other exceptions pass on to the caller. Whatever fn did
    // before the throw is not undone.
    try {
        fn();
    } catch (const platform::Error& e) {
        EMsgShow(hiba + QStringLiteral("\n\rEredeti hiba: ") + e.message());
    }
}

void TfMinta::showStatus(const QString& text)
{
    statusBar()->showMessage(text);
}

void TfMinta::FormShow()
{
    guarded(
        [this] {
            // The order fields are set before open, so the grids get the rows sorted by name and
            // by article number.
            fGlobalDB->mstUgyfel->setOrderFields(QStringLiteral("NEV"));
            fGlobalDB->mstUgyfel->open();
            fGlobalDB->mstCIKKTORZS->setOrderFields(QStringLiteral("CIKKSZAM"));
            fGlobalDB->mstCIKKTORZS->open();
            dbgUgyfel->setDataSet(fGlobalDB->mstUgyfel);
            dbgCikk->setDataSet(fGlobalDB->mstCIKKTORZS);
            // The stored columns (made on the first showing) and fonts, with the user's rights.
            for (TMerkantGrid* g : {dbgUgyfel, dbgCikk})
                GridMenu()->GridMenuMuvelet(QStringLiteral("FEJBETOLT BETUBETOLT"), g, {}, {}, {},
                                            this);
            // Rights are applied after the grids are laid out, per button under the "GOMB" kind
            // with this window's name.
            for (QPushButton* b : {btnUj, btnModosit, btnTorles, btnMasolat})
                ApplyKomponensJog(*b, QStringLiteral("GOMB"), {}, objectName());
        },
        QStringLiteral("Hiba a táblák megnyitása során!"));
    // The status labels are set even when opening the tables failed above.
    lblFelhasznalo->setText(AuditUserName + QStringLiteral(" (") + fLogin->logic().eJog +
                            QStringLiteral(")"));
    const MintaKapcsolat& k = MintaAktKapcsolat();
    lblAdatbazis->setText(
        k.beagyazott
            ? QStringLiteral("Beágyazott adatbázis: ") + QDir::toNativeSeparators(k.fajl)
            : QStringLiteral("SQL Server: ") + k.server + QStringLiteral(", ") + k.database);
}

void TfMinta::openForm(bool uj)
{
    platform::MsTable& t = *fGlobalDB->mstUgyfel;
    // Only one customer form may be open at a time, and only over an open table.
    if (ugyfelAdat_ || !t.active())
        return;
    // Changing a customer needs a current record; a new one does not.
    if (!uj && t.isEmpty())
        return;
    guarded(
        [&] {
            // The category stays editable only when the KATEGORIA field right includes the
            // JogEnabled bit.
            const bool kategoria =
                KomponensJog(QStringLiteral("MEZO"), QStringLiteral("KATEGORIA"), {}, {}) &
                JogEnabled;
            ugyfelAdat_ = new TfUgyfelAdat(t, uj, kategoria, this);
            ugyfelAdat_->setAttribute(Qt::WA_DeleteOnClose);
            // The dialog deletes itself on close, so the pointer is cleared here to let openForm
            // run again. The grid is refreshed after either outcome. On acceptance the table's
            // current record is the one just stored, with its UF_ID.
            connect(ugyfelAdat_, &QDialog::finished, this, [this, &t](int result) {
                ugyfelAdat_ = nullptr;
                dbgUgyfel->refreshFromDataSet();
                if (result == QDialog::Accepted)
                    showStatus(QStringLiteral("Mentve: %1 (azonosító: %2)")
                                   .arg(t.fieldByName(QStringLiteral("NEV")).asString(),
                                        t.fieldByName(QStringLiteral("UF_ID")).asString()));
            });
            // open() shows the form without blocking; control returns at once and the result
            // arrives through finished.
            ugyfelAdat_->open();
        },
        QStringLiteral("Hiba az ügyfél megnyitása során!"));
}

void TfMinta::btnUjClick()
{
    openForm(true);
}

void TfMinta::btnModositClick()
{
    openForm(false);
}

void TfMinta::btnTorlesClick()
{
    platform::MsTable& t = *fGlobalDB->mstUgyfel;
    // Deleting is refused while the customer form is open, so the form's record cannot disappear
    // under it.
    if (ugyfelAdat_ || !t.active() || t.isEmpty())
        return;
    // The name is read before the delete so the status line can still show it afterwards.
    const QString nev = t.fieldByName(QStringLiteral("NEV")).asString();
    // EMsgShow returns 1 for the first of the ";"-separated buttons, here Igen; any other answer
    // leaves the record.
    if (EMsgShow(QStringLiteral("Biztosan törli a(z) \"%1\" ügyfelet?").arg(nev),
                 QStringLiteral("&Igen;&Nem")) != 1)
        return;
    guarded(
        [&] {
            t.deleteRecord();
            dbgUgyfel->refreshFromDataSet();
            showStatus(QStringLiteral("Törölve: %1").arg(nev));
        },
        QStringLiteral("Hiba az ügyfél törlése során!"));
}

void TfMinta::btnMasolatClick()
{
    platform::MsTable& t = *fGlobalDB->mstUgyfel;
    if (!t.active() || t.isEmpty())
        return;
    guarded(
        [&] {
            QList<int> rows = chosenRows(dbgUgyfel);
            const int current = dbgUgyfel->dataModel()->cursorRow();
            // With no selection the current row alone is copied.
            if (rows.isEmpty())
                rows << current;
            // The chosen rows into a memory table of the fields copied.
            delete cdsMasolat_;
            cdsMasolat_ = new platform::MemTable(this);
            cdsMasolat_->setObjectName(QStringLiteral("cdsMasolat"));
            CopyStructure(&t, cdsMasolat_, true, {},
                          QStringLiteral("UF_ID;NEV;IRSZ;VAROS;CIM;KATEGORIA"));
            for (int row : rows) {
                dbgUgyfel->dataModel()->moveCursor(row);
                // With the cursor on each chosen row, CopyRecords copies only that current record.
                // For example, chosen rows {2, 5} give two appended records.
                CopyRecords(&t, cdsMasolat_, true, nullptr, false, true);
            }
            // The grid's cursor goes back to the row it was on before the loop moved it.
            dbgUgyfel->dataModel()->moveCursor(current);

            // Through a staging table on the server, read back in name order.
            TMerkantRutinsCore& r = *fMerkantRutins->core;
            QString hiba;
            // Any staging table left from an earlier copy is dropped first; its error text in hiba
            // is not checked.
            r.DropTempTable(MasolatTabla(), hiba);
            r.CreateTableFromDataSet(cdsMasolat_, MasolatTabla(), true, {},
                                     QStringLiteral("UF_ID"));
            // darab is the number of rows written to the staging table, and it is reported in the
            // status line.
            const int darab = r.CopyRowsToTable(cdsMasolat_, MasolatTabla());
            msqMasolat_->close();
            msqMasolat_->setSQL(QStringLiteral("select * from ") + r.tableText(MasolatTabla()) +
                                QStringLiteral(" order by NEV"));
            msqMasolat_->open();

            const QString fajl = ProgramDir + QStringLiteral("export") + QDir::separator() +
                                 QStringLiteral("ugyfelmasolat.csv");
            // DataExport reads its dataset, format and file name from these shared variables.
            // ExportDataSet is reset right after so later exports do not reuse this query.
            ExportDataSet = msqMasolat_;
            ExportFormat = QStringLiteral("CSV");
            ExportFileName = fajl;
            fGlobalRutins->DataExport(nullptr, {});
            ExportDataSet = nullptr;
            showStatus(QStringLiteral("%1 ügyfél átmásolva: %2")
                           .arg(darab)
                           .arg(QDir::toNativeSeparators(fajl)));
        },
        QStringLiteral("Hiba a kijelölt ügyfelek másolása során!"));
}

void TfMinta::miUgyfelListaClick()
{
    guarded(
        [] {
            // The shared export variables are cleared so nothing left from a copy steers this
            // export; only the UGYFELLISTA name is given.
            ExportDataSet = nullptr;
            ExportFormat.clear();
            ExportFileName.clear();
            fGlobalRutins->DataExport(nullptr, QStringLiteral("UGYFELLISTA"));
        },
        QStringLiteral("Hiba az ügyféllista exportálása során!"));
}

void TfMinta::miFrissitesClick()
{
    guarded(
        [] {
            // The update check goes through the transfer window's FtpMuvelet under the program's
            // name.
            fGlobalFTP->FtpMuvelet(QStringLiteral("CHECKUPDATE"), ProgramName, {}, {}, false, {},
                                   {}, {});
        },
        QStringLiteral("Hiba a frissítés keresése során!"));
}
