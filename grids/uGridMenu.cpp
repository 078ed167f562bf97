/*
 * Holds the shared grid popup menu and a small value prompt, and ties them to TGridMenuCore, which
 * does the work. AttachGridPopup hooks a grid's popup signal so that each popup first writes the
 * grid, owner, prefix, suffix and read-only list into the core and then shows pmGlobal. Every menu
 * item goes through miFejBeallGlobalClick, which hands the triggering action to the core. The core
 * reaches back through three callbacks set in the constructor: the header dialog, the font dialog
 * and the value prompt. platform::Error exceptions from core calls are caught by guarded and shown
 * as messages.
 */
#include "grids/uGridMenu.h"

#include "dbutil/MerkantRutinsCore.h"
#include "grids/GridFontStore.h"
#include "grids/GridMenuCore.h"
#include "grids/GridSettingsCore.h"
#include "grids/uGlobalGridBeall.h"
#include "grids/uGlobalGridFont.h"
#include "grids/uMerkantGrid.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "runtime/Messages.h"
#include "runtime/uGlobalDB.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

TfGridMenu* fGridMenu = nullptr;

namespace {
// The date picker's minimum, shown blank; the prompt resets the picker to it and datumUres
// compares against it by exact equality.
const QDateTime kNoDate(QDate(1899, 12, 30), QTime(0, 0));
}

TfGridMenu::TfGridMenu(platform::MsConnection* connection, QWidget* parent)
    : QDialog(parent),
      settings(GridSettings() ? GridSettings() : new TGridSettingsCore(connection, this)),
      rutins(MerkantRutinsCore() ? MerkantRutinsCore() : new TMerkantRutinsCore(nullptr, this)),
      core(nullptr)
{
    setObjectName(QStringLiteral("fGridMenu"));
    // Only routines created here, and so parented to this form, get the given connection; shared
    // routines keep their own.
    if (rutins->parent() == this)
        rutins->setConnection(connection);
    // GlobalGridFont creates the font dialog if needed, so the core and the font dialog share one
    // font store.
    core = new TGridMenuCore(settings, GlobalGridFont()->store, this);

    pmGlobal = new QMenu(this);
    pmGlobal->setObjectName(QStringLiteral("pmGlobal"));
    // Each item triggers the same handler with its own action as the sender, so the core receives
    // the action itself to tell the items apart.
    auto item = [this](const char* caption, const char* name) {
        QAction* a = pmGlobal->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, a] { miFejBeallGlobalClick(a); });
        return a;
    };
    miFejBeallGlobal = item("Fejléc beállítása", "miFejBeallGlobal");
    miFejBetoltGlobal = item("Fejléc betöltése", "miFejBetoltGlobal");
    miFejMentGlobal = item("Fejléc mentése", "miFejMentGlobal");
    pmGlobal->addSeparator();
    miBetuBeallGlobal = item("Betű beállítása", "miBetuBeallGlobal");
    miBetuBetoltGlobal = item("Betű betöltése", "miBetuBetoltGlobal");
    miBetuMentGlobal = item("Betű mentése", "miBetuMentGlobal");
    pmGlobal->addSeparator();
    miDataExport = item("Export", "miDataExport");

    pKerdes = new QWidget(this);
    pKerdes->setObjectName(QStringLiteral("pKerdes"));
    pKerdes->setGeometry(0, 0, 265, 113);
    lblKerdes = new QLabel(QStringLiteral("Kérem válasszon:"), pKerdes);
    lblKerdes->setObjectName(QStringLiteral("lblKerdes"));
    lblKerdes->setGeometry(8, 8, 249, 16);
    lcbKeres = new QComboBox(pKerdes);
    lcbKeres->setObjectName(QStringLiteral("lcbKeres"));
    lcbKeres->setGeometry(8, 32, 249, 24);
    edtErtek = new QLineEdit(pKerdes);
    edtErtek->setObjectName(QStringLiteral("edtErtek"));
    dtpDatum = new QDateTimeEdit(pKerdes);
    dtpDatum->setObjectName(QStringLiteral("dtpDatum"));
    dtpDatum->setCalendarPopup(true);
    dtpDatum->setMinimumDateTime(kNoDate);
    dtpDatum->setSpecialValueText(QStringLiteral(" ")); // the minimum stands for "no date"
    btnOK = new QPushButton(QStringLiteral("&OK"), pKerdes);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(48, 76, 75, 25);
    btnOK->setDefault(true);
    btnMegsem = new QPushButton(QStringLiteral("&Mégsem"), pKerdes);
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    btnMegsem->setGeometry(142, 76, 75, 25);
    // The prompt's three inputs all start hidden; KerdesMutat shows the one the current record
    // needs.
    for (QWidget* w : {static_cast<QWidget*>(lcbKeres), static_cast<QWidget*>(edtErtek),
                       static_cast<QWidget*>(dtpDatum)})
        w->hide();
    connect(btnOK, &QPushButton::clicked, this, &TfGridMenu::btnOKClick);
    connect(btnMegsem, &QPushButton::clicked, this, &TfGridMenu::btnMegsemClick);

    core->headerDialog = [this](GridRef* grid, const QString& key) {
        GridBeall()->GridBeallMegnyit(grid, key);
    };
    core->fontDialog = [this](GridRef* grid) {
        // The form key passed to the font dialog is the popup owner's object name, or the prefix
        // when there is no owner.
        const QString form =
            core->GridMenuTulaj ? core->GridMenuTulaj->objectName() : core->GridMenuElotag;
        GlobalGridFont()->GridBetuBeallit(grid, form);
    };
    // The grid and text arguments are not used: the prompt takes everything from the current
    // record of the core's cdsKereso.
    core->valuePrompt = [this](GridRef*, const QString&) { KerdesMutat(); };
    if (!fGridMenu)
        fGridMenu = this;
}

TfGridMenu::~TfGridMenu()
{
    if (fGridMenu == this)
        fGridMenu = nullptr;
}

TfGridMenu* GridMenu()
{
    // Created without a parent, on the global database's connection when fGlobalDB exists and on a
    // null connection otherwise.
    if (!fGridMenu)
        new TfGridMenu(fGlobalDB ? fGlobalDB->mscMerkant : nullptr);
    return fGridMenu;
}

const QObject* TfGridMenu::prefixOwner(const QString& prefix)
{
    // The popup runs only with an owner in its context, and the owner's name is the key prefix:
    // a grid attached with a prefix and no owner form gets this stand-in named after it.
    if (!prefixOwner_) {
        prefixOwner_ = new QObject(this);
        prefixOwner_->setObjectName(QStringLiteral("prefixOwner"));
    }
    // One object is reused and renamed on every call, so a returned pointer only carries the most
    // recent prefix.
    prefixOwner_->setObjectName(prefix);
    return prefixOwner_;
}

TfGlobalGridBeall* TfGridMenu::GridBeall()
{
    // Created once, parented to this form, and reused for every later header dialog request.
    if (!beall_)
        beall_ = new TfGlobalGridBeall(settings, rutins, this);
    return beall_;
}

void TfGridMenu::guarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const platform::Error& e) {
        EMsgShow(QStringLiteral("Hiba a táblázat művelet során!\n\rEredeti hiba: ") + e.message());
    }
}

void TfGridMenu::miFejBeallGlobalClick(QObject* sender)
{
    // The lambda captures sender by reference, which is sound because guarded runs it before
    // returning.
    guarded([&] { core->miFejBeallGlobalClick(sender); });
}

void TfGridMenu::GridMenuMuvelet(const QString& action, GridRef* grid, const QString& readOnlyList,
                                 const QString& suffix, const QString& prefix, const QObject* owner)
{
    guarded([&] { core->GridMenuMuvelet(action, grid, readOnlyList, suffix, prefix, owner); });
}

bool TfGridMenu::datumUres() const
{
    return dtpDatum->dateTime() == kNoDate;
}

// Whatever the record's MEZOTIP, the shown input takes the geometry of the hidden lcbKeres: type
// "D" gets the date picker, any other type the line edit; a null MEZOERTEKF shows as no date.
void TfGridMenu::KerdesMutat()
{
    platform::MemTable& t = *core->cdsKereso;
    lblKerdes->setText(t.fieldByName(QStringLiteral("MEZOCAP")).asString());
    lcbKeres->hide();
    edtErtek->hide();
    dtpDatum->hide();
    const QRect place = lcbKeres->geometry();
    if (t.fieldByName(QStringLiteral("MEZOTIP")).asString() != QLatin1String("D")) {
        edtErtek->setGeometry(place.x(), place.y(), place.width(), edtErtek->sizeHint().height());
        edtErtek->show();
        edtErtek->setText(t.fieldByName(QStringLiteral("MEZOERTEKS")).asString());
    } else {
        dtpDatum->setGeometry(place.x(), place.y(), place.width(), dtpDatum->sizeHint().height());
        dtpDatum->show();
        const platform::Field& f = t.fieldByName(QStringLiteral("MEZOERTEKF"));
        dtpDatum->setDateTime(f.isNull() ? kNoDate : TGridMenuCore::NumberToDateTime(f.asFloat()));
    }
    // The form shrinks to the prompt panel's size and drops its title before the modal run.
    setFixedSize(pKerdes->size());
    setWindowTitle(QString());
    exec();
}

void TfGridMenu::btnOKClick()
{
    setResult(QDialog::Accepted);
    // The answer is passed on only when cdsKereso is open and not empty, an empty date as a null
    // QDateTime; the controls are reset and the form closes as accepted even if the core threw.
    guarded([&] {
        if (core->cdsKereso->active() && !core->cdsKereso->isEmpty()) {
            if (core->cdsKereso->fieldByName(QStringLiteral("MEZOTIP")).asString() !=
                QLatin1String("D"))
                core->KeresoSzoveg(edtErtek->text());
            else
                core->KeresoDatum(datumUres() ? QDateTime() : dtpDatum->dateTime());
        }
    });
    edtErtek->clear();
    lcbKeres->setCurrentText(QString());
    dtpDatum->setDateTime(kNoDate);
    done(QDialog::Accepted);
}

void TfGridMenu::btnMegsemClick()
{
    // Resets the same controls as OK so the next prompt starts empty, but passes no answer to the
    // core.
    edtErtek->clear();
    lcbKeres->setCurrentText(QString());
    dtpDatum->setDateTime(kNoDate);
    done(QDialog::Rejected);
}

void AttachGridPopup(TMerkantGrid* grid, const QObject* owner, const QString& prefix,
                     const QString& suffix, const QString& readOnlyList)
{
    QPointer<const QObject> ownerRef(owner);
    // The grid is the connection's context, so the connection is removed when the grid is
    // destroyed.
    QObject::connect(grid, &TMerkantGrid::popupRequested, grid,
                     [grid, ownerRef, prefix, suffix, readOnlyList](const QPoint& pos) {
                         TfGridMenu* menu = GridMenu();
                         menu->core->GridMenuGrid = grid;
                         menu->core->GridMenuTulaj = ownerRef            ? ownerRef.data()
                                                     : !prefix.isEmpty() ? menu->prefixOwner(prefix)
                                                                         : grid->window();
                         menu->core->GridMenuElotag = prefix;
                         menu->core->GridMenuUtotag = suffix;
                         menu->core->GridMenuVedettLista = readOnlyList;
                         menu->pmGlobal->popup(pos);
                     });
}
