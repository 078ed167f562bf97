#pragma once

#include "platform/net/FtpSession.h"

#include <QObject>
#include <QStringList>

#include <functional>

// A small FTP client that knows its current server folder and, after every folder change,
// re-reads the folder into a list of sub-folders ("[..]" first, then "[name]") and a list of
// files. Failures show only as false results, empty lists or an unchanged Directory.
class TBftp : public QObject {
    Q_OBJECT
public:
    // timeoutMs: time-out of connecting and of every reply of the server.
    explicit TBftp(int timeoutMs, QObject* owner = nullptr);
    ~TBftp() override;

    QString UserID;   // at most 255 characters are used
    QString Password; // at most 255 characters are used
    QString Server;   // at most 255 characters are used
    int Port = 21;    // the service's port
    bool ConfirmDelete = false;

    QString Directory() const { return directory_; }
    const QStringList& SubDirs() const { return subDirs_; }
    const QStringList& Files() const { return files_; }
    int timeoutMs() const { return session_.options().connectTimeoutMs; }

    std::function<void(TBftp*)> OnNewDir;
    std::function<void(TBftp*, bool)> OnGetFile;
    std::function<void(TBftp*, bool)> OnSendFile; // declared for uploads; never raised

    bool Connect();
    QStringList ListDir();
    QStringList ListMask(const QString& mask);
    bool ChangeDir(const QString& folder);
    bool ChangeDirUp();
    // Downloads into the local file (replacing it only once the whole file arrived).
    bool GetFile(const QString& serverName, const QString& localName);

    // The session underneath (progress callbacks, the current folder).
    platform::FtpSession& session() { return session_; }

private:
    void repaint();
    void readDirectory();

    platform::FtpSession session_;
    QString directory_;
    QStringList subDirs_;
    QStringList files_;
};
