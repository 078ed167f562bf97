#pragma once

#include "platform/net/FtpSession.h"
#include "transfer/TBftp.h"

#include <QString>

#include <memory>

class TransferContext;

namespace platform {
class RepeatingTimer;
}

// The FTP steps of one operation: opening the connection, sending the local file or files and
// fetching the named server files, on the window's FTP client and the current operation of the
// context; the progress and idle-time handling of that client.
class FtpSteps {
public:
    explicit FtpSteps(TransferContext& context);
    ~FtpSteps();

    // The window's FTP client and the update process's client.
    platform::FtpSession IdftpGlobalFTP;
    std::unique_ptr<TBftp> Bftp;

    bool FConnectFailed = false;
    qint64 FExpectedSize = 0;
    int FIdleTime = 0; // seconds without progress
    // Seconds without progress after which the idle counter closes the connection.
    int idleLimitSeconds = 20;

    // Opens the connection of the kind "IDFTP" (the window's client) or "TBFTP" (the update
    // process's client). After a failed attempt the next one fails without a try.
    bool FtpKapcsolodas(const QString& kind);
    bool MyFileUpload();
    bool MyFileDownload();
    // Closes the window's connection.
    void disconnect();

    // Progress handlers of the clients.
    void OnConnected();
    void OnDisconnected();
    // The connection broke during an operation: the idle counter stops and the window says so.
    void OnConnectionLost();
    void OnWorkBegin(qint64 announcedSize);
    void OnWork(qint64 bytes);
    void OnWorkEnd();
    void OnIdleTick();

private:
    TransferContext& c_;
    std::unique_ptr<platform::RepeatingTimer> idleTimer_;
    qint64 lastWork_ = -1;
};
