#include "platform/net/FtpSession.h"

#include "platform/os/FileMask.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

namespace platform {

namespace {

bool curlReady()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

size_t discard(char*, size_t size, size_t n, void*)
{
    return size * n;
}

size_t toBytes(char* data, size_t size, size_t n, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * n));
    return size * n;
}

struct FileSink {
    QFileDevice* file;
    qint64 written = 0;
};

size_t toFile(char* data, size_t size, size_t n, void* target)
{
    auto* sink = static_cast<FileSink*>(target);
    const qint64 w = sink->file->write(data, static_cast<qint64>(size * n));
    if (w != static_cast<qint64>(size * n))
        return 0; // disk full or write error: curl ends the transfer with a write error
    sink->written += w;
    return size * n;
}

// Bytes handed to the connection at a time while uploading. The receiving side reads what has
// arrived in its own portions; larger sends keep its socket fuller, so that it needs fewer reads
// (and wakes fewer times) per megabyte.
constexpr long kUploadBuffer = 512L * 1024L;

size_t fromFile(char* buffer, size_t size, size_t n, void* source)
{
    const qint64 r = static_cast<QFile*>(source)->read(buffer, static_cast<qint64>(size * n));
    return r < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(r);
}

// Puts the complete file part in place of target. An existing target is moved aside first and
// removed once the new file is in place (put back if that fails): a rename over an existing file
// makes ext4 write the new file's data out at once (its guard for replacing by rename), which
// took as long as a third of a large download; a fetched file, like a copied one, is not forced
// to the disk. Where the old file cannot be moved aside (Windows, while another program has it
// open), the rename goes over it.
std::error_code putInPlace(const std::filesystem::path& part, const std::filesystem::path& target)
{
    std::error_code ec;
    std::filesystem::path aside = part;
    aside += ".old";
    // Only a file (or a link) is moved aside; anything else is left to the rename to refuse.
    const auto type = std::filesystem::symlink_status(target, ec).type();
    const bool existed =
        type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink;
    ec.clear();
    if (existed) {
        std::filesystem::rename(target, aside, ec);
        if (ec) {
            ec.clear();
            std::filesystem::rename(part, target, ec);
            return ec;
        }
    }
    std::filesystem::rename(part, target, ec);
    if (existed) {
        std::error_code ignored;
        if (ec)
            std::filesystem::rename(aside, target, ignored);
        else
            std::filesystem::remove(aside, ignored);
    }
    return ec;
}

// Lines of a listing answer (servers end them with CR LF or LF).
QStringList answerLines(const QByteArray& bytes)
{
    QStringList out;
    for (const QByteArray& raw : bytes.split('\n')) {
        QByteArray line = raw;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            out << QString::fromUtf8(line);
    }
    return out;
}

// Whether a listed name is one entry of the folder: not empty, not the folder or its parent,
// no path (a server could otherwise make a download land outside its folder).
bool plainEntryName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/'));
}

// A listed size; a negative one is unknown.
qint64 listedSize(const QString& text)
{
    const qint64 n = text.toLongLong();
    return n < 0 ? -1 : n;
}

// One MLSD line: "type=dir;size=0;modify=...; name". A link ("OS.unix=slink:target") counts as
// a file, fetched through the link; other kinds of the server's system (devices) are no entries.
bool parseMlsd(const QString& line, FtpEntry& entry)
{
    const int sp = line.indexOf(QLatin1Char(' '));
    if (sp < 0)
        return false;
    entry = {};
    entry.name = line.mid(sp + 1);
    bool link = false;
    for (const QString& fact : line.left(sp).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = fact.indexOf(QLatin1Char('='));
        const QString key = fact.left(eq).toLower();
        const QString value = fact.mid(eq + 1);
        if (key == QLatin1String("type")) {
            const QString t = value.toLower();
            if (t == QLatin1String("cdir") || t == QLatin1String("pdir"))
                return false;
            link = t.startsWith(QLatin1String("os.unix=slink")) ||
                   t.startsWith(QLatin1String("os.unix=symlink"));
            if (t.startsWith(QLatin1String("os.")) && !link)
                return false;
            entry.isFolder = t == QLatin1String("dir");
        } else if (key == QLatin1String("size")) {
            entry.size = listedSize(value);
        }
    }
    if (link)
        entry.size = -1; // the link's own length, not the file's
    return plainEntryName(entry.name);
}

// The date of a Unix-style LIST line: "Jan 01 10:00" or "Jan 01  2024", or "2024-01-01 10:00".
// Gives the number of its fields at fields[i] (0: no date there).
int dateFields(const QStringList& fields, int i)
{
    static const QRegularExpression month(
        QStringLiteral("^(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression day(QStringLiteral("^\\d{1,2}$"));
    static const QRegularExpression timeOrYear(QStringLiteral("^(\\d{1,2}:\\d{2}|\\d{4})$"));
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d+)?)?$"));
    if (i + 2 < fields.size() && month.match(fields.at(i)).hasMatch() &&
        day.match(fields.at(i + 1)).hasMatch() && timeOrYear.match(fields.at(i + 2)).hasMatch())
        return 3;
    if (i + 1 < fields.size() && isoDate.match(fields.at(i)).hasMatch() &&
        time.match(fields.at(i + 1)).hasMatch())
        return 2;
    return 0;
}

// One Unix-style LIST line: "drwxr-xr-x 2 user group 4096 Jan 01 10:00 name". The name follows
// the date after one blank and may hold blanks itself; a link ("l") is listed as
// "name -> target" and gives its own name. Devices, pipes and sockets are no entries.
bool parseUnixList(const QString& line, FtpEntry& entry)
{
    const QChar kind = line.isEmpty() ? QChar() : line.at(0);
    if (kind != QLatin1Char('-') && kind != QLatin1Char('d') && kind != QLatin1Char('l'))
        return false;
    // The fields with their ends in the line.
    QStringList fields;
    QList<int> ends;
    for (int pos = 0; pos < line.size();) {
        while (pos < line.size() && line.at(pos) == QLatin1Char(' '))
            ++pos;
        const int start = pos;
        while (pos < line.size() && line.at(pos) != QLatin1Char(' '))
            ++pos;
        if (pos > start) {
            fields << line.mid(start, pos - start);
            ends << pos;
        }
    }
    // The date comes after the rights, the link count, the owner (the group may be missing)
    // and the size.
    for (int i = 3; i < fields.size(); ++i) {
        const int n = dateFields(fields, i);
        if (n == 0)
            continue;
        const int nameStart = ends.at(i + n - 1) + 1;
        if (nameStart >= line.size())
            return false;
        entry = {};
        entry.isFolder = kind == QLatin1Char('d');
        entry.name = line.mid(nameStart);
        if (kind == QLatin1Char('l')) {
            const int arrow = entry.name.indexOf(QLatin1String(" -> "));
            if (arrow >= 0)
                entry.name.truncate(arrow);
        } else {
            entry.size = listedSize(fields.at(i - 1));
        }
        return plainEntryName(entry.name);
    }
    return false;
}

QString baseName(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

QList<FtpEntry> parseFtpListing(const QByteArray& answer, bool machine, const QString& mask)
{
    QList<FtpEntry> out;
    for (const QString& line : answerLines(answer)) {
        FtpEntry e;
        if (!(machine ? parseMlsd(line, e) : parseUnixList(line, e)))
            continue;
        if (mask.isEmpty() || matchesFileMask(e.name, mask))
            out << e;
    }
    return out;
}

QStringList parseFtpNameList(const QByteArray& answer, const QString& mask)
{
    const bool wild = hasWildcards(mask);
    QStringList names;
    for (const QString& line : answerLines(answer)) {
        // Some servers put the folder before each name: its last part is the entry.
        const QString name = baseName(line);
        if (plainEntryName(name) && (!wild || matchesFileMask(name, mask)))
            names << name;
    }
    return names;
}

// One easy handle driven through a multi handle of its own: the multi handle keeps the
// connection between operations and lets the session wake up often while a data connection is
// being opened (this libcurl may otherwise sleep a whole second there).
struct FtpSession::Curl {
    CURL* h = nullptr;
    CURLM* m = nullptr;
    char errors[CURL_ERROR_SIZE] = {};
    ~Curl()
    {
        if (h)
            curl_easy_cleanup(h);
        if (m)
            curl_multi_cleanup(m);
    }
};

FtpSession::FtpSession() = default;

FtpSession::~FtpSession()
{
    disconnect();
}

void FtpSession::checkName(const QString& name)
{
    for (const QChar c : name)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            throw FtpError(QStringLiteral("Invalid character in the name \"%1\".")
                               .arg(QString(name)
                                        .replace(QLatin1Char('\r'), QLatin1Char(' '))
                                        .replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

QString FtpSession::resolve(const QString& name) const
{
    QString p = name;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.startsWith(QLatin1Char('/')))
        p = (cwd_ == QLatin1String("/") ? QString() : cwd_) + QLatin1Char('/') + p;
    // Fold "." and ".." without ever climbing above the root.
    QStringList out;
    for (const QString& seg : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out << seg;
    }
    return QLatin1Char('/') + out.join(QLatin1Char('/'));
}

QString FtpSession::url(const QString& absPath, Target target) const
{
    // The path is absolute: its first "/" travels encoded so the server takes it from the root.
    QString encoded;
    const QStringList segs = absPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < segs.size(); ++i) {
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(segs.at(i)));
        if (i + 1 < segs.size() || target == Target::Folder)
            encoded += QLatin1Char('/');
    }
    const int port = opts_.port > 0 ? opts_.port : 21;
    QString host = opts_.host;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // IPv6 literal
    return QStringLiteral("ftp://%1:%2/%3%4")
        .arg(host)
        .arg(port)
        .arg(QStringLiteral("%2F"), encoded);
}

void FtpSession::prepare(const QString& absPath, Target target)
{
    if (!curlReady())
        throw FtpError(QStringLiteral("The FTP library could not be initialised."));
    if (!curl_) {
        curl_ = new Curl;
        curl_->h = curl_easy_init();
        curl_->m = curl_multi_init();
        if (!curl_->h || !curl_->m) {
            delete curl_;
            curl_ = nullptr;
            throw FtpError(QStringLiteral("The FTP library could not be initialised."));
        }
    }
    sizedPath_.clear(); // any operation ends what the last size query told
    sizedBytes_ = -1;
    CURL* h = curl_->h;
    curl_easy_reset(h); // options only; the connection and its state stay
    curl_->errors[0] = 0;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_->errors);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, url(absPath, target).toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_USERNAME, opts_.user.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, opts_.password.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    if (opts_.passive) {
        curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
        // Classic PASV on IPv4: with EPSV this libcurl may wait a whole second before it
        // connects the data channel.
        if (!opts_.host.contains(QLatin1Char(':')))
            curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);
    } else {
        curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(opts_.connectTimeoutMs));
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opts_.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(std::max(1, (opts_.connectTimeoutMs + 999) / 1000)));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max(1, (opts_.idleTimeoutMs + 999) / 1000)));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard); // answers of size queries
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &FtpSession::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &FtpSession::onXfer);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 64L * 1024L);
    cancelled_ = false;
    reportProgress_ = false;
    began_ = false;
    lastDone_ = -1;
    lastReply_.clear();
    lastCode_ = 0;
}

size_t FtpSession::onHeader(char* data, size_t size, size_t n, void* self)
{
    auto* s = static_cast<FtpSession*>(self);
    QByteArray line(data, static_cast<qsizetype>(size * n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Final reply lines: three digits and a blank.
    if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
        std::isdigit(static_cast<unsigned char>(line[1])) &&
        std::isdigit(static_cast<unsigned char>(line[2])) && line[3] == ' ') {
        s->lastReply_ = QString::fromUtf8(line);
        s->lastCode_ = line.left(3).toInt();
    }
    return size * n;
}

int FtpSession::onXfer(void* self, long long dlTotal, long long dlNow, long long ulTotal,
                       long long ulNow)
{
    auto* s = static_cast<FtpSession*>(self);
    if (s->reportProgress_) {
        const qint64 total = dlTotal > 0 ? dlTotal : ulTotal;
        const qint64 done = dlNow > 0 ? dlNow : ulNow;
        if (!s->began_ && (done > 0 || total > 0)) {
            s->began_ = true;
            if (s->progress_.begin)
                s->progress_.begin(s->announced_ >= 0 ? s->announced_ : (total > 0 ? total : -1));
        }
        if (s->began_ && done != s->lastDone_) {
            s->lastDone_ = done;
            if (s->progress_.work)
                s->progress_.work(done);
        }
    }
    if (s->progress_.poll && !s->progress_.poll())
        s->cancelled_ = true;
    return s->cancelled_ ? 1 : 0;
}

void FtpSession::perform(const QString& what)
{
    busy_ = true;
    closeAfter_ = false;
    CURLcode rc = CURLE_OK;
    if (curl_multi_add_handle(curl_->m, curl_->h) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
    } else {
        int running = 1;
        while (running) {
            if (curl_multi_perform(curl_->m, &running) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            if (running)
                curl_multi_poll(curl_->m, nullptr, 0, 10, nullptr);
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(curl_->m, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl_->h)
                rc = msg->data.result;
        curl_multi_remove_handle(curl_->m, curl_->h);
    }
    busy_ = false;
    if (closeAfter_) {
        closeAfter_ = false;
        disconnect();
        throw FtpError(what + QStringLiteral(": the connection was closed"));
    }
    if (rc == CURLE_OK)
        return;
    QString detail;
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        detail = QStringLiteral("cancelled");
    else if (lastCode_ >= 400)
        detail = lastReply_;
    else if (curl_->errors[0])
        detail = QString::fromUtf8(curl_->errors);
    else
        detail = QString::fromUtf8(curl_easy_strerror(rc));
    // A broken or cancelled connection is not reused.
    const bool lost = rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_OPERATION_TIMEDOUT ||
                      rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
                      rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR || rc == CURLE_GOT_NOTHING ||
                      rc == CURLE_PARTIAL_FILE || rc == CURLE_FTP_ACCEPT_TIMEOUT ||
                      rc == CURLE_LOGIN_DENIED || rc == CURLE_WEIRD_SERVER_REPLY;
    const int code = lastCode_;
    if (lost) {
        const bool wasConnected = connected_;
        delete curl_;
        curl_ = nullptr;
        connected_ = false;
        if (wasConnected && onLost)
            onLost();
    }
    throw FtpError(what + QStringLiteral(": ") + detail, code);
}

void FtpSession::connect()
{
    checkName(opts_.host);
    checkName(opts_.user);
    checkName(opts_.password);
    // A host name or an address: letters, digits, '.', '-', '_' (and ':' of an IPv6 address).
    bool hostOk = !opts_.host.isEmpty();
    for (const QChar c : opts_.host)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
              c == QLatin1Char('_') || c == QLatin1Char(':')) ||
            c.unicode() > 127)
            hostOk = false;
    if (!hostOk)
        throw FtpError(QStringLiteral("Invalid FTP host name \"%1\".").arg(opts_.host));
    disconnect();
    // No path: log in and stay in the login folder.
    prepare(QStringLiteral("/"), Target::Folder);
    const int port = opts_.port > 0 ? opts_.port : 21;
    QString host = opts_.host;
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    curl_easy_setopt(curl_->h, CURLOPT_URL,
                     QStringLiteral("ftp://%1:%2/").arg(host).arg(port).toUtf8().constData());
    curl_easy_setopt(curl_->h, CURLOPT_NOBODY, 1L);
    perform(QStringLiteral("Connect to %1").arg(opts_.host));
    char* entry = nullptr;
    curl_easy_getinfo(curl_->h, CURLINFO_FTP_ENTRY_PATH, &entry);
    cwd_ = resolve(entry ? QString::fromUtf8(entry) : QStringLiteral("/"));
    login_ = cwd_;
    connected_ = true;
}

void FtpSession::disconnect()
{
    if (busy_) {
        closeAfter_ = true;
        cancelled_ = true;
        return;
    }
    if (curl_) {
        // Closing sends QUIT within the reply time-out; a dead server costs no more than that.
        curl_easy_setopt(curl_->h, CURLOPT_SERVER_RESPONSE_TIMEOUT, 2L);
        delete curl_;
        curl_ = nullptr;
    }
    connected_ = false;
    cwd_ = QStringLiteral("/");
}

void FtpSession::cwd(const QString& folder)
{
    checkName(folder);
    if (!connected_)
        throw FtpError(QStringLiteral("Not connected."));
    const QString target = resolve(folder);
    prepare(target, Target::Folder);
    curl_easy_setopt(curl_->h, CURLOPT_NOBODY, 1L);
    perform(QStringLiteral("CWD %1").arg(target));
    cwd_ = target;
}

QStringList FtpSession::nlst(const QString& mask)
{
    checkName(mask);
    if (!connected_)
        throw FtpError(QStringLiteral("Not connected."));
    QByteArray answer;
    const bool wild = hasWildcards(mask);
    // A mask is matched here (servers differ in their globbing); a plain name is asked for.
    prepare(cwd_, Target::Folder);
    curl_easy_setopt(curl_->h, CURLOPT_WRITEFUNCTION, &toBytes);
    curl_easy_setopt(curl_->h, CURLOPT_WRITEDATA, &answer);
    const QByteArray request =
        wild || mask.isEmpty() ? QByteArray("NLST") : ("NLST " + mask.toUtf8());
    curl_easy_setopt(curl_->h, CURLOPT_CUSTOMREQUEST, request.constData());
    perform(QStringLiteral("NLST %1").arg(mask));
    QStringList names = parseFtpNameList(answer, mask);
    // Some servers (vsftpd) answer a name they do not know with an empty listing, not with 550.
    if (names.isEmpty() && !wild && !mask.isEmpty())
        throw FtpError(
            QStringLiteral("NLST %1: no such file on the server (%2)").arg(mask, lastReply_));
    return names;
}

QList<FtpEntry> FtpSession::list(const QString& mask)
{
    checkName(mask);
    if (!connected_)
        throw FtpError(QStringLiteral("Not connected."));
    auto fetch = [this](const char* command, QByteArray& answer) {
        prepare(cwd_, Target::Folder);
        curl_easy_setopt(curl_->h, CURLOPT_WRITEFUNCTION, &toBytes);
        curl_easy_setopt(curl_->h, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(curl_->h, CURLOPT_CUSTOMREQUEST, command);
        perform(QString::fromLatin1(command));
    };
    QByteArray answer;
    bool machine = true;
    try {
        fetch("MLSD", answer);
    } catch (const FtpError& e) {
        if (e.replyCode() != 500 && e.replyCode() != 502)
            throw;
        machine = false; // the server has no machine listing
        answer.clear();
        fetch("LIST", answer);
    }
    return parseFtpListing(answer, machine, mask);
}

qint64 FtpSession::size(const QString& name)
{
    checkName(name);
    if (!connected_)
        return -1;
    try {
        prepare(resolve(name), Target::File);
        curl_easy_setopt(curl_->h, CURLOPT_NOBODY, 1L);
        perform(QStringLiteral("SIZE %1").arg(name));
    } catch (const FtpError&) {
        return -1;
    }
    curl_off_t len = -1;
    if (curl_easy_getinfo(curl_->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) != CURLE_OK ||
        len < 0)
        return -1;
    sizedPath_ = resolve(name);
    sizedBytes_ = static_cast<qint64>(len);
    return sizedBytes_;
}

void FtpSession::stor(const QString& localPath, const QString& remoteName)
{
    checkName(remoteName);
    if (!connected_)
        throw FtpError(QStringLiteral("Not connected."));
    QFile file(localPath);
    // The read callback asks for whole upload buffers: Qt's own buffer would only add a copy.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FtpError(QStringLiteral("Cannot open the local file %1: %2")
                           .arg(QDir::toNativeSeparators(localPath), file.errorString()));
    const QString target = resolve(remoteName);
    prepare(target, Target::File);
    curl_easy_setopt(curl_->h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_->h, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBuffer);
    curl_easy_setopt(curl_->h, CURLOPT_READFUNCTION, &fromFile);
    curl_easy_setopt(curl_->h, CURLOPT_READDATA, &file);
    curl_easy_setopt(curl_->h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    announced_ = file.size();
    reportProgress_ = true;
    if (progress_.begin) {
        began_ = true;
        progress_.begin(announced_);
    }
    perform(QStringLiteral("STOR %1").arg(target));
    if (progress_.work && lastDone_ != file.size())
        progress_.work(file.size());
    if (progress_.end)
        progress_.end();
}

void FtpSession::retr(const QString& remoteName, const QString& localPath, bool overwrite)
{
    checkName(remoteName);
    if (!connected_)
        throw FtpError(QStringLiteral("Not connected."));
    if (!overwrite && QFileInfo::exists(localPath))
        throw FtpError(QStringLiteral("The local file %1 already exists.")
                           .arg(QDir::toNativeSeparators(localPath)));
    const QString source = resolve(remoteName);
    // The file arrives under a temporary name beside the target and replaces it only when
    // complete (a rename, without forcing the data to the disk first, as a copy tool does).
    const QFileInfo target(localPath);
    auto out = std::make_unique<QTemporaryFile>(target.absolutePath() + QLatin1Char('/') +
                                                target.fileName() + QStringLiteral(".XXXXXX.part"));
    if (!out->open())
        throw FtpError(QStringLiteral("Cannot create the local file %1: %2")
                           .arg(QDir::toNativeSeparators(localPath), out->errorString()));
    FileSink sink{out.get()};
    // The size of this very file, asked for by the operation just before, is not asked again:
    // the transfer starts without libcurl's own SIZE round trip.
    const qint64 sized = sizedPath_ == source ? sizedBytes_ : -1;
    prepare(source, Target::File);
    curl_easy_setopt(curl_->h, CURLOPT_WRITEFUNCTION, &toFile);
    curl_easy_setopt(curl_->h, CURLOPT_WRITEDATA, &sink);
    if (sized >= 0)
        curl_easy_setopt(curl_->h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    // Otherwise libcurl asks the size (SIZE) itself right before RETR: the progress takes it
    // from there.
    announced_ = sized;
    reportProgress_ = true;
    perform(QStringLiteral("RETR %1").arg(source)); // on failure the temporary file goes away
    curl_off_t length = -1;
    if (sized >= 0)
        length = sized;
    else if (curl_easy_getinfo(curl_->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        length = -1;
    const qint64 announced = length < 0 ? -1 : static_cast<qint64>(length);
    if (!began_ && progress_.begin)
        progress_.begin(announced);
    if (announced >= 0 && sink.written != announced)
        throw FtpError(QStringLiteral("RETR %1: %2 of %3 bytes arrived")
                           .arg(source)
                           .arg(sink.written)
                           .arg(announced));
    if (!out->flush())
        throw FtpError(QStringLiteral("Cannot write the local file %1: %2")
                           .arg(QDir::toNativeSeparators(localPath), out->errorString()));
    // A replaced file keeps its rights; a new one gets the usual rights of a user's file.
    const QFileDevice::Permissions rights =
        target.exists()
            ? target.permissions()
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    out->setPermissions(rights);
    // A temporary file's close() keeps it open (it only rewinds), and Windows renames no file
    // that is open without shared deletion: the file is let go with its object first.
    const QString part = out->fileName();
    out->setAutoRemove(false);
    out.reset();
    const std::error_code ec = putInPlace(std::filesystem::path(part.toStdU16String()),
                                          std::filesystem::path(localPath.toStdU16String()));
    if (ec) {
        QFile::remove(part);
        throw FtpError(
            QStringLiteral("Cannot write the local file %1: %2")
                .arg(QDir::toNativeSeparators(localPath), QString::fromStdString(ec.message())));
    }
    if (progress_.end)
        progress_.end();
}

void FtpSession::dele(const QString& name)
{
    checkName(name);
    if (!connected_)
        throw FtpError(QStringLiteral("Not connected."));
    const QString target = resolve(name);
    prepare(cwd_, Target::Folder);
    curl_easy_setopt(curl_->h, CURLOPT_NOBODY, 1L);
    curl_slist* commands = curl_slist_append(nullptr, ("DELE " + target.toUtf8()).constData());
    curl_easy_setopt(curl_->h, CURLOPT_QUOTE, commands);
    try {
        perform(QStringLiteral("DELE %1").arg(target));
    } catch (...) {
        curl_slist_free_all(commands);
        throw;
    }
    curl_slist_free_all(commands);
}

} // namespace platform
