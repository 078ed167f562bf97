#pragma once

#include <QDialog>
#include <QString>

class GridRef;
class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class TGridFontStore;
class TGridMenuCore;
class TGridSettingsCore;
class TMerkantGrid;
class TMerkantRutinsCore;
class TfGlobalGridBeall;

namespace platform {
class MsConnection;
}

// The shared grid popup pmGlobal with its items, the dispatcher behind them and the value
// prompt pKerdes. A grid of the family gets the popup through AttachGridPopup.
class TfGridMenu : public QDialog {
    Q_OBJECT
public:
    // The grid settings are the shared routines' store (GridSettings()); without the shared
    // routines the form keeps a store of its own on the connection given.
    explicit TfGridMenu(platform::MsConnection* connection, QWidget* parent = nullptr);
    ~TfGridMenu() override;

    TGridSettingsCore* settings;
    TMerkantRutinsCore* rutins;
    TGridMenuCore* core;

    QMenu* pmGlobal;
    QAction *miFejBeallGlobal, *miFejBetoltGlobal, *miFejMentGlobal, *miBetuBeallGlobal,
        *miBetuBetoltGlobal, *miBetuMentGlobal, *miDataExport;

    // The value prompt panel (265 x 113) on this form.
    QWidget* pKerdes;
    QLabel* lblKerdes;
    QComboBox* lcbKeres;
    QLineEdit* edtErtek;
    QDateTimeEdit* dtpDatum;
    QPushButton* btnOK;
    QPushButton* btnMegsem;

    // The header settings dialog, created on first need.
    TfGlobalGridBeall* GridBeall();

    void miFejBeallGlobalClick(QObject* sender);
    // Runs an action text on a grid; errors of the steps are shown, not thrown.
    void GridMenuMuvelet(const QString& action, GridRef* grid, const QString& readOnlyList,
                         const QString& suffix, const QString& prefix, const QObject* owner);
    void btnOKClick();
    void btnMegsemClick();

    // The owner the popup context takes for a grid attached with a key prefix and no owner form:
    // an object named after the prefix.
    const QObject* prefixOwner(const QString& prefix);

    // Shows the prompt for the current prompt record (modal).
    void KerdesMutat();
    // Whether the date picker holds no date.
    bool datumUres() const;

private:
    void guarded(const std::function<void()>& fn);
    TfGlobalGridBeall* beall_ = nullptr;
    QObject* prefixOwner_ = nullptr;
};

extern TfGridMenu* fGridMenu;
// The popup form, created on the application connection on first need.
TfGridMenu* GridMenu();

// Fills the popup context when the grid asks for its popup, then shows pmGlobal: the owner form's
// name (or the prefix when there is no owner; the grid's window when neither is given) as the key
// prefix, the grid, the suffix and the read-only list.
void AttachGridPopup(TMerkantGrid* grid, const QObject* owner, const QString& prefix = {},
                     const QString& suffix = {}, const QString& readOnlyList = {});
