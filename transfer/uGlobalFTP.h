#pragma once

#include "transfer/GlobalFtpLogic.h"
#include "transfer/TransferDisplay.h"

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QToolButton;
class QEventLoop;

// The family's transfer and update window. Created hidden at start-up; its creation prepares the
// operation list and reports a failure of that preparation without stopping start-up. The work
// is done by its logic (GlobalFtpLogic); the window paints the logic's display.
class TfGlobalFTP : public QWidget, public TransferView {
    Q_OBJECT
public:
    // prepare: the preparation to run at creation (empty: the window's own).
    explicit TfGlobalFTP(QWidget* parent = nullptr, std::function<void()> prepare = {});
    ~TfGlobalFTP() override;

    // Message shown, followed by the error's text, when the preparation fails.
    static const QString PrepareErrorText;

    GlobalFtpLogic logic;

    // The family's entry points.
    void MuveletFuttat(const QString& mode, bool separate, bool clearList, bool minimized)
    {
        logic.runner.MuveletFuttat(mode, separate, clearList, minimized);
    }
    bool FtpMuvelet(const QString& mode, const QString& userProgramName, const QString& fileName,
                    const QString& updateMode, bool minimized, const QString& downloadPath,
                    const QString& uploadPath, const QString& txtPath)
    {
        return logic.single.FtpMuvelet(mode, userProgramName, fileName, updateMode, minimized,
                                       downloadPath, uploadPath, txtPath);
    }
    // Runs the list named by the first command-line argument (once); false when that list could
    // not be read.
    bool FormActivate() { return logic.FormActivate(); }

    // TransferView
    void refresh() override;
    void showWindow(bool modal) override;
    void closeWindow() override;
    void destroyWindow() override;

    // The status grid's columns (cleared and added anew each time the window is shown).
    void StatusGridOszlopok();

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    static constexpr int DesignWidth = 334;
    static constexpr int DesignHeight = 415;

    void PrepareOperationList();
    void FormCreate(const std::function<void()>& prepare);
    void build();
    QWidget* buildFtpPage();
    QWidget* buildModePage();
    QWidget* buildSettingsPage();
    QWidget* buildTextPage();
    void paintRows();
    void paintGrid();
    void paintPages();
    void gridRowChosen();
    void takeSettingsInput();

    QTabWidget* pcGlobalFTP = nullptr;
    QWidget* tsFTP = nullptr;
    QWidget* tsAutoUpdate = nullptr;
    QWidget* tsUpdateTxt = nullptr;
    QWidget* tsBeallitasok = nullptr;
    QFrame* pnlTop = nullptr;
    QLabel* LCimb = nullptr;
    QLabel* LCimw = nullptr;
    QLabel* lblFilename = nullptr;
    QLabel* lblTimeOut = nullptr;
    QProgressBar* pbGlobalFTP = nullptr;
    QLineEdit* edtAkt = nullptr;
    QLineEdit* edtMax = nullptr;
    QLineEdit* edtSzazalek = nullptr;
    QFrame* pnlMyProgBarBkg = nullptr;
    QFrame* pnlMyProgBarIn = nullptr;
    QTabWidget* pcMuvelet = nullptr;
    struct Row {
        QFrame* panel = nullptr;
        QLabel* image = nullptr;
        QCheckBox* tick = nullptr;
        QLabel* label = nullptr;
    };
    std::array<Row, 7> rows_;
    QTableWidget* dbgStatus = nullptr;
    QTextEdit* redtHiba = nullptr;
    std::array<QRadioButton*, 3> radios_{};
    QComboBox* FrissitTipwwCmb = nullptr;
    std::array<QCheckBox*, 9> categoryBoxes_{};
    QLabel* pnlFejlec1 = nullptr;
    QLabel* pnlFejlec2 = nullptr;
    QTextEdit* redtUj = nullptr;
    QTextEdit* redtRegi = nullptr;
    QEventLoop* modalLoop_ = nullptr;
    bool painting_ = false;
    int paintedRevision_ = -1;
    bool blocking_ = false; // input is dropped while a step runs
};

// The window created at start-up; null once it was destroyed.
extern TfGlobalFTP* fGlobalFTP;

// The family's transfer window: fGlobalFTP, or a new one made as at start-up when there is none
// (the single upload and download flows destroy the window at their end, so the next use gets a
// new one).
TfGlobalFTP& GlobalFtpWindow();
