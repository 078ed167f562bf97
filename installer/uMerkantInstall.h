#pragma once

#include "installer/InstallWizard.h"

#include <QDateTime>
#include <QWidget>
#include <memory>

namespace platform {
class RepeatingTimer;
}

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
    // Whether a handler runs (a step, or a pause inside one).
    bool stepRunning() const { return busy_; }
    // Whether the operator abandoned a step by closing the window (its statement may still run
    // in a worker thread).
    bool stepAbandoned() const { return abandoned_; }
    // The status box's elapsed-time line of a step that has run for a second or more.
    static QString elapsedLine(qint64 seconds);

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
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void collectFields();
    void showFields();
    void showState();
    void showStatus();
    template <typename Fn> void run(Fn&& fn, bool step = false);
    void beginStep();
    void endStep();
    bool belongsHere(QObject* o) const;

    std::unique_ptr<InstallWizard> wizard_;
    QList<QLabel*> fieldLabels_;
    bool shown_ = false;
    bool syncing_ = false;
    bool busy_ = false;
    bool abandoned_ = false;
    QDateTime stepStart_;
    QString elapsed_; // shown below the status lines while a step runs
    std::unique_ptr<platform::RepeatingTimer> elapsedTimer_;
};

extern TfMerkantInstall* fMerkantInstall;
