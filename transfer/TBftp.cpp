/*
 * Wraps an FTP session that remembers its current server folder. The constructor sets the
 * time-out, passive mode and a poll that keeps the window painted. Connect opens the session and
 * lists the folder, and each folder change re-lists it into SubDirs and Files before OnNewDir is
 * raised. Session errors are caught inside the methods and become false results or empty lists.
 */
#include "transfer/TBftp.h"

#include "transfer/TransferPaths.h"

TBftp::TBftp(int timeoutMs, QObject* owner) : QObject(owner)
{
    session_.options().connectTimeoutMs = timeoutMs;
    session_.options().passive = true;
    // The session calls PollWindow while it waits, so the window keeps processing its messages
    // during long replies.
    session_.progress().poll = PollWindow;
}

TBftp::~TBftp() = default;

void TBftp::repaint()
{
    PollWindow();
}

void TBftp::readDirectory()
{
    // The closing "/" added here is what lets ChangeDirUp cut off the last folder name.
    directory_ = session_.pwd();
    if (!directory_.endsWith(QLatin1Char('/')))
        directory_ += QLatin1Char('/');
}

bool TBftp::Connect()
{
    auto& o = session_.options();
    // Longer values are cut to their first 255 characters.
    o.host = Server.left(255);
    o.user = UserID.left(255);
    o.password = Password.left(255);
    o.port = Port;
    bool ok = false;
    try {
        session_.connect();
        // Read without adding a closing "/", unlike readDirectory.
        directory_ = session_.pwd();
        ListDir();
        ok = true;
    } catch (const platform::Error&) {
        ok = false;
    }
    repaint();
    return ok;
}

QStringList TBftp::ListDir()
{
    return ListMask(QStringLiteral("*.*"));
}

QStringList TBftp::ListMask(const QString& mask)
{
    files_.clear();
    subDirs_.clear();
    // "[..]" heads the folder list even when the listing fails.
    subDirs_ << QStringLiteral("[..]");
    try {
        for (const auto& e : session_.list(mask)) {
            if (e.isFolder)
                subDirs_ << QLatin1Char('[') + e.name + QLatin1Char(']');
            else
                files_ << e.name;
        }
    } catch (const platform::Error&) {
        // A failed listing leaves the lists empty.
    }
    repaint();
    return files_;
}

bool TBftp::ChangeDir(const QString& folder)
{
    // An empty folder name only re-lists the current folder.
    if (!folder.isEmpty()) {
        try {
            session_.cwd(folder);
        } catch (const platform::Error&) {
            // A refused change shows only in the listing that follows.
        }
    }
    ListDir();
    readDirectory();
    if (OnNewDir)
        OnNewDir(this);
    return true;
}

bool TBftp::ChangeDirUp()
{
    QString dir = directory_;
    // From the next-to-last character leftwards to position 1 or the first "/".
    int pos = dir.size() - 1; // 1-based position of the next-to-last character
    // For "/a/b/" (size 5) pos starts at 4 and stops at 3, where position 2 holds "/", so left(2)
    // gives "/a". For "/a/" pos falls to 1 and the result is empty, so the method goes to "/" and
    // returns false.
    while (pos > 1 && dir.at(pos - 1) != QLatin1Char('/'))
        --pos;
    dir = pos >= 1 ? dir.left(pos - 1) : QString();
    if (dir.isEmpty()) {
        ChangeDir(QStringLiteral("/"));
        return false;
    }
    ChangeDir(dir);
    return true;
}

bool TBftp::GetFile(const QString& serverName, const QString& localName)
{
    bool ok = false;
    try {
        session_.retr(serverName, localName, true);
        ok = true;
    } catch (const platform::Error&) {
        ok = false;
    }
    repaint();
    // OnGetFile is raised on success and failure alike.
    if (OnGetFile)
        OnGetFile(this, ok);
    return ok;
}
