/*
 * Builds the grid font dialog from two identical control groups, one for the cell font and one for
 * the title font, filled from a grid's current fonts and read back as GridFontInfo values.
 * Elokeszit records the grid and form that btnOKClick later applies the fonts to and stores under,
 * so it has to run before the dialog is shown. The three file routines pass straight through to
 * the font store created in the constructor. The first dialog constructed registers itself as
 * fGlobalGridFont and clears it when destroyed; GlobalGridFont creates a parentless one when none
 * is registered.
 */
#include "grids/uGlobalGridFont.h"

#include "grids/GridFontStore.h"
#include "platform/Error.h"
#include "runtime/Messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfGlobalGridFont* fGlobalGridFont = nullptr;

namespace {

// Addresses of the dialog's member pointers, so fontGroup can create each control and store it
// straight into the member the caller names.
struct FontControls {
    QFontComboBox** name;
    QLineEdit** size;
    QCheckBox** bold;
    QCheckBox** italic;
    QCheckBox** underline;
    QCheckBox** strike;
};

// The prefix goes into every control's object name, empty for the cell font and "Title" for the
// title font, giving for example "fcbTitleFontName" and "cbTitleFontItalic".
QGroupBox* fontGroup(QWidget* owner, const QString& title, const QString& prefix,
                     const FontControls& c)
{
    auto* box = new QGroupBox(title, owner);
    auto* grid = new QGridLayout(box);
    *c.name = new QFontComboBox(box);
    (*c.name)->setObjectName(QStringLiteral("fcb") + prefix + QStringLiteral("FontName"));
    *c.size = new QLineEdit(box);
    (*c.size)->setObjectName(QStringLiteral("edt") + prefix + QStringLiteral("FontSize"));
    (*c.size)->setValidator(new QIntValidator(0, 999, *c.size));
    (*c.size)->setMaximumWidth(50);
    // Captures box and prefix by reference; the lambda is only called within this function, while
    // both are alive.
    auto check = [&](QCheckBox** b, const char* caption, const char* name) {
        *b = new QCheckBox(QString::fromUtf8(caption), box);
        (*b)->setObjectName(QStringLiteral("cb") + prefix + QString::fromLatin1(name));
    };
    check(c.bold, "Félkövér", "FontBolt");
    check(c.italic, "Dőlt", "FontItalic");
    check(c.underline, "Aláhúzott", "FontUnderline");
    check(c.strike, "Áthúzott", "FontStrikeout");
    grid->addWidget(new QLabel(QStringLiteral("Típus:"), box), 0, 0);
    grid->addWidget(*c.name, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Méret:"), box), 1, 0);
    grid->addWidget(*c.size, 1, 1);
    grid->addWidget(*c.bold, 2, 0, 1, 2);
    grid->addWidget(*c.italic, 2, 2, 1, 2);
    grid->addWidget(*c.underline, 3, 0, 1, 2);
    grid->addWidget(*c.strike, 3, 2, 1, 2);
    return box;
}

// All four boxes are cleared first and then set one by one from the style bits, so no tick from an
// earlier preset survives.
void preset(const GridFontInfo& f, QFontComboBox* name, QLineEdit* size, QCheckBox* bold,
            QCheckBox* italic, QCheckBox* underline, QCheckBox* strike)
{
    name->setCurrentFont(QFont(f.name));
    size->setText(QString::number(f.size));
    for (QCheckBox* b : {bold, italic, underline, strike})
        b->setChecked(false);
    // The same 8-4-2-1 test as loading.
    const int style = TGridFontStore::AddStyleFlags(0, f.style);
    strike->setChecked(style & StyleStrikeOut);
    underline->setChecked(style & StyleUnderline);
    italic->setChecked(style & StyleItalic);
    bold->setChecked(style & StyleBold);
}

// An empty or non-numeric size reads as 0 through toInt, so it falls back to 10 like any other
// out-of-range value: "60" gives 10, "12" gives 12.
GridFontInfo chosen(QFontComboBox* name, QLineEdit* size, QCheckBox* bold, QCheckBox* italic,
                    QCheckBox* underline, QCheckBox* strike)
{
    GridFontInfo f;
    f.name = name->currentFont().family();
    const int points = size->text().toInt();
    f.size = points < 1 || points > 50 ? 10 : points;
    f.style = (bold->isChecked() ? StyleBold : 0) | (italic->isChecked() ? StyleItalic : 0) |
              (underline->isChecked() ? StyleUnderline : 0) |
              (strike->isChecked() ? StyleStrikeOut : 0);
    return f;
}

} // namespace

TfGlobalGridFont::TfGlobalGridFont(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGlobalGridFont"));
    setWindowTitle(QStringLiteral("Táblázat betű tulajdonság beállítás"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    store = new TGridFontStore(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fontGroup(this, QStringLiteral("Táblázat betű"), QString(),
                                {&fcbFontName, &edtFontSize, &cbFontBolt, &cbFontItalic,
                                 &cbFontUnderline, &cbFontStrikeout}));
    layout->addWidget(
        fontGroup(this, QStringLiteral("Táblázat fejléc betű"), QStringLiteral("Title"),
                  {&fcbTitleFontName, &edtTitleFontSize, &cbTitleFontBolt, &cbTitleFontItalic,
                   &cbTitleFontUnderline, &cbTitleFontStrikeout}));
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Mégsem"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfGlobalGridFont::btnOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fixes the size only after both groups and the buttons are in the layout, since sizeHint
    // depends on them.
    setFixedSize(sizeHint());
    // Only the first instance becomes the global one; later instances stay unregistered, and the
    // destructor clears the global only for the registered one.
    if (!fGlobalGridFont)
        fGlobalGridFont = this;
}

TfGlobalGridFont::~TfGlobalGridFont()
{
    if (fGlobalGridFont == this)
        fGlobalGridFont = nullptr;
}

// The new dialog has no parent and registers itself in its constructor, which is how the returned
// pointer comes to hold it; nothing here deletes it.
TfGlobalGridFont* GlobalGridFont()
{
    if (!fGlobalGridFont)
        new TfGlobalGridFont();
    return fGlobalGridFont;
}

void TfGlobalGridFont::GridBetuMent(GridRef* grid, const QString& form)
{
    store->GridBetuMent(grid, form);
}

void TfGlobalGridFont::GridBetuBetolt(GridRef* grid, const QString& form)
{
    store->GridBetuBetolt(grid, form);
}

void TfGlobalGridFont::GridBetuTablaLetrehoz()
{
    store->GridBetuTablaLetrehoz();
}

void TfGlobalGridFont::Elokeszit(GridRef* grid, const QString& form)
{
    grid_ = grid;
    form_ = form;
    // The grid and form are stored even for a null grid, so a later OK then only closes the dialog
    // without applying or saving anything.
    if (!grid)
        return;
    preset(grid->cellFont(), fcbFontName, edtFontSize, cbFontBolt, cbFontItalic, cbFontUnderline,
           cbFontStrikeout);
    preset(grid->titleFont(), fcbTitleFontName, edtTitleFontSize, cbTitleFontBolt,
           cbTitleFontItalic, cbTitleFontUnderline, cbTitleFontStrikeout);
}

bool TfGlobalGridFont::GridBetuBeallit(GridRef* grid, const QString& form)
{
    Elokeszit(grid, form);
    // Centres the dialog on its screen, when it has one, before the modal run.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    return exec() == QDialog::Accepted;
}

GridFontInfo TfGlobalGridFont::chosenCellFont() const
{
    return chosen(fcbFontName, edtFontSize, cbFontBolt, cbFontItalic, cbFontUnderline,
                  cbFontStrikeout);
}

GridFontInfo TfGlobalGridFont::chosenTitleFont() const
{
    return chosen(fcbTitleFontName, edtTitleFontSize, cbTitleFontBolt, cbTitleFontItalic,
                  cbTitleFontUnderline, cbTitleFontStrikeout);
}

void TfGlobalGridFont::btnOKClick()
{
    // The fonts are applied to the grid before saving, so a failed save still leaves the grid
    // showing them; the error is shown and the dialog closes as accepted either way.
    if (grid_) {
        grid_->setCellFont(chosenCellFont());
        grid_->setTitleFont(chosenTitleFont());
        try {
            store->GridBetuMent(grid_, form_);
        } catch (const platform::Error& e) {
            EMsgShow(QStringLiteral("A betűbeállítás mentése nem sikerült!\n\rEredeti hiba: ") +
                     e.message());
        }
    }
    accept();
}
