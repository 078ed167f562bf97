#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class DataSet;
}

// The customer form: a new customer, or the current one of a dataset, shown in edit fields while
// the dataset stays as it is (its grid keeps showing every row). "Mentés" checks the input, then
// appends or edits the record, writes the fields and posts it; the form closes only when the
// record was stored (the identifier the server gave is then in the dataset). Wrong input or a
// refused save keeps every typed value in the form and the dataset unchanged.
class TfUgyfelAdat : public QDialog {
    Q_OBJECT
public:
    // uj: a new customer (the dataset's insert hooks give the defaults shown); otherwise the
    // current record. kategoriaSzerkesztheto: the category may be changed (rights of KATEGORIA).
    TfUgyfelAdat(platform::DataSet& ugyfel, bool uj, bool kategoriaSzerkesztheto,
                 QWidget* parent = nullptr);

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

private:
    platform::DataSet& ugyfel_;
    bool uj_;
};
