#pragma once

#include <QDialog>
#include <QString>

class GridRef;
class QLabel;
class QLineEdit;
class QPushButton;
class TGridBeallCore;
class TGridSettingsCore;
class TMerkantGrid;
class TMerkantRutinsCore;

// The grid header settings dialog: a grid's stored rows (WWGRIDS), brought in line with its
// dataset's fields, edited in the dialog's own grid and saved back.
class TfGlobalGridBeall : public QDialog {
    Q_OBJECT
public:
    TfGlobalGridBeall(TGridSettingsCore* settings, TMerkantRutinsCore* rutins,
                      QWidget* parent = nullptr);
    ~TfGlobalGridBeall() override;

    TGridBeallCore* core;
    TMerkantGrid* wwdbgGridBeall;
    QLabel* lblVanUjMezo;
    QLabel* lblMod;
    QLineEdit* edtKereso;
    QLineEdit* edtSzuro;
    QPushButton *btnAlapGridFromMSSQL, *btnGridMent, *btnAktGridFromMSSQL, *btnUjraSorszamoz,
        *btnAktGridFromGrid, *btnSorTorles, *btnOsszMezoLathUrit, *btnOsszMezoLathMegjel,
        *bbtnKilepes;

    // Prepares the dialog for the grid and key and shows it modally; returns when it closes.
    void GridBeallMegnyit(GridRef* grid, const QString& key);
    // The preparation alone (the dialog is not shown).
    void Elokeszit(GridRef* grid, const QString& key);

    void btnAlapGridFromMSSQLClick();
    void btnGridMentClick();
    void btnAktGridFromMSSQLClick();
    void btnUjraSorszamozClick();
    void btnAktGridFromGridClick();
    void btnSorTorlesClick();
    void btnOsszMezoLathUritClick(QObject* sender);
    void bbtnKilepesClick();

private:
    // Runs a command, shows its error, and shows the editing table again.
    template <typename Fn> void command(const QString& what, Fn fn);
    void showState();
};

extern TfGlobalGridBeall* fGlobalGridBeall;
