#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class DataSet;
}

// The customer form: one customer of a dataset in insert or edit state, shown in edit fields.
// "Mentés" checks the input, writes the fields and posts the record; the form closes only when
// the record was stored (the identifier the server gave is then in the dataset). "Mégsem" cancels
// the record. Wrong input or a refused save keeps every typed value in the form.
class TfUgyfelAdat : public QDialog {
    Q_OBJECT
public:
    // kategoriaSzerkesztheto: the category may be changed (component rights of KATEGORIA).
    TfUgyfelAdat(platform::DataSet& ugyfel, bool kategoriaSzerkesztheto, QWidget* parent = nullptr);

    QLineEdit* edtNev;
    QLineEdit* edtIrsz;
    QLineEdit* edtVaros;
    QLineEdit* edtCim;
    QLineEdit* edtOrszag;
    QComboBox* cmbKategoria;
    QLabel* lblAzon;
    QPushButton* btnMentes;
    QPushButton* btnMegsem;

    void btnMentesClick();
    void btnMegsemClick();

    // The first input error, empty when the input can be saved.
    QString Ellenorzes() const;

protected:
    void reject() override;

private:
    platform::DataSet& ugyfel_;
};
