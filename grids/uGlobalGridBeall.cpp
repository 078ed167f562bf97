/*
 * A modal dialog for editing one grid's header settings, with all the data work done by a
 * TGridBeallCore that it owns. The core's cdsGridBeall buffer is shown in a text-list grid with
 * check boxes for the flag columns. Each button runs one core operation through command, which
 * reports platform::Error messages and then redraws the dialog from the core's state. Elokeszit
 * must run before the dialog is shown, since it loads the grid into the core; GridBeallMegnyit
 * does both and then blocks until the dialog closes.
 */
#include "grids/uGlobalGridBeall.h"

#include "grids/GridBeallCore.h"
#include "grids/uMerkantGrid.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "runtime/Messages.h"
#include "runtime/Workstation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Points at the first dialog made while none is registered, and is cleared only when that dialog
// is destroyed.
TfGlobalGridBeall* fGlobalGridBeall = nullptr;

TfGlobalGridBeall::TfGlobalGridBeall(TGridSettingsCore* settings, TMerkantRutinsCore* rutins,
                                     QWidget* parent)
    : QDialog(parent), core(new TGridBeallCore(settings, rutins, this))
{
    setObjectName(QStringLiteral("fGlobalGridBeall"));
    setWindowTitle(QStringLiteral("Táblázat fejléc beállító felület"));
    resize(900, 560);

    // Makes a button owned by the dialog, with its caption read as UTF-8 so accented labels show.
    auto button = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnAlapGridFromMSSQL = button("Alap from SQL", "btnAlapGridFromMSSQL");
    btnGridMent = button("Tábla beállítások MENTÉSE", "btnGridMent");
    btnAktGridFromMSSQL = button("Feltöltése alapadatokkal", "btnAktGridFromMSSQL");
    btnUjraSorszamoz = button("Újrasorszámoz", "btnUjraSorszamoz");
    btnAktGridFromGrid = button("Feltöltése forrás táblából", "btnAktGridFromGrid");
    btnSorTorles = button("Sor törlése", "btnSorTorles");
    btnOsszMezoLathUrit = button("Össz.mező.láth.ürít", "btnOsszMezoLathUrit");
    btnOsszMezoLathMegjel = button("Össz.mező.láth.megjel", "btnOsszMezoLathMegjel");
    bbtnKilepes = button("&Kilépés", "bbtnKilepes");

    lblVanUjMezo = new QLabel(QStringLiteral("Van új mező!!!"), this);
    lblVanUjMezo->setObjectName(QStringLiteral("lblVanUjMezo"));
    QFont red(QStringLiteral("Arial"));
    red.setPixelSize(16);
    red.setBold(true);
    lblVanUjMezo->setFont(red);
    lblVanUjMezo->setStyleSheet(QStringLiteral("color: red;"));
    // Hidden until showState finds the core reporting a new field.
    lblVanUjMezo->hide();
    lblMod = new QLabel(this);
    lblMod->setObjectName(QStringLiteral("lblMod"));

    edtKereso = new QLineEdit(this);
    edtKereso->setObjectName(QStringLiteral("edtKereso"));
    edtSzuro = new QLineEdit(this);
    edtSzuro->setObjectName(QStringLiteral("edtSzuro"));

    wwdbgGridBeall = new TMerkantGrid(GridKind::TextList, this);
    wwdbgGridBeall->setObjectName(QStringLiteral("wwdbgGridBeall"));
    // These three columns are shown as check boxes rather than as text.
    wwdbgGridBeall->setCheckBoxFields({QStringLiteral("WG_LATHATO"),
                                       QStringLiteral("WG_MODOSITHATO"),
                                       QStringLiteral("WG_VEDETT")});
    wwdbgGridBeall->setDataSet(core->cdsGridBeall);

    auto* top = new QGridLayout;
    top->addWidget(btnGridMent, 0, 0);
    top->addWidget(btnUjraSorszamoz, 0, 1);
    top->addWidget(btnSorTorles, 0, 2);
    top->addWidget(btnOsszMezoLathMegjel, 0, 3);
    top->addWidget(btnOsszMezoLathUrit, 0, 4);
    top->addWidget(btnAktGridFromMSSQL, 1, 0);
    top->addWidget(btnAktGridFromGrid, 1, 1);
    top->addWidget(btnAlapGridFromMSSQL, 1, 2);
    top->addWidget(lblVanUjMezo, 1, 3, 1, 2);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Kereső"), this));
    search->addWidget(edtKereso);
    search->addWidget(new QLabel(QStringLiteral("Szűrő"), this));
    search->addWidget(edtSzuro);
    search->addWidget(lblMod, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(bbtnKilepes);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(search);
    layout->addWidget(wwdbgGridBeall, 1);
    layout->addLayout(bottom);

    connect(btnAlapGridFromMSSQL, &QPushButton::clicked, this,
            &TfGlobalGridBeall::btnAlapGridFromMSSQLClick);
    connect(btnGridMent, &QPushButton::clicked, this, &TfGlobalGridBeall::btnGridMentClick);
    connect(btnAktGridFromMSSQL, &QPushButton::clicked, this,
            &TfGlobalGridBeall::btnAktGridFromMSSQLClick);
    connect(btnUjraSorszamoz, &QPushButton::clicked, this,
            &TfGlobalGridBeall::btnUjraSorszamozClick);
    connect(btnAktGridFromGrid, &QPushButton::clicked, this,
            &TfGlobalGridBeall::btnAktGridFromGridClick);
    connect(btnSorTorles, &QPushButton::clicked, this, &TfGlobalGridBeall::btnSorTorlesClick);
    connect(btnOsszMezoLathUrit, &QPushButton::clicked, this,
            [this] { btnOsszMezoLathUritClick(btnOsszMezoLathUrit); });
    connect(btnOsszMezoLathMegjel, &QPushButton::clicked, this,
            [this] { btnOsszMezoLathUritClick(btnOsszMezoLathMegjel); });
    connect(bbtnKilepes, &QPushButton::clicked, this, &TfGlobalGridBeall::bbtnKilepesClick);
    // Each keystroke asks the core to find the text; the grid is redrawn only when Kereso returns
    // true.
    connect(edtKereso, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (core->Kereso(text))
            wwdbgGridBeall->refreshFromDataSet();
    });
    // The filter works on the grid's rows alone, without touching the core's buffer.
    connect(edtSzuro, &QLineEdit::textChanged, this,
            [this](const QString& text) { wwdbgGridBeall->setRowFilter({}, text); });
    // A second dialog made while one is registered does not take the global over.
    if (!fGlobalGridBeall)
        fGlobalGridBeall = this;
}

TfGlobalGridBeall::~TfGlobalGridBeall()
{
    if (fGlobalGridBeall == this)
        fGlobalGridBeall = nullptr;
}

void TfGlobalGridBeall::showState()
{
    // Everything shown comes from the core: the new-field label, a notice when mode is 1, and the
    // grid redrawn from the buffer.
    lblVanUjMezo->setVisible(core->vanUjMezo);
    lblMod->setText(core->mode == 1
                        ? QStringLiteral("A beállító felület saját oszlopai változtak: most "
                                         "ezeket szerkeszti.")
                        : QString());
    wwdbgGridBeall->refreshFromDataSet();
}

void TfGlobalGridBeall::Elokeszit(GridRef* grid, const QString& key)
{
    // fejlesztoi is set afresh from IsMakerWorkstation on each call, before the grid is loaded.
    core->fejlesztoi = IsMakerWorkstation({}, true);
    // Clearing a non-empty search or filter box fires its handler, so a filter left from the last
    // grid is dropped before the new one loads.
    edtKereso->clear();
    edtSzuro->clear();
    core->GridBeallMegnyit(wwdbgGridBeall, grid, key);
    showState();
}

void TfGlobalGridBeall::GridBeallMegnyit(GridRef* grid, const QString& key)
{
    Elokeszit(grid, key);
    // exec returns only once the dialog is closed.
    exec();
}

template <typename Fn> void TfGlobalGridBeall::command(const QString& what, Fn fn)
{
    // Only platform::Error is caught and shown under the step's message; anything else propagates
    // to the caller. showState runs after a success and after a reported error alike.
    try {
        fn();
    } catch (const platform::Error& e) {
        EMsgShow(what + QStringLiteral("\n\rEredeti hiba: ") + e.message());
    }
    showState();
}

void TfGlobalGridBeall::btnAlapGridFromMSSQLClick()
{
    command(QStringLiteral("Hiba a beállítások betöltése során!"), [this] { core->AlapFromSql(); });
}

void TfGlobalGridBeall::btnGridMentClick()
{
    // AlapFromSql runs only after Mentes succeeds; a failed save skips it.
    command(QStringLiteral("Hiba a táblázat beállítások mentése során!"), [this] {
        core->Mentes();
        core->AlapFromSql();
    });
}

void TfGlobalGridBeall::btnAktGridFromMSSQLClick()
{
    command(QStringLiteral("Hiba a feltöltés során!"), [this] { core->FeltoltesAlapadatokkal(); });
}

void TfGlobalGridBeall::btnUjraSorszamozClick()
{
    command(QStringLiteral("Hiba az újrasorszámozás során!"), [this] { core->Ujrasorszamoz(); });
}

void TfGlobalGridBeall::btnAktGridFromGridClick()
{
    command(QStringLiteral("Hiba a feltöltés során!"), [this] { core->FeltoltesForrasTablabol(); });
}

void TfGlobalGridBeall::btnSorTorlesClick()
{
    command(QStringLiteral("Hiba a sor törlése során!"), [this] { core->SorTorles(); });
}

void TfGlobalGridBeall::btnOsszMezoLathUritClick(QObject* sender)
{
    // Both visibility buttons land here; only the show-all button passes true to OsszLathato.
    const bool show = sender == btnOsszMezoLathMegjel;
    command(QStringLiteral("Hiba a láthatóság beállítása során!"),
            [this, show] { core->OsszLathato(show); });
}

void TfGlobalGridBeall::bbtnKilepesClick()
{
    // accept closes the dialog and ends the exec started by GridBeallMegnyit.
    accept();
}
