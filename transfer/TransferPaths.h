#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class HttpClient;
}

// Names, paths and clients shared by the transfer steps.

// The file-name part of a path written with either separator.
QString FileNamePart(const QString& path);
// The folder part of such a path with its closing separator; empty when it names no folder.
QString FolderPart(const QString& path);

// The local files of an upload: a plain name as it is, a mask's ordinary files only (hidden and
// system files are never sent by a mask).
QStringList UploadNames(const QString& pathMask);

// "host" or "host:port" of a record (IPv6 literals in brackets). port keeps its value when the
// text names none.
void SplitServer(const QString& server, QString& host, int& port);

// Moves an existing local file aside before a download: the name's last four characters give way
// to the time stamp "yyMMddhhmmss" and the extension. Raises platform::Error when it cannot.
void MoveAside(const QString& path);

// Lets the window process its messages while a client waits, so that it stays painted and the
// idle counter ticks; the wait always goes on. Every client of the module polls through it.
bool PollWindow();

// An HTTP client with the given time-outs that keeps the window painted while it waits.
platform::HttpClient PollingHttpClient(int connectMs, int idleMs);
