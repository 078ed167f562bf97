#pragma once

#include "platform/memtable/MemTable.h"
#include "transfer/HttpLookup.h"
#include "transfer/TransferDisplay.h"
#include "transfer/UpdateRules.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {
class Error;
class Progress;
} // namespace platform

// The status row of connecting to the FTP server.
extern const QString ConnectRowText;
// The error of an update folder without packages of the program.
extern const QString NoUpdatesText;

// What the pieces of the transfer window's work share: the window and its display, the two
// lists, the connection values of the current operation, the collected errors, the time-outs
// and the look-ups on the maker's web server. The list runner, the FTP steps, the update process
// and the single operations each keep their own state and reach one another only through it.
class TransferContext {
public:
    TransferContext();
    ~TransferContext();
    TransferContext(const TransferContext&) = delete;
    TransferContext& operator=(const TransferContext&) = delete;

    // Window side: where the display is painted (null: nowhere).
    TransferView* view = nullptr;
    TransferDisplay display;

    // The operation list and the status list.
    platform::MemTable cdsGlobalFtp;
    platform::MemTable cdsMuvelet;
    // Grows with every change of the status list (the window repaints its grid then).
    int statusRevision = 0;

    // The current operation: its local file, server, account and folders.
    QString FLocalFile, FFtpServer, FFtpUser, FFtpPwd, FUploadPath, FDownloadPath;
    bool FDeleteLocal = false, FDeleteRemote = false;
    bool FPassive = true;
    QString FMode; // "IDFTP" or "GET" while a list runs; the single-operation mode otherwise

    // Errors of the operation, and the error memo the operator is offered at the end.
    QString FErrors;
    QStringList mHiba;

    // Time-outs of the FTP connections (connecting and replies; a transfer without progress).
    int ftpTimeoutMs = 10000;
    int ftpIdleMs = 25000;

    // The running program's version code (default: its version resource).
    std::function<QString()> ownVersionCode;

    // The maker's web server: its look-ups with their settings.
    HttpLookup web;

    // Status list: a new row, the mark of the last row, the outcome of the current record.
    void StatuszSorUj(const QString& mark, const QString& description, const QString& error = {},
                      const QString& memo = {});
    void StatuszJel(const QString& mark);
    void SikeresJel(const QString& value);

    // Graphic status rows: a row's kind and text; a row started ("NOOK", " ...") and ended ("OK",
    // " OK" or "NO", " HIBA").
    void AllapotKijelez(const QString& kind, int row, const QString& text);
    void rowStart(int row);
    void rowEnd(int row, bool ok);
    // Sizes the window for a number of status rows.
    void FeluletMeret(double rows);

    // Paints the display and lets the window process its messages; progress paints at most every
    // 40 ms.
    void repaint();
    void progressRepaint();
    // Writes a log line; a log that cannot be saved does not stop a transfer.
    void log(const QString& text, int kind = 1);
    // Collects an error text, and the collected errors into the memo.
    void addError(const QString& text, bool toMemo = true);
    // Collects a failure: its heading, the error's text and a line break.
    void addFailure(const QString& heading, const platform::Error& e, bool toMemo = true);

    // The window's progress bar as a progress display.
    platform::Progress* displayBar() { return displayBar_.get(); }
    // The local folder of downloads: PCUTVONAL of the current record, else the program folder.
    QString downloadFolder();

    // The question before fetching a package that is not newer than the running program: true
    // when the operator goes on.
    bool askForNotNewerPackage(const PackageChoice& choice);

private:
    std::unique_ptr<platform::Progress> displayBar_;
    QElapsedTimer paintClock_;
};
