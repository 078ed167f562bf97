#pragma once

#include "platform/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// An FTP failure: the message carries the server's last reply when there was one.
class FtpError : public Error {
public:
    FtpError(const QString& message, int replyCode = 0) : Error(message), replyCode_(replyCode) {}
    int replyCode() const { return replyCode_; }

private:
    int replyCode_;
};

// One entry of a folder listing.
struct FtpEntry {
    QString name;
    bool isFolder = false;
    qint64 size = -1;
};

// The entries of a listing answer (MLSD lines when machine is set, else Unix-style LIST lines)
// whose names match the mask (empty: every entry). Lines that name no plain entry of the folder
// (the folder itself, its parent, a path, a device) are left out; a symbolic link is a file
// under its own name (without " -> target"), of unknown size.
QList<FtpEntry> parseFtpListing(const QByteArray& answer, bool machine, const QString& mask);
// The names of an NLST answer (the last part of each line) that match the mask, by the same
// rule as the full listing: a line whose last part is no plain entry of the folder is left out.
QStringList parseFtpNameList(const QByteArray& answer, const QString& mask);

// One FTP connection over one libcurl handle. The session keeps its own current server folder
// (filled from the login folder and changed only by a successful cwd); every file name is
// resolved against it and sent percent-encoded inside the URL, never spliced into a command.
// Every operation ends within its time-outs; every failure raises FtpError.
class FtpSession {
public:
    struct Options {
        QString host;
        int port = 21; // 0: 21
        QString user;
        QString password;
        bool passive = true;
        int connectTimeoutMs = 10000; // connecting and each reply of the server
        int idleTimeoutMs = 20000;    // a transfer moving no byte for this long fails
    };

    // Transfer progress: begin (announced size, -1 when unknown), bytes so far, end.
    struct Progress {
        std::function<void(qint64 size)> begin;
        std::function<void(qint64 done)> work;
        std::function<void()> end;
        // Called often while a transfer or a reply is awaited, also when no byte moves; the
        // window repaints here. Returning false cancels the operation.
        std::function<bool()> poll;
    };

    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    Options& options() { return opts_; }
    const Options& options() const { return opts_; }
    Progress& progress() { return progress_; }

    // Connects and logs in; the current folder becomes the login folder.
    void connect();
    bool connected() const { return connected_; }
    // Closes the connection. Called from a progress callback, it ends the running operation
    // first (the operation then fails) and closes right after it.
    void disconnect();
    // Asks the session to give up the running operation (from a progress callback or a timer).
    void cancel() { cancelled_ = true; }
    // Called when a connected session lost its connection during an operation (the operation
    // then fails); not called by disconnect().
    std::function<void()> onLost;

    // The current server folder, always beginning with "/" and without a trailing "/" (the root
    // is "/").
    QString pwd() const { return cwd_; }
    // The folder the server put us in at login.
    QString loginFolder() const { return login_; }
    // Changes the folder (absolute, relative or ".."); the server must accept it (reply 250).
    void cwd(const QString& folder);
    // Names matching a plain name or a mask with "*" and "?" in the current folder (a plain name
    // the server does not know is an error with its reply).
    QStringList nlst(const QString& mask);
    // The entries of the current folder matching the mask, telling folders from files.
    QList<FtpEntry> list(const QString& mask = QStringLiteral("*"));
    // Size of a server file; -1 when the server does not tell it.
    qint64 size(const QString& name);
    // Sends a local file under a server name (replacing, never appending).
    void stor(const QString& localPath, const QString& remoteName);
    // Fetches a server file. The local file is written under a temporary name beside it and
    // renamed only when the whole file arrived; an existing local file is refused unless
    // overwrite is set (and then replaced only after a complete download). A size asked for the
    // same file by the operation just before is not asked again.
    void retr(const QString& remoteName, const QString& localPath, bool overwrite = false);
    void dele(const QString& name);

    // The server's last reply line ("550 No such file or directory.").
    QString lastReply() const { return lastReply_; }

    // Absolute server path of a name relative to the current folder.
    QString resolve(const QString& name) const;

private:
    struct Curl;
    enum class Target { Folder, File };
    void prepare(const QString& absPath, Target target);
    void perform(const QString& what);
    static void checkName(const QString& name);
    QString url(const QString& absPath, Target target) const;
    static size_t onHeader(char* data, size_t size, size_t n, void* self);
    static int onXfer(void* self, long long dlTotal, long long dlNow, long long ulTotal,
                      long long ulNow);

    Options opts_;
    Progress progress_;
    Curl* curl_ = nullptr;
    bool connected_ = false;
    bool cancelled_ = false;
    QString cwd_ = QStringLiteral("/");
    QString login_ = QStringLiteral("/");
    bool busy_ = false;       // inside curl_easy_perform
    bool closeAfter_ = false; // disconnect asked for during an operation
    QString lastReply_;
    int lastCode_ = 0;
    // Per-operation progress state.
    bool reportProgress_ = false;
    bool began_ = false;
    qint64 announced_ = -1;
    qint64 lastDone_ = -1;
    // The size the last operation asked for, while no other operation ran since.
    QString sizedPath_;
    qint64 sizedBytes_ = -1;
};

} // namespace platform
