// FTP transfers of one file on loopback, against an FTP server started here: the tests' pyftpdlib
// server, or with MERKANT_FTP_PEER=vsftpd vsftpd run as this user (a server that is not itself
// the bottleneck, so that both clients are measured). The first line of output names the peer.
// The program folder (logs) is a temporary folder of the run.
//   MyFileDownload / MyFileUpload: the transfer window's steps (passive mode)
//   FtpFileLetoltes: the update download (active mode, temporary file, size check)
//   CurlDownload / CurlUpload: the curl command line on the same server and file
// Each reports bytes per second; peak_rss_MB is the process's peak resident memory after the
// run (the command line's memory is its own and not counted). Sizes: 20 MB and 200 MB, so the
// peak can be compared across file sizes. MyFileDownloadWithWindow runs the download with the
// transfer window shown and counts its repaints. DownloadVsCurl and UploadVsCurl alternate ours and
// the command line; their ratios are printed again on the last line.
#include "platform/os/RealSeams.h"
#include "platform/os/TestSeams.h"
#include "runtime/FakeServices.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "transfer/GlobalFtpLogic.h"
#include "transfer/uGlobalFTP.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kVsftpd[] = "/usr/sbin/vsftpd";

// A port of 127.0.0.1 that nothing listens on now.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        ::close(s);
    return port;
}

bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0)
        ::close(s);
    return ok;
}

struct Peer {
    QTemporaryDir root;
    QTemporaryDir local;
    QTemporaryDir settings;
    QProcess proc;
    int port = 0;
    QString name, user = QStringLiteral("user"), password = QStringLiteral("pass");
    QString folder = QStringLiteral("/"); // the files' folder as the client names it

    Peer()
    {
        if (qgetenv("MERKANT_FTP_PEER") == "vsftpd" &&
            QFileInfo::exists(QString::fromLatin1(kVsftpd)))
            startVsftpd();
        else
            startPyftpdlib();
    }
    ~Peer()
    {
        proc.kill();
        proc.waitForFinished(5000);
    }

private:
    // Without privileges vsftpd takes anonymous logins only, all of them as this user, and
    // names files by their paths on this machine (it cannot change its root): the client is
    // given the served folder's path, the command line names files from the login folder.
    void startVsftpd()
    {
        name = QStringLiteral("vsftpd");
        user = QStringLiteral("anonymous");
        folder = root.path() + '/';
        // Anonymous listings need a folder every user may read; in a private one vsftpd answers
        // an empty listing (226 "failed to open directory").
        QFile::setPermissions(root.path(), QFile::permissions(root.path()) | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther);
        const int p = freePort();
        QFile conf(settings.filePath(QStringLiteral("vsftpd.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                                  "listen_port=%1\nbackground=NO\nrun_as_launching_user=YES\n"
                                  "anonymous_enable=YES\nno_anon_password=YES\nlocal_enable=NO\n"
                                  "anon_root=%2\nwrite_enable=YES\nanon_upload_enable=YES\n"
                                  "anon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
                                  "anon_umask=022\nconnect_from_port_20=NO\nseccomp_sandbox=NO\n"
                                  "secure_chroot_dir=%3\nxferlog_enable=NO\n"
                                  "pasv_address=127.0.0.1\n")
                       .arg(p)
                       .arg(root.path(), settings.path())
                       .toUtf8());
        conf.close();
        proc.start(QString::fromLatin1(kVsftpd), {conf.fileName()});
        proc.waitForStarted(10000);
        // Until it listens: each wait for its end is the pause between two tries.
        for (int i = 0; i < 200 && proc.state() == QProcess::Running; ++i) {
            if (accepts(p)) {
                port = p;
                return;
            }
            proc.waitForFinished(50);
        }
    }

    void startPyftpdlib()
    {
        name = QStringLiteral("pyftpdlib");
        proc.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(MERKANT_FTP_SERVER), root.path()});
        proc.waitForStarted(10000);
        QByteArray line;
        while (!line.contains('\n') && proc.waitForReadyRead(10000))
            line += proc.readAllStandardOutput();
        port = line.trimmed().toInt();
    }
};

std::unique_ptr<Peer> thePeer; // lives inside main, while the application object exists

Peer& peer()
{
    return *thePeer;
}

// A file of the given size in MB (pseudo-random bytes), made once.
QString makeFile(const QString& path, int mb)
{
    if (QFileInfo(path).size() == qint64(mb) << 20)
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, 0);
    quint32 x = 2463534242u;
    for (int i = 0; i < mb; ++i) {
        for (auto& c : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        f.write(block);
    }
    return path;
}

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

using Seams = FakeServices;

QString credentials()
{
    return peer().user + ':' + peer().password;
}

QString serverText()
{
    return QStringLiteral("127.0.0.1:%1").arg(peer().port);
}

// The transfer window's logic set up for one record of the loopback server.
void prepare(GlobalFtpLogic& logic, const QString& localFile)
{
    logic.FormCreate({});
    logic.FFtpServer = serverText();
    logic.FFtpUser = peer().user;
    logic.FFtpPwd = peer().password;
    logic.FLocalFile = localFile;
    if (peer().folder != QLatin1String("/"))
        logic.FDownloadPath = peer().folder;
}

void finish(benchmark::State& state, qint64 bytes)
{
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["peak_rss_MB"] = peakMb();
}

void MyFileDownload(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const QString name = QStringLiteral("down%1.bin").arg(mb);
    makeFile(peer().root.path() + '/' + name, mb);
    Seams seams;
    ProgramDir = peer().local.path() + '/';
    for (auto _ : state) {
        GlobalFtpLogic logic;
        prepare(logic, name);
        logic.FDeleteLocal = true;
        if (!logic.ftp.FtpKapcsolodas(QStringLiteral("IDFTP")) || !logic.ftp.MyFileDownload())
            state.SkipWithError(logic.FErrors.toStdString().c_str());
        logic.ftp.IdftpGlobalFTP.disconnect();
    }
    finish(state, qint64(mb) << 20);
    QFile::remove(ProgramDir + name);
}

void MyFileUpload(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const QString file = makeFile(peer().local.path() + QStringLiteral("/up%1.bin").arg(mb), mb);
    Seams seams;
    for (auto _ : state) {
        GlobalFtpLogic logic;
        prepare(logic, file);
        logic.FUploadPath = peer().folder;
        if (!logic.ftp.FtpKapcsolodas(QStringLiteral("IDFTP")) || !logic.ftp.MyFileUpload())
            state.SkipWithError(logic.FErrors.toStdString().c_str());
        logic.ftp.IdftpGlobalFTP.disconnect();
    }
    finish(state, qint64(mb) << 20);
}

// The transfer window counting its repaints.
class CountingWindow : public TfGlobalFTP {
public:
    void refresh() override
    {
        ++repaints;
        TfGlobalFTP::refresh();
    }
    int repaints = 0;
};

// The same download with the real window shown (offscreen) and the real waits: the window is
// repainted while the file arrives.
void MyFileDownloadWithWindow(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const QString name = QStringLiteral("down%1.bin").arg(mb);
    makeFile(peer().root.path() + '/' + name, mb);
    Seams seams;
    platform::RealWaiter waiter;
    platform::RealTimerFactory timers;
    setServices({&waiter, &seams.keys, &seams.dialogs, &seams.clock, &timers, &seams.clipboard});
    ProgramDir = peer().local.path() + '/';
    g_ftpserver = serverText();
    g_ftpuser = peer().user;
    g_ftppwd = peer().password;
    CountingWindow w;
    w.show();
    double repaintsPerSecond = 0;
    for (auto _ : state) {
        GlobalFtpLogic& logic = w.logic;
        prepare(logic, name);
        logic.FDeleteLocal = true;
        // Connecting includes the prescribed one-second pause: not part of the transfer.
        state.PauseTiming();
        const bool connected = logic.ftp.FtpKapcsolodas(QStringLiteral("IDFTP"));
        state.ResumeTiming();
        const int before = w.repaints;
        QElapsedTimer t;
        t.start();
        if (!connected || !logic.ftp.MyFileDownload())
            state.SkipWithError(logic.FErrors.toStdString().c_str());
        repaintsPerSecond = (w.repaints - before) * 1000.0 / std::max<qint64>(1, t.elapsed());
        state.PauseTiming();
        logic.ftp.IdftpGlobalFTP.disconnect();
        logic.ftp.OnDisconnected();
        state.ResumeTiming();
    }
    finish(state, qint64(mb) << 20);
    state.counters["repaints_per_s"] = repaintsPerSecond;
    QFile::remove(ProgramDir + name);
}

void FtpFileLetoltes(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const QString name = QStringLiteral("down%1.bin").arg(mb);
    makeFile(peer().root.path() + '/' + name, mb);
    Seams seams;
    const QString target = peer().local.path() + QStringLiteral("/pkg.bin");
    for (auto _ : state) {
        GlobalFtpLogic logic;
        if (!logic.update.FtpFileLetoltes(serverText(), peer().user, peer().password, 0,
                                          peer().folder, name, target, nullptr))
            state.SkipWithError("download failed");
    }
    finish(state, qint64(mb) << 20);
    QFile::remove(target);
}

void runCurl(benchmark::State& state, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        state.SkipWithError("curl failed");
}

void CurlDownload(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const QString name = QStringLiteral("down%1.bin").arg(mb);
    makeFile(peer().root.path() + '/' + name, mb);
    const QString target = peer().local.path() + QStringLiteral("/curl.bin");
    for (auto _ : state)
        runCurl(state, {QStringLiteral("-s"), QStringLiteral("--user"), credentials(),
                        QStringLiteral("-o"), target,
                        QStringLiteral("ftp://%1/%2").arg(serverText(), name)});
    finish(state, qint64(mb) << 20);
    QFile::remove(target);
}

void CurlUpload(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const QString file = makeFile(peer().local.path() + QStringLiteral("/up%1.bin").arg(mb), mb);
    for (auto _ : state)
        runCurl(state, {QStringLiteral("-s"), QStringLiteral("--user"), credentials(),
                        QStringLiteral("-T"), file,
                        QStringLiteral("ftp://%1/curl-up.bin").arg(serverText())});
    finish(state, qint64(mb) << 20);
}

// CPU time the server process has used so far, in milliseconds; 0 where /proc is not there and
// for vsftpd, whose sessions are processes of their own, reaped at no set time.
double serverCpuMs()
{
    if (peer().name == QLatin1String("vsftpd"))
        return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(peer().proc.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return 0;
    return (f[11].toDouble() + f[12].toDouble()) * 1000.0 /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Ours and the command line in alternation, so both meet the same load of the machine:
// ratio = the command line's time / ours (above 1: ours is faster). The server's CPU time
// during each tells where the time went when the server sets the pace.
void alternate(benchmark::State& state, const std::function<void()>& ours,
               const std::function<void()>& theirs, qint64 bytes,
               const std::function<void()>& afterPair = {})
{
    qint64 oursNs = 0, theirsNs = 0;
    double oursServerMs = 0, theirsServerMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        double cpu = serverCpuMs();
        t.start();
        ours();
        oursNs += t.nsecsElapsed();
        oursServerMs += serverCpuMs() - cpu;
        cpu = serverCpuMs();
        t.restart();
        theirs();
        theirsNs += t.nsecsElapsed();
        theirsServerMs += serverCpuMs() - cpu;
        if (afterPair)
            afterPair(); // not timed
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_MiB_s"] = bytes / 1048576.0 / (oursNs / n / 1e9);
    state.counters["curl_MiB_s"] = bytes / 1048576.0 / (theirsNs / n / 1e9);
    state.counters["server_ms_ours"] = oursServerMs / n;
    state.counters["server_ms_curl"] = theirsServerMs / n;
    state.counters["ratio"] = static_cast<double>(theirsNs) / static_cast<double>(oursNs);
    state.counters["peak_rss_MB"] = peakMb();
}

// Gives file a second name (a hard link) for a transfer that is to make a new file; false when the
// file system refuses.
bool linkAs(const QString& file, const QString& name)
{
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0;
}

// Each download makes a new local file, both removed after the pair (not timed), for the reason
// given at the upload below; ours names its file after the server's, so the server file gets a
// new name (a hard link) each time.
void DownloadVsCurl(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const QString source = makeFile(peer().root.path() + QStringLiteral("/down%1.bin").arg(mb), mb);
    Seams seams;
    ProgramDir = peer().local.path() + '/';
    int pair = 0;
    const auto ourName = [&] { return QStringLiteral("down%1-%2.bin").arg(mb).arg(pair); };
    const auto curlTarget = [&] {
        return peer().local.path() + QStringLiteral("/curl%1.bin").arg(pair);
    };
    alternate(
        state,
        [&] {
            if (!linkAs(source, peer().root.path() + '/' + ourName()))
                state.SkipWithError("the server file cannot be linked");
            GlobalFtpLogic logic;
            prepare(logic, ourName());
            logic.FDeleteLocal = true;
            if (!logic.ftp.FtpKapcsolodas(QStringLiteral("IDFTP")) || !logic.ftp.MyFileDownload())
                state.SkipWithError("download failed");
            logic.ftp.IdftpGlobalFTP.disconnect();
        },
        [&] {
            runCurl(state, {QStringLiteral("-s"), QStringLiteral("--user"), credentials(),
                            QStringLiteral("-o"), curlTarget(),
                            QStringLiteral("ftp://%1/down%2.bin").arg(serverText()).arg(mb)});
        },
        qint64(mb) << 20,
        [&] {
            if (QFileInfo(ProgramDir + ourName()).size() != qint64(mb) << 20 ||
                QFileInfo(curlTarget()).size() != qint64(mb) << 20)
                state.SkipWithError("a download did not arrive whole");
            QFile::remove(ProgramDir + ourName());
            QFile::remove(curlTarget());
            QFile::remove(peer().root.path() + '/' + ourName());
            ++pair;
        });
}

// Each upload makes a new server file, removed after the pair: a file replaced on the server is
// truncated first, and when its old content is still being written out to the disk (200 MB a
// few hundred milliseconds earlier) the truncation waits for that, by an amount that depends on
// which client's file the system happens to be writing out, not on the client (measured: both
// replacing their own file, ours 0.59x-0.95x; both making new ones, 0.94x-1.18x).
void UploadVsCurl(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const QString file = makeFile(peer().local.path() + QStringLiteral("/up%1.bin").arg(mb), mb);
    Seams seams;
    int pair = 0;
    // Ours sends the local file under its own name: a hard link gives it a new one each time.
    const auto ourName = [&] { return QStringLiteral("up%1-%2.bin").arg(mb).arg(pair); };
    const auto curlName = [&] { return QStringLiteral("curl-up%1.bin").arg(pair); };
    alternate(
        state,
        [&] {
            const QString linked = peer().local.path() + '/' + ourName();
            if (!linkAs(file, linked))
                state.SkipWithError("the local file cannot be linked");
            GlobalFtpLogic logic;
            prepare(logic, linked);
            logic.FUploadPath = peer().folder;
            if (!logic.ftp.FtpKapcsolodas(QStringLiteral("IDFTP")) || !logic.ftp.MyFileUpload())
                state.SkipWithError("upload failed");
            logic.ftp.IdftpGlobalFTP.disconnect();
        },
        [&] {
            runCurl(state, {QStringLiteral("-s"), QStringLiteral("--user"), credentials(),
                            QStringLiteral("-T"), file,
                            QStringLiteral("ftp://%1/%2").arg(serverText(), curlName())});
        },
        qint64(mb) << 20,
        [&] {
            if (QFileInfo(peer().root.filePath(ourName())).size() != qint64(mb) << 20 ||
                QFileInfo(peer().root.filePath(curlName())).size() != qint64(mb) << 20)
                state.SkipWithError("an upload did not arrive whole");
            QFile::remove(peer().local.path() + '/' + ourName());
            QFile::remove(peer().root.filePath(ourName()));
            QFile::remove(peer().root.filePath(curlName()));
            ++pair;
        });
}

BENCHMARK(DownloadVsCurl)->Arg(200)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UploadVsCurl)->Arg(200)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each pair runs in the same order for both sizes: ours, then the command line.
BENCHMARK(MyFileDownload)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MyFileDownloadWithWindow)
    ->Arg(200)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CurlDownload)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FtpFileLetoltes)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MyFileUpload)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CurlUpload)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Keeps the throughput ratios of the alternating runs, for the line printed after all runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto it = r.counters.find("ratio");
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && it != r.counters.end())
                ratios_.emplace_back(r.run_name.function_name, it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "DownloadVsCurl 1.02x, UploadVsCurl 0.97x curl's throughput"; empty when none ran.
    std::string line() const
    {
        std::string text;
        for (const auto& [name, ratio] : ratios_) {
            char part[96];
            std::snprintf(part, sizeof part, "%s%s %.2fx", text.empty() ? "" : ", ", name.c_str(),
                          ratio);
            text += part;
        }
        return text.empty() ? text : text + " curl's throughput (above 1: ours is faster)";
    }

private:
    std::vector<std::pair<std::string, double>> ratios_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    thePeer = std::make_unique<Peer>();
    const bool up = peer().port > 0;
    ProgramDir = peer().local.path() + '/'; // the logs' folder, never the current one
    std::printf("FTP peer: %s%s\n", qPrintable(peer().name), up ? "" : " (did not start)");
    RatioReporter reporter;
    if (up)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const std::string ratios = reporter.line(); !ratios.empty())
        std::printf("\n%s\n", ratios.c_str());
    thePeer.reset();
    benchmark::Shutdown();
    return up ? 0 : 1;
}
