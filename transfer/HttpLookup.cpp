/*
 * Builds addresses on the maker's web server from the WebServer value in settings.ini, fetches
 * short texts from it with HttpGetText (or hands an address to the desktop's open action), and
 * loads the FTP address file into g_ftpserver, g_ftpuser and g_ftppwd. Each request gets a new
 * client built from the time-outs in settings. A single flag keeps the notice that no web server
 * is set to one message until ResetNoWebServerNotice clears it.
 */
#include "transfer/HttpLookup.h"

#include "platform/net/HttpClient.h"
#include "platform/text/Cp1250.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "runtime/Settings.h"
#include "transfer/TransferPaths.h"

const QString FtpAddressPath = QStringLiteral("/sites/default/files/ftpcimletoltes.kq");
const QString VersionQueryPath = QStringLiteral("/ver.php?program=");
const QString DownloadPath = QStringLiteral("/sites/default/files/download/");
// One mebibyte; longer answers end the request with the client's error text.
const qint64 HttpTextLimit = 1024 * 1024;
const QString NoWebServerText =
    QStringLiteral("A gyártó webszerverének címe nincs beállítva! (settings.ini, [Transfer] "
                   "szakasz, WebServer kulcs)");

namespace {

// Text up to its first zero byte, taken as the family's code page.
QString ansiUpToZero(const QByteArray& bytes)
{
    // Without a zero byte the whole body is taken.
    const int zero = bytes.indexOf('\0');
    return platform::fromCp1250(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

platform::HttpClient HttpLookup::lookupClient() const
{
    return PollingHttpClient(settings.connectMs, settings.idleMs);
}

platform::HttpClient HttpLookup::runnerClient() const
{
    return PollingHttpClient(settings.connectMs, settings.runnerIdleMs);
}

void HttpLookup::TellNoWebServer()
{
    // After the first notice further calls stay silent until ResetNoWebServerNotice.
    if (noWebServerTold_)
        return;
    noWebServerTold_ = true;
    EMsgShow(NoWebServerText);
}

void HttpLookup::ResetNoWebServerNotice()
{
    noWebServerTold_ = false;
}

QString MakerWebServer()
{
    // Trimmed, so a value of blanks counts as unset.
    return FamilySetting(QStringLiteral("Transfer"), QStringLiteral("WebServer"), {}).trimmed();
}

QString MakerWebAddress(const QString& pathAndQuery)
{
    QString base = MakerWebServer();
    if (base.isEmpty())
        return {};
    if (!base.contains(QStringLiteral("://")))
        base = QStringLiteral("http://") + base;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + pathAndQuery;
}

void HttpLookup::HttpGetText(const QString& address, const QString& mode, QString& result,
                             bool hideAddress, bool* ok, bool* handedOver) const
{
    // Outputs are reset first, so every early return leaves an empty or error result with ok
    // false.
    result.clear();
    if (ok)
        *ok = false;
    if (handedOver)
        *handedOver = false;
    // The version rule concerns Windows alone: another system's release number is no Windows
    // version.
    const OsVersionInfo os = settings.os ? *settings.os : CurrentOsVersion();
    // True only when the family is not Other and the Windows version text begins with "5".
    const bool oldWindows = os.family != OsVersionInfo::Family::Other &&
                            WindowsVersionOf(1, os).startsWith(QLatin1Char('5'));
    const QString upper = address.toUpper();
    // Upper-cased, so ".url" and "https:" match too, anywhere in the address.
    const bool toBrowser =
        upper.contains(QStringLiteral(".URL")) ||
        (upper.contains(QStringLiteral("HTTPS:")) && oldWindows && !services().keys->ctrl());
    if (toBrowser) {
        ShellOpen(address, true);
        // ok stays false: "OK" here is no answer of the server.
        result = QStringLiteral("OK");
        if (handedOver)
            *handedOver = true;
        return;
    }
    platform::HttpClient http = lookupClient();
    http.maxBodyBytes = HttpTextLimit;
    if (mode == QLatin1String("INDY")) {
        const auto a = http.post(address, "text/xml", QByteArray(), true);
        if (!a.ok) {
            result = a.error;
            return;
        }
        const QByteArray body = a.body;
        // Cut at the first zero byte before the UTF-8 decoding.
        const int zero = body.indexOf('\0');
        // The UTF-8 answer in the family's code page (characters outside it become '?').
        result = platform::fromCp1250(
            platform::toCp1250(QString::fromUtf8(zero < 0 ? body : body.left(zero))));
    } else {
        const auto a = http.get(address);
        // An answer over the limit reports the client's own error text, even with hideAddress.
        if (a.tooLarge) {
            result = a.error;
            return;
        }
        if (!a.ok) {
            // Other failures give a fixed text, with the address only when hideAddress is false.
            result = hideAddress ? QStringLiteral("Cannot open URL")
                                 : QStringLiteral("Cannot open URL %1").arg(address);
            return;
        }
        result = ansiUpToZero(a.body);
    }
    if (ok)
        *ok = true;
}

FtpAddress ParseFtpAddress(const QString& text)
{
    QString answer = text.trimmed();
    // Drops the closing character: "srv#usr#pw#x" becomes "srv#usr#pw#".
    answer.chop(1);
    FtpAddress out;
    QString* values[] = {&out.server, &out.user, &out.password};
    for (QString* v : values) {
        const int hash = answer.indexOf(QLatin1Char('#'));
        *v = hash < 0 ? QString() : answer.left(hash + 1);
        if (!v->isEmpty())
            answer.remove(answer.indexOf(*v), v->size());
    }
    for (QString* v : values)
        v->remove(QLatin1Char('#'));
    return out;
}

QString MaskedFtpAddress(const QString& text)
{
    QString shown = text.trimmed();
    // The password is the third value: between the second and the third "#".
    int hash = -1;
    int marks[3] = {-1, -1, -1};
    for (int& m : marks) {
        hash = shown.indexOf(QLatin1Char('#'), hash + 1);
        // With fewer than three "#" the text is shown unmasked.
        if (hash < 0)
            return shown;
        m = hash;
    }
    // "s#u#pw#" has marks 1, 3 and 6, so positions 4 and 5 become "*": "s#u#**#".
    for (int i = marks[1] + 1; i < marks[2]; ++i)
        shown[i] = QLatin1Char('*');
    return shown;
}

void HttpLookup::LoadFtpAddress(const QString& address)
{
    QString target = address;
    if (target.isEmpty()) {
        target = MakerWebAddress(FtpAddressPath);
        if (target.isEmpty()) {
            TellNoWebServer();
            return;
        }
    }
    QString answer;
    // Any mode but "INDY" is a GET; an error text holds no "#", so all three values below come out
    // empty.
    HttpGetText(target, QStringLiteral("WININET"), answer, true);
    // With Ctrl held the answer is shown with its password masked.
    if (services().keys->ctrl())
        EMsgShow(QStringLiteral("s:") + MaskedFtpAddress(answer));
    const FtpAddress values = ParseFtpAddress(answer);
    g_ftpserver = values.server;
    g_ftpuser = values.user;
    g_ftppwd = values.password;
    if (services().keys->ctrl())
        EMsgShow(QStringLiteral("g_ftppwd: ") + QString(g_ftppwd.size(), QLatin1Char('*')));
}
