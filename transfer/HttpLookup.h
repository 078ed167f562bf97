#pragma once

#include "runtime/Environment.h"

#include <QString>

#include <optional>

namespace platform {
class HttpClient;
}

// The maker's web server: the FTP address file, the version query and package downloads.

// Paths on the maker's web server.
extern const QString FtpAddressPath;   // "/sites/default/files/ftpcimletoltes.kq"
extern const QString VersionQueryPath; // "/ver.php?program="
extern const QString DownloadPath;     // "/sites/default/files/download/"

// Shown when settings.ini names no web server of the maker.
extern const QString NoWebServerText;

// The maker's web server from settings.ini ([Transfer] WebServer: a host, host:port or a full
// "http://" or "https://" address); empty when none is set.
QString MakerWebServer();
// The address of a path on it; empty when no web server is set.
QString MakerWebAddress(const QString& pathAndQuery);

// Time-outs of the requests to the maker's web server, in milliseconds: connecting, and no byte
// arriving for this long. A look-up (HttpGetText) answers a few dozen bytes; the list runner's HTTP
// mode (its version query and its package download) waits as long as an FTP transfer does.
inline constexpr int HttpConnectTimeoutMs = 10000;
inline constexpr int HttpLookupIdleMs = 20000;
inline constexpr int HttpRunnerIdleMs = 25000;

// Answers are cut off past this length (version and address answers are a few dozen bytes).
extern const qint64 HttpTextLimit;

// The values of an FTP address file: "server#user#password#" and one closing character, blanks
// and line breaks around the whole ignored. A value without its "#" is empty.
struct FtpAddress {
    QString server, user, password;
};
FtpAddress ParseFtpAddress(const QString& text);
// The trimmed text as the diagnostic shows it: the last value between two "#" (the password)
// replaced by as many "*".
QString MaskedFtpAddress(const QString& text);

// The look-ups of one transfer window on the maker's web server, with the settings given to them
// and the notice that no web server is set.
class HttpLookup {
public:
    struct Settings {
        // Time-outs of the requests in milliseconds: connecting; no byte for this long in a
        // look-up and in the list runner's HTTP mode.
        int connectMs = HttpConnectTimeoutMs;
        int idleMs = HttpLookupIdleMs;
        int runnerIdleMs = HttpRunnerIdleMs;
        // The operating system whose version HttpGetText's browser rule reads (none: the running
        // system).
        std::optional<OsVersionInfo> os;
    };
    Settings settings;

    // HTTP clients with these time-outs that keep the window painted while they wait: for a
    // look-up, and for the list runner's HTTP mode.
    platform::HttpClient lookupClient() const;
    platform::HttpClient runnerClient() const;

    // Informs with NoWebServerText, once until the next ResetNoWebServerNotice (the start of an
    // operation), so one operation says it once.
    void TellNoWebServer();
    void ResetNoWebServerNotice();

    // Fetches an address as text. Mode "INDY": POST over HTTP/1.0 with the content type "text/xml"
    // and an empty body, the UTF-8 answer converted to the family's code page; any other mode: GET,
    // the answer taken byte by byte as the family's code page, cut at a zero byte. Addresses
    // holding
    // ".URL", and "HTTPS:" ones on Windows 2000, XP and Server 2003 (version text beginning with
    // "5"; unless Ctrl is held), go to the desktop's open action instead and give "OK". Never
    // raises: an error's text becomes the result. ok (when given) tells whether the text is a real
    // answer of the server, which a hand-over to the browser is not (handedOver, when given, tells
    // that case).
    void HttpGetText(const QString& address, const QString& mode, QString& result, bool hideAddress,
                     bool* ok = nullptr, bool* handedOver = nullptr) const;

    // Fills g_ftpserver, g_ftpuser and g_ftppwd from the FTP address file (address empty: the file
    // on the maker's web server). With no web server set, informs with NoWebServerText and leaves
    // the values empty.
    void LoadFtpAddress(const QString& address = {});

private:
    bool noWebServerTold_ = false;
};
