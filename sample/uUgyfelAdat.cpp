/*
 * Provides the customer edit dialog over a dataset that the caller owns and keeps. The constructor
 * reads the current record, or for a new customer the defaults of a briefly appended record, into
 * the edit fields. On saving, Ellenorzes checks the input, then the values are written into an
 * appended or edited record and posted. A failed post cancels the record, so the dataset is left
 * as it was and the typed values stay in the form.
 */
#include "sample/uUgyfelAdat.h"

#include "platform/Error.h"
#include "platform/memtable/DataSet.h"
#include "runtime/Messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The fields of the form, in the order of the edit fields.
const char* const kMezok[] = {"NEV", "IRSZ", "VAROS", "CIM", "ORSZAG", "KATEGORIA"};
// Offered choices only: the combo box is editable, so any other category text can be typed and
// saved.
const char* const kKategoriak[] = {"Kisker", "Nagyker", "Törzsvevő", "Viszonteladó"};

QString text(const platform::DataSet& d, const char* field)
{
    return d.fieldByName(QString::fromLatin1(field)).asString();
}

QLineEdit* edit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The maximum length limits what can be typed. For example, a 10-character limit for the
    // postcode stops the eleventh key.
    e->setMaxLength(maxLength);
    return e;
}
} // namespace

TfUgyfelAdat::TfUgyfelAdat(platform::DataSet& ugyfel, bool uj, bool kategoriaSzerkesztheto,
                           QWidget* parent)
    : QDialog(parent), ugyfel_(ugyfel), uj_(uj)
{
    setObjectName(QStringLiteral("fUgyfelAdat"));
    setWindowTitle(uj ? QStringLiteral("Új ügyfél") : QStringLiteral("Ügyfél módosítása"));

    edtNev = edit(this, "edtNev", 100);
    edtIrsz = edit(this, "edtIrsz", 10);
    edtVaros = edit(this, "edtVaros", 50);
    edtCim = edit(this, "edtCim", 100);
    edtOrszag = edit(this, "edtOrszag", 50);
    cmbKategoria = new QComboBox(this);
    cmbKategoria->setObjectName(QStringLiteral("cmbKategoria"));
    cmbKategoria->setEditable(true);
    for (const char* k : kKategoriak)
        cmbKategoria->addItem(QString::fromUtf8(k));
    cmbKategoria->setEnabled(kategoriaSzerkesztheto);
    lblAzon = new QLabel(this);
    lblAzon->setObjectName(QStringLiteral("lblAzon"));

    // A new record only for its defaults: it is given up at once and made again on saving.
    if (uj)
        ugyfel.append();
    edtNev->setText(text(ugyfel, "NEV"));
    edtIrsz->setText(text(ugyfel, "IRSZ"));
    edtVaros->setText(text(ugyfel, "VAROS"));
    edtCim->setText(text(ugyfel, "CIM"));
    edtOrszag->setText(text(ugyfel, "ORSZAG"));
    cmbKategoria->setEditText(text(ugyfel, "KATEGORIA"));
    lblAzon->setText(uj ? QStringLiteral("(mentéskor kap azonosítót)") : text(ugyfel, "UF_ID"));
    if (uj)
        ugyfel.cancel();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Azonosító:"), lblAzon);
    form->addRow(QStringLiteral("&Név:"), edtNev);
    form->addRow(QStringLiteral("&Irányítószám:"), edtIrsz);
    form->addRow(QStringLiteral("&Város:"), edtVaros);
    form->addRow(QStringLiteral("&Cím:"), edtCim);
    form->addRow(QStringLiteral("&Ország:"), edtOrszag);
    form->addRow(QStringLiteral("&Kategória:"), cmbKategoria);

    btnMentes = new QPushButton(QStringLiteral("&Mentés"), this);
    btnMentes->setObjectName(QStringLiteral("btnMentes"));
    btnMentes->setDefault(true);
    btnMegsem = new QPushButton(QStringLiteral("Mé&gsem"), this);
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnMentes);
    buttons->addWidget(btnMegsem);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(btnMentes, &QPushButton::clicked, this, &TfUgyfelAdat::btnMentesClick);
    connect(btnMegsem, &QPushButton::clicked, this, &TfUgyfelAdat::btnMegsemClick);
}

QString TfUgyfelAdat::Ellenorzes() const
{
    if (edtNev->text().trimmed().isEmpty())
        return QStringLiteral("Kérem adja meg az ügyfél nevét!");
    const QString irsz = edtIrsz->text().trimmed();
    // An empty postcode passes, since the loop has nothing to check; "12a4" is refused at "a".
    // QChar::isDigit also accepts non-Latin digits.
    for (QChar c : irsz)
        if (!c.isDigit())
            return QStringLiteral("Az irányítószám csak számjegyekből állhat!");
    return {};
}

void TfUgyfelAdat::btnMentesClick()
{
    const QString hiba = Ellenorzes();
    if (!hiba.isEmpty()) {
        EMsgShow(hiba);
        return;
    }
    // The values are read and trimmed before the record is touched. Their order must match kMezok,
    // because the loop below pairs them by index.
    const QString ertekek[] = {edtNev->text().trimmed(),    edtIrsz->text().trimmed(),
                               edtVaros->text().trimmed(),  edtCim->text().trimmed(),
                               edtOrszag->text().trimmed(), cmbKategoria->currentText().trimmed()};
    try {
        if (uj_)
            ugyfel_.append();
        else
            ugyfel_.edit();
        for (size_t i = 0; i < std::size(kMezok); ++i)
            ugyfel_.fieldByName(QString::fromLatin1(kMezok[i])).setAsString(ertekek[i]);
        ugyfel_.post();
    } catch (const platform::Error& e) {
        // The typed values stay in the form; the operator may correct them and save again.
        const auto state = ugyfel_.state();
        // The cancel is only called in the insert or edit state, as the error may come from append
        // or edit before either state was entered.
        if (state == platform::DataSet::State::Insert || state == platform::DataSet::State::Edit)
            ugyfel_.cancel();
        EMsgShow(QStringLiteral("Hiba az ügyfél mentése során!\n\rEredeti hiba: ") + e.message());
        return;
    }
    // accept() closes the dialog only after a successful post, which the main window sees as
    // finished with Accepted.
    accept();
}

void TfUgyfelAdat::btnMegsemClick()
{
    // Nothing was appended or edited yet, so rejecting leaves the dataset as it was.
    reject();
}
