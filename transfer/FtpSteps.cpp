/*
 * Runs the FTP part of one operation on the shared TransferContext: opening the window's or the
 * update client's connection, sending local files and fetching server files. The constructor binds
 * the session's progress and loss events to this object's handlers, so every transfer started by
 * MyFileUpload or MyFileDownload updates the context's display through OnWorkBegin, OnWork and
 * OnWorkEnd. FExpectedSize is shared between them: MyFileDownload sets it from a size query before
 * each fetch, OnWorkBegin may replace it with an announced size, and OnWorkEnd clears it.
 * OnConnected starts a one-second timer whose ticks count FIdleTime; every progress event resets
 * the count, and passing idleLimitSeconds drops the connection and closes the window.
 */
#include "transfer/FtpSteps.h"

#include "runtime/Environment.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"
#include "transfer/TransferContext.h"
#include "transfer/TransferPaths.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <climits>
#include <cmath>

namespace {

// Shown in the idle field and added to the errors when the session reports a lost connection.
const QString ConnectionLostText = QStringLiteral("Megszakadt a kapcsolat az FTP szerverrel!");

} // namespace

FtpSteps::FtpSteps(TransferContext& context) : c_(context)
{
    // The callbacks capture this, so session events land on this object's handlers; poll goes
    // straight to PollWindow.
    auto& s = IdftpGlobalFTP;
    s.progress().begin = [this](qint64 size) { OnWorkBegin(size); };
    s.progress().work = [this](qint64 done) { OnWork(done); };
    s.progress().end = [this] { OnWorkEnd(); };
    s.progress().poll = PollWindow;
    s.onLost = [this] { OnConnectionLost(); };
}

// Defined here, not in the header where RepeatingTimer is only declared, so idleTimer_'s deleter
// sees the complete type.
FtpSteps::~FtpSteps() = default;

bool FtpSteps::FtpKapcsolodas(const QString& kind)
{
    // The flag set by the catch below makes exactly the next call fail without a try and clears
    // itself, so the call after that tries again.
    if (FConnectFailed) {
        FConnectFailed = false;
        return false;
    }
    // Upper-cased, so "idftp" and "IDFTP" pick the same client; any other kind returns false
    // without setting FConnectFailed.
    const QString k = kind.toUpper();
    QString host;
    // 21 stays unless SplitServer takes another port from c_.FFtpServer.
    int port = 21;
    SplitServer(c_.FFtpServer, host, port);
    try {
        if (k == QLatin1String("IDFTP")) {
            // A live connection is reused as it is, whatever server the context now names;
            // ListRunner disconnects first when the record's server or user changes.
            if (IdftpGlobalFTP.connected())
                return true;
            auto& o = IdftpGlobalFTP.options();
            o.host = host;
            o.port = port;
            o.user = c_.FFtpUser;
            o.password = c_.FFtpPwd;
            o.passive = c_.FPassive;
            o.connectTimeoutMs = c_.ftpTimeoutMs;
            o.idleTimeoutMs = c_.ftpIdleMs;
            IdftpGlobalFTP.connect();
            // Called directly rather than from a session event, to zero the idle count and start
            // its timer for this connection.
            OnConnected();
            services().waiter->wait(1000);
            // The result is the session's state after the one-second pause, not the return of
            // connect.
            return IdftpGlobalFTP.connected();
        }
        if (k == QLatin1String("TBFTP")) {
            // Each TBFTP call builds a new client; the previous one is destroyed here.
            Bftp = std::make_unique<TBftp>(c_.ftpTimeoutMs);
            // Server, user and password are cut to 255 characters.
            Bftp->Server = host.left(255);
            Bftp->Port = port;
            Bftp->UserID = c_.FFtpUser.left(255);
            Bftp->Password = c_.FFtpPwd.left(255);
            if (Bftp->Connect()) {
                services().waiter->wait(1000);
                return true;
            }
            return false;
        }
        return false;
    } catch (const platform::Error& e) {
        c_.addFailure(
            QStringLiteral("Hiba lépett fel az FTP-hez való kapcsolat során!\n\r\rEredeti hiba:"),
            e);
        // Makes the next call give up at once (see the start of this method).
        FConnectFailed = true;
        return false;
    }
}

void FtpSteps::disconnect()
{
    IdftpGlobalFTP.disconnect();
    // The idle timer stops with the connection, so no tick can close the window afterwards.
    OnDisconnected();
}

bool FtpSteps::MyFileUpload()
{
    bool result = true;
    // Without a folder part in FLocalFile the process's current directory is the local folder.
    QString localFolder = QDir::currentPath();
    const QString folder = FolderPart(c_.FLocalFile);
    if (!folder.isEmpty()) {
        // Changes the current directory of the whole process, not only of this upload.
        QDir::setCurrent(folder);
        localFolder = folder;
    }
    // A folder given with '/' (which Windows takes as well) ends in its separator already: a
    // second one would make the local name below a path that lists no file.
    if (!localFolder.endsWith(u'/'))
        AddTrailingSep(localFolder);
    c_.log(QStringLiteral("MyFileUpload ") + c_.FLocalFile);
    // A bare name such as a.txt becomes localFolder followed by a.txt, so UploadNames gets a full
    // path.
    if (!c_.FLocalFile.contains(localFolder))
        c_.FLocalFile = localFolder + c_.FLocalFile;
    try {
        const QStringList names = UploadNames(c_.FLocalFile);
        for (const QString& name : names) {
            c_.display.fileLabel = name;
            c_.repaint();
            c_.log(QStringLiteral("FUploadPath ") + c_.FUploadPath);
            // A failed change of server folder is only logged; the send below still runs, with
            // FUploadPath put before the name.
            if (!c_.FUploadPath.trimmed().isEmpty()) {
                try {
                    IdftpGlobalFTP.cwd(c_.FUploadPath);
                    c_.log(QStringLiteral("ChangeDir OK ") + c_.FUploadPath);
                } catch (const platform::Error&) {
                    c_.log(QStringLiteral("ChangeDir HIBA ") + c_.FUploadPath);
                }
            }
            c_.log(QStringLiteral("MyFileUpload PUT előtt "));
            // Local name is localFolder + name, server name FUploadPath + name: "in/" and "a.txt"
            // give "in/a.txt".
            IdftpGlobalFTP.stor(localFolder + name, c_.FUploadPath + name);
            c_.log(QStringLiteral("MyFileUpload PUT után "));
            if (c_.FDeleteLocal) {
                // The file that was sent, and no other (a local name may hold "*" or "?").
                QDir::setCurrent(localFolder);
                QFile::remove(localFolder + name);
            }
        }
    } catch (const platform::Error& e) {
        // The first error stops the remaining names; files already sent (and deleted) stay so.
        result = false;
        c_.addFailure(
            QStringLiteral("Hiba lépett fel az FTP-re való feltötés során!\n\rEredeti hiba:"), e);
    }
    return result;
}

bool FtpSteps::MyFileDownload()
{
    const QString errorHead =
        QStringLiteral("Hiba lépett fel az FTP-ről való letötés során!\rEredeti hiba:");
    const QString localFolder = c_.downloadFolder();
    // True only once the listing succeeds: a failed listing is recorded, leaves no names and makes
    // the method return false without reaching the outer catch.
    bool result = false;
    try {
        if (!c_.FDownloadPath.trimmed().isEmpty())
            IdftpGlobalFTP.cwd(c_.FDownloadPath);
        QStringList names;
        try {
            // FLocalFile is the name or mask the server lists.
            names = IdftpGlobalFTP.nlst(c_.FLocalFile);
            result = true;
        } catch (const platform::Error& e) {
            c_.addFailure(errorHead, e);
        }
        // A name from the server names one file of the local folder, never a path or a mask:
        // every name is checked before anything is fetched.
        for (const QString& name : names)
            RequireServerFileName(name);
        for (const QString& name : names) {
            c_.display.fileLabel = name;
            c_.repaint();
            // Asked before the fetch, so OnWorkBegin has a total even when the server announces
            // none.
            FExpectedSize = IdftpGlobalFTP.size(c_.FDownloadPath + name);
            // Local deletion replaces the local file of the same name, and only once the new
            // one arrived whole: a failed fetch leaves the old copy.
            IdftpGlobalFTP.retr(name, localFolder + name, c_.FDeleteLocal);
            if (c_.FDeleteRemote)
                IdftpGlobalFTP.dele(name);
        }
    } catch (const platform::Error& e) {
        c_.addFailure(errorHead, e);
        return false;
    }
    return result;
}

// ---- progress handlers ----------------------------------------------------------------------

void FtpSteps::OnConnected()
{
    FIdleTime = 0;
    // The timer is created on the first connection and reused by later ones; start restarts its
    // one-second ticks.
    if (!idleTimer_) {
        idleTimer_ = services().timers->createTimer();
        idleTimer_->onTick = [this] { OnIdleTick(); };
    }
    idleTimer_->start(1000);
    c_.log(QStringLiteral("IdftpGlobalFTPConnected"), 2);
}

void FtpSteps::OnDisconnected()
{
    // The timer exists only after a first connection; a disconnect before that only logs.
    if (idleTimer_)
        idleTimer_->stop();
    c_.log(QStringLiteral("IdftpGlobalFTPDisconnected"), 2);
}

void FtpSteps::OnConnectionLost()
{
    OnDisconnected();
    c_.display.idleText = ConnectionLostText;
    c_.addError(QLatin1Char('\r') + ConnectionLostText + QLatin1Char('\r'), false);
    c_.repaint();
}

void FtpSteps::OnWorkBegin(qint64 announcedSize)
{
    // The announced size, else the one asked for this file before the transfer; an unknown size
    // shows no total and no percentage.
    TransferDisplay& d = c_.display;
    // A zero or negative announcement keeps the size from MyFileDownload's query.
    if (announcedSize > 0)
        FExpectedSize = announcedSize;
    const bool known = FExpectedSize > 0;
    // Clamped for the int bar: a 3 GB file gives barMax 2147483647.
    d.barMax = known ? static_cast<int>(std::min<qint64>(FExpectedSize, INT_MAX)) : 0;
    d.max = known ? QString::number(FExpectedSize) + QStringLiteral(" b") : QString();
    if (!known) {
        d.szazalek.clear();
        d.secondBarPercent = 0;
    }
    d.barPos = 0;
    // No work reported yet for this file.
    lastWork_ = -1;
    c_.repaint();
    FIdleTime = 0;
    c_.log(QStringLiteral("IdftpGlobalFTPWorkBegin ") + d.szazalek, 2);
}

void FtpSteps::OnWork(qint64 bytes)
{
    TransferDisplay& d = c_.display;
    d.akt = QString::number(bytes) + QStringLiteral(" b");
    if (FExpectedSize > 0) {
        // Rounded to two decimals: 1 byte of 3 gives 3333.33, rounded 3333, so 33.33.
        const double percent = std::round(bytes * 100.0 / double(FExpectedSize) * 100.0) / 100.0;
        // Clamped like barMax, so the bar stays within its maximum.
        d.barPos = static_cast<int>(std::min<qint64>(bytes, INT_MAX));
        // Written in the system locale, so a comma locale shows "33,33 %".
        d.szazalek = QLocale::system().toString(percent, 'g', 15) + QStringLiteral(" %");
        d.secondBarPercent = percent;
    } else {
        d.barPos = 0;
        d.szazalek.clear();
        d.secondBarPercent = 0;
    }
    c_.progressRepaint();
    FIdleTime = 0;
    lastWork_ = bytes;
}

void FtpSteps::OnWorkEnd()
{
    c_.display.barPos = c_.display.barMax;
    // Cleared so the next file's OnWorkBegin cannot take this total.
    FExpectedSize = 0; // the size belonged to this file
    c_.repaint();
    FIdleTime = 0;
    c_.log(QStringLiteral("IdftpGlobalFTPWorkBegin ") + c_.display.szazalek, 2);
}

void FtpSteps::OnIdleTick()
{
    // One tick per second, so FIdleTime is seconds since the last progress event or connection.
    ++FIdleTime;
    // The system's long time format without a time zone.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    c_.display.idleText =
        QStringLiteral("TimeOut: ") + QTime(0, 0).addSecs(FIdleTime).toString(format.trimmed());
    // With the limit 20 this triggers on the 21st tick without progress.
    if (FIdleTime > idleLimitSeconds) {
        idleTimer_->stop();
        IdftpGlobalFTP.disconnect();
        // OnDisconnected runs only if the session really reports itself disconnected.
        if (!IdftpGlobalFTP.connected())
            OnDisconnected();
        if (c_.view)
            c_.view->closeWindow();
    }
    if (c_.view)
        c_.view->refresh();
}
