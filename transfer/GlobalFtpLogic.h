#pragma once

#include "platform/memtable/MemTable.h"
#include "platform/net/FtpSession.h"
#include "transfer/TBftp.h"
#include "transfer/TransferDisplay.h"
#include "transfer/UpdateRules.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {
class Progress;
class RepeatingTimer;
} // namespace platform

// The transfer window's logic without the window: the operation and status lists, the list
// runner, the FTP steps, the single operations and the update process. Pauses go through the
// Waiter, questions through the message dialog, the idle counter through a repeating timer.
class GlobalFtpLogic {
public:
    GlobalFtpLogic();
    ~GlobalFtpLogic();

    // Window side: where the display is painted (null: nowhere).
    TransferView* view = nullptr;
    TransferDisplay display;

    // The two lists.
    platform::MemTable cdsGlobalFtp;
    platform::MemTable cdsMuvelet;

    // The window's FTP client and the update process's client.
    platform::FtpSession IdftpGlobalFTP;
    std::unique_ptr<TBftp> Bftp;

    // Window state.
    QString FLocalFile, FFtpServer, FFtpUser, FFtpPwd, FUploadPath, FDownloadPath;
    bool FDeleteLocal = false, FDeleteRemote = false;
    QString FErrors;
    QStringList mHiba; // error memo
    bool FPassive = true;
    bool FConnectFailed = false;
    qint64 FExpectedSize = 0;
    bool FMinimized = false, FLayoutOnly = false;
    QString FProgramName, FTxtPath, FUpdateMode;
    int FIdleTime = 0; // seconds without progress
    QString FListFile;
    QString FMode; // "IDFTP" or "GET" while a list runs; the single-operation mode otherwise

    // Time-outs of the FTP connections (connecting and replies; a transfer without progress).
    int ftpTimeoutMs = 10000;
    int ftpIdleMs = 25000;
    // Seconds without progress after which the idle counter closes the connection.
    int idleLimitSeconds = 20;

    // The running program's version code (default: its version resource).
    std::function<QString()> ownVersionCode;

    // Creation: both lists, stored argument. Raises platform::Error when the lists fail.
    void FormCreate(const QString& firstArgument);
    // The window is shown / activated.
    void FormShow();
    // Runs the list file named at creation, once. False when that file could not be read as an
    // operation list (the operator was told; nothing ran).
    bool FormActivate();

    // Status list (Part of the display: the grid).
    void StatuszSorUj(const QString& mark, const QString& description, const QString& error = {},
                      const QString& memo = {});
    void StatuszJel(const QString& mark);
    void SikeresJel(const QString& value);

    // The list runner.
    void MuveletFuttat(const QString& mode, bool separate, bool clearList, bool minimized);

    // FTP steps.
    bool FtpKapcsolodas(const QString& kind);
    bool MyFileUpload();
    bool MyFileDownload();

    // Single operations.
    bool FtpMuvelet(const QString& mode, const QString& userProgramName, const QString& fileName,
                    const QString& updateMode, bool minimized, const QString& downloadPath,
                    const QString& uploadPath, const QString& txtPath);
    void AllapotKijelez(const QString& kind, int row, const QString& text);
    void FeluletMeret(double rows);

    // Update settings pages.
    void RadioValaszt(int button);
    void btnOKClick();
    void FrissitTipwwCmbCloseUp(const QString& value);
    void btnBeallOkClick();
    void CloseWithoutStoring();

    // Change information.
    bool ValtozasiInfoLetoltes();
    void UpdateTxtBetoltes();
    void bbtnPluszClick();
    void bbtnMinuszClick();

    // Update process.
    bool Frissites(const QString& kind);
    bool UjVerzioKereses();
    bool UjVerzioLetoltes();
    bool FtpFileLetoltes(const QString& server, const QString& user, const QString& password,
                         int port, const QString& folder, const QString& fileName,
                         const QString& localPath, platform::Progress* bar);

    // Progress handlers of the clients.
    void OnConnected();
    void OnDisconnected();
    // The connection broke during an operation: the idle counter stops and the window says so.
    void OnConnectionLost();
    void OnWorkBegin(qint64 announcedSize);
    void OnWork(qint64 bytes);
    void OnWorkEnd();
    void OnIdleTick();

    // Name of the separate transfer program in the program folder.
    static QString TransferProgramFile();
    // The current connection of the runner (server and user), empty when none.
    QString currentServer, currentUser;
    // Grows with every change of the status list (the window repaints its grid then).
    int statusRevision = 0;
    // Chosen package of the update process.
    PackageChoice chosen;
    bool confirmed = false;

private:
    void repaint();
    void progressRepaint();
    void log(const QString& text, int kind = 1);
    void addError(const QString& text, bool toMemo = true);
    void KapcsolatBontas();
    bool connectStep();
    void runFtpRecord();
    void runHttpRecord();
    bool FileAtvitel(const QString& fileName);
    // The local folder of downloads: PCUTVONAL of the current record, else the program folder.
    QString downloadFolder();
    bool FrissitesKereses(const QString& fileName, QString& packageName);
    void prepareMode(const QString& mode, const QString& fileName);
    void checkMode(const QString& mode, const QString& fileName);
    void singleTransfer(bool upload);
    void rowStart(int row);
    void rowEnd(int row, bool ok);
    void moveAside(const QString& path);
    void setTitles(const QString& caption, const QString& titles);
    void hookSession(platform::FtpSession& s);
    platform::Progress* displayBar();

    std::unique_ptr<platform::RepeatingTimer> idleTimer_;
    std::unique_ptr<platform::Progress> displayBar_;
    QStringList changeInfoBuffer_;
    bool handedOver_ = false; // started with a list file: its records name their servers
    qint64 lastWork_ = -1;
    QElapsedTimer paintClock_;
};
