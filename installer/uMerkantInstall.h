#pragma once

#include "installer/InstallWizard.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The installer wizard: the program's main window. Its handlers hand their work to the wizard
// logic (InstallWizard) and show what it holds; the components carry the family's names.
class TfMerkantInstall : public QWidget {
    Q_OBJECT
public:
    explicit TfMerkantInstall(QWidget* parent = nullptr);
    ~TfMerkantInstall() override;

    // The wizard logic; made on first use, on the database module's connections.
    InstallWizard& wizard();

    // Handlers.
    void FormShow();
    void CblDataBaseTypChange();
    void btnTovabbUdvClick();
    void btnTovabbMssqlClick();
    void btnVisszaMssqlClick();
    void btnTovabbDbClick();
    void btnVisszaDbClick();
    void btnRemoveClick();
    void btnKilepClick();
    void bbtnTallozMssqlClick();
    void bbtnTallozDbClick();
    void imgWsInstallDblClick();
    void imgKeyDblClick();
    void lblSQLEXPREXEDblClick(QLabel* sender);
    void btnInstallClick();
    void btnConnectMasterClick();
    void btnCreateClick();
    void btnRestoreClick();
    void btnConnectClick();

    // Components.
    QLabel* imgWsInstall = nullptr;
    QStackedWidget* pcWizard = nullptr;
    QPlainTextEdit* mHiba = nullptr;
    QWidget *tsUdv = nullptr, *tsMssql = nullptr, *tsDb = nullptr, *tsExit = nullptr,
            *tsAdat = nullptr;
    QComboBox* CblDataBaseTyp = nullptr;
    QLineEdit *edtTERMINAL = nullptr, *edtINSTANCENAME = nullptr, *edtPIDKEY = nullptr,
              *edtADDLOCAL = nullptr, *edtSECURITYMODE = nullptr, *edtSAPWD = nullptr,
              *edtSQLEXPREXE = nullptr, *edtDataBase = nullptr, *edtMdf = nullptr,
              *edtBak = nullptr, *edtREMOVE = nullptr;
    QComboBox* cmbDISABLENETWORKPROTOCOLS = nullptr;
    QLabel* imgKey = nullptr;
    QToolButton *bbtnTallozMssql = nullptr, *bbtnTallozDb = nullptr;
    QPushButton *btnTovabbUdv = nullptr, *btnVisszaMssql = nullptr, *btnTovabbMssql = nullptr,
                *btnVisszaDb = nullptr, *btnRemove = nullptr, *btnTovabbDb = nullptr,
                *btnKilep = nullptr, *btnInstall = nullptr, *btnConnectMaster = nullptr,
                *btnCreate = nullptr, *btnRestore = nullptr, *btnConnect = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void collectFields();
    void showFields();
    void showState();
    void showStatus();
    template <typename Fn> void run(Fn&& fn);

    std::unique_ptr<InstallWizard> wizard_;
    QList<QLabel*> fieldLabels_;
    bool shown_ = false;
    bool syncing_ = false;
};

extern TfMerkantInstall* fMerkantInstall;
