#pragma once

#include "grids/GridRef.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QFontComboBox;
class QLineEdit;
class TGridFontStore;

// The grid font dialog: the cell font and the title font of a grid, each with name, size and
// style. OK applies the chosen fonts to the grid the dialog was opened for and stores them.
class TfGlobalGridFont : public QDialog {
    Q_OBJECT
public:
    explicit TfGlobalGridFont(QWidget* parent = nullptr);
    ~TfGlobalGridFont() override;

    TGridFontStore* store = nullptr; // holds cdsGridFont

    QFontComboBox* fcbFontName;
    QLineEdit* edtFontSize;
    QCheckBox *cbFontBolt, *cbFontItalic, *cbFontUnderline, *cbFontStrikeout;
    QFontComboBox* fcbTitleFontName;
    QLineEdit* edtTitleFontSize;
    QCheckBox *cbTitleFontBolt, *cbTitleFontItalic, *cbTitleFontUnderline, *cbTitleFontStrikeout;
    QDialogButtonBox* buttons;

    // File routines (the font store's).
    void GridBetuMent(GridRef* grid, const QString& form);
    void GridBetuBetolt(GridRef* grid, const QString& form);
    void GridBetuTablaLetrehoz();
    // Presets the dialog from the grid's fonts and shows it modally; form names the grid's owner
    // for storing. Returns whether OK was pressed.
    bool GridBetuBeallit(GridRef* grid, const QString& form = {});
    // Presets the controls without showing the dialog.
    void Elokeszit(GridRef* grid, const QString& form = {});

    // The fonts the controls hold.
    GridFontInfo chosenCellFont() const;
    GridFontInfo chosenTitleFont() const;

    void btnOKClick();

private:
    GridRef* grid_ = nullptr;
    QString form_;
};

extern TfGlobalGridFont* fGlobalGridFont;
// The dialog instance, created on first need.
TfGlobalGridFont* GlobalGridFont();
