/*
 * Holds helpers for path names, upload file lists, server addresses and polling that the transfer
 * steps share. The clients made here wait through PollWindow, so the window keeps processing
 * messages while they wait.
 */
#include "transfer/TransferPaths.h"

#include "platform/Error.h"
#include "platform/net/HttpClient.h"
#include "platform/os/FileMask.h"
#include "runtime/Environment.h"
#include "runtime/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

int lastSeparator(const QString& path)
{
    // Takes whichever separator comes last, or -1 when there is none. For "dir\f.txt" the cut is
    // 3, giving "f.txt" and "dir\"; with no separator FileNamePart returns the whole path.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

} // namespace

QString FileNamePart(const QString& path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString FolderPart(const QString& path)
{
    const int cut = lastSeparator(path);
    return cut < 0 ? QString() : path.left(cut + 1);
}

QStringList UploadNames(const QString& pathMask)
{
    QStringList names = ListFiles(pathMask);
    // A name without wildcards is returned as ListFiles found it, without filtering.
    if (!platform::hasWildcards(FileNamePart(pathMask)))
        return names;
    const QString folder = FolderPart(pathMask);
    // QDir::Files without Hidden or System lists only ordinary files, so names missing from it are
    // dropped.
    const QStringList ordinary =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(QDir::Files);
    names.removeIf([&](const QString& name) { return !ordinary.contains(name); });
    return names;
}

void SplitServer(const QString& server, QString& host, int& port)
{
    host = server.trimmed();
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    // Only a single colon after the first character counts, so "[::1]" stays whole with its port
    // unchanged. "host:8021" gives port 8021, while "host:0" or "host:x" keep the whole text.
    if (colon > 0 && host.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port = p;
            host = host.left(colon);
        }
    }
}

void MoveAside(const QString& path)
{
    const QFileInfo fi(path);
    const QString stamp = services().clock->now().toString(QStringLiteral("yyMMddhhmmss"));
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    // The last four characters are cut, so "data.zip" becomes "data" + stamp + ".zip".
    const QString target = path.left(path.size() - 4) + stamp + ext;
    if (!QFile::rename(path, target))
        throw platform::Error(QStringLiteral("A(z) \"%1\" fájl nem nevezhető át.").arg(path));
}

bool PollWindow()
{
    services().waiter->processEvents();
    // Returning true lets the waiting client go on.
    return true;
}

platform::HttpClient PollingHttpClient(int connectMs, int idleMs)
{
    platform::HttpClient c;
    c.connectTimeoutMs = connectMs;
    c.idleTimeoutMs = idleMs;
    c.poll = PollWindow;
    return c;
}
