#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TMerkantGrid;
class TfUgyfelAdat;

namespace platform {
class MemTable;
class MsQuery;
} // namespace platform

// The sample program's main window ("fMinta"): the customer and article grids of the application
// database with their stored columns and the grid popup, the buttons that add, change and delete
// a customer, the copy of the chosen customers through a staging table into a CSV file, the
// customer list of an import type, and the update check of the transfer window. The component
// rights of the logged-in user decide which buttons and columns it shows.
class TfMinta : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMinta(QWidget* parent = nullptr);
    ~TfMinta() override;

    QTabWidget* pcAdatok;
    QWidget* tsUgyfel;
    QWidget* tsCikk;
    QLineEdit* edtKereso;
    QPushButton* btnUj;
    QPushButton* btnModosit;
    QPushButton* btnTorles;
    QPushButton* btnMasolat;
    TMerkantGrid* dbgUgyfel;
    TMerkantGrid* dbgCikk;
    QLabel* lblFelhasznalo;
    QLabel* lblAdatbazis;
    QAction* miUgyfelLista;
    QAction* miFrissites;
    QAction* miKilepes;

    // The customer form while it is open (nullptr otherwise).
    TfUgyfelAdat* UgyfelAdat() const { return ugyfelAdat_; }

    // Opens the tables, lays out the grids from their stored columns and fonts, and applies the
    // component rights of the current user. Errors are shown.
    void FormShow();
    void btnUjClick();
    void btnModositClick();
    void btnTorlesClick();
    // The chosen customers (the current one when none is chosen) copied into the staging table
    // TempTablePrefix + "UGYFELMASOLAT", and the table's rows exported as "ugyfelmasolat.csv".
    void btnMasolatClick();
    void miUgyfelListaClick();
    void miFrissitesClick();

    // The staging table's name.
    static QString MasolatTabla();

private:
    void build();
    void openForm(bool uj);
    void guarded(const std::function<void()>& fn, const QString& hiba);
    void showStatus(const QString& text);

    TfUgyfelAdat* ugyfelAdat_ = nullptr;
    platform::MemTable* cdsMasolat_;
    platform::MsQuery* msqMasolat_;
};
