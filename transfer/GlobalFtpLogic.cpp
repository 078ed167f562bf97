#include "transfer/GlobalFtpLogic.h"

#include "platform/net/HttpClient.h"
#include "platform/os/FileMask.h"
#include "platform/os/Process.h"
#include "platform/text/Cp1250.h"
#include "runtime/Config.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Log.h"
#include "runtime/Messages.h"
#include "runtime/RunCommand.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"
#include "transfer/HttpLookup.h"
#include "transfer/TransferTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTime>
#include <QUrl>

#include <climits>
#include <cmath>

namespace {

const QString ConnectRowText = QStringLiteral("Kapcsolódás az FTP szerverhez");
const QString NoUpdateText = QStringLiteral("A frissítési funkció ki van kapcsolva!");
const QString NoFileText = QStringLiteral("File megadása kötelező!");
const QString NewestQuestion =
    QStringLiteral("Ön ennek a programnak a legfrissebb verzióját használja!\n\rAz Ön verziója: ");
const QString YesNoButtons = QStringLiteral("&Igen; &Nem  ");
const QString NoUpdatesText = QStringLiteral("ennek a programnak nem érhetők el frissítései!");
const QString ConnectionLostText = QStringLiteral("Megszakadt a kapcsolat az FTP szerverrel!");

// The file-name part of a path written with either separator.
QString fileNamePart(const QString& path)
{
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString folderPart(const QString& path)
{
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

// The local files of an upload: a plain name as it is, a mask's ordinary files only (hidden and
// system files are never sent by a mask).
QStringList uploadNames(const QString& pathMask)
{
    QStringList names = ListFiles(pathMask);
    if (!platform::hasWildcards(fileNamePart(pathMask)))
        return names;
    const QString folder = folderPart(pathMask);
    const QStringList ordinary =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(QDir::Files);
    names.removeIf([&](const QString& name) { return !ordinary.contains(name); });
    return names;
}

// "host" or "host:port" of a record (IPv6 literals in brackets); port 0 means the default.
void splitServer(const QString& server, QString& host, int& port)
{
    host = server.trimmed();
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && host.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port = p;
            host = host.left(colon);
        }
    }
}

QString versionOfRunningProgram()
{
    return VersionToCode(GetVersionString(QCoreApplication::applicationFilePath()));
}

// The window's progress bar as a progress display.
class DisplayBar : public platform::Progress {
public:
    explicit DisplayBar(TransferDisplay& d) : d_(d) {}
    void setMaximum(int m) override { d_.barMax = m; }
    void setPosition(int p) override { d_.barPos = p; }
    int maximum() const override { return d_.barMax; }
    int position() const override { return d_.barPos; }

private:
    TransferDisplay& d_;
};

} // namespace

GlobalFtpLogic::GlobalFtpLogic() : ownVersionCode(versionOfRunningProgram)
{
    displayBar_ = std::make_unique<DisplayBar>(display);
    hookSession(IdftpGlobalFTP);
}

GlobalFtpLogic::~GlobalFtpLogic() = default;

QString GlobalFtpLogic::TransferProgramFile()
{
#ifdef Q_OS_WIN
    return QStringLiteral("GlobalFtp.exe");
#else
    return QStringLiteral("GlobalFtp");
#endif
}

platform::Progress* GlobalFtpLogic::displayBar()
{
    return displayBar_.get();
}

void GlobalFtpLogic::hookSession(platform::FtpSession& s)
{
    s.progress().begin = [this](qint64 size) { OnWorkBegin(size); };
    s.progress().work = [this](qint64 done) { OnWork(done); };
    s.progress().end = [this] { OnWorkEnd(); };
    // The window stays painted (and the idle counter ticks) while the client waits.
    s.progress().poll = [] {
        services().waiter->processEvents();
        return true;
    };
    s.onLost = [this] { OnConnectionLost(); };
}

void GlobalFtpLogic::repaint()
{
    if (view)
        view->refresh();
    services().waiter->processEvents();
}

void GlobalFtpLogic::progressRepaint()
{
    // Progress arrives far more often than a window can show it: paint it every 40 ms.
    if (paintClock_.isValid() && paintClock_.elapsed() < 40)
        return;
    paintClock_.restart();
    repaint();
}

void GlobalFtpLogic::log(const QString& text, int kind)
{
    try {
        WriteLog(kind, text, true, false);
    } catch (const platform::Error&) {
        // A log that cannot be saved does not stop a transfer.
    }
}

void GlobalFtpLogic::addError(const QString& text, bool toMemo)
{
    FErrors += text;
    if (toMemo)
        mHiba << FErrors;
}

// ---- creation, showing, activation ----------------------------------------------------------

void GlobalFtpLogic::FormCreate(const QString& firstArgument)
{
    FPassive = true;
    FListFile = firstArgument;
    handedOver_ = NamesListFile(firstArgument);
    MuveletTablaLetrehoz(cdsGlobalFtp);
    StatuszTablaLetrehoz(cdsMuvelet);
}

void GlobalFtpLogic::FormShow()
{
    if (cdsMuvelet.active())
        cdsMuvelet.emptyDataSet();
    ++statusRevision;
    // A handed-over list names its own servers: the maker's address is not needed for it.
    if (!handedOver_ && (g_ftpserver.isEmpty() || g_ftpuser.isEmpty() || g_ftppwd.isEmpty())) {
        LoadFtpAddress();
        FFtpServer = g_ftpserver;
        FFtpUser = g_ftpuser;
        FFtpPwd = g_ftppwd;
    }
    display.minimized = FMinimized;
}

bool GlobalFtpLogic::FormActivate()
{
    if (!NamesListFile(FListFile))
        FListFile.clear();
    if (FListFile.isEmpty())
        return true;
    // The list runs once: a later activation (the window kept open) does not run it again.
    const QString file = FListFile;
    FListFile.clear();
    try {
        LoadListFile(cdsGlobalFtp, file);
    } catch (const platform::Error& e) {
        EMsgShow(QStringLiteral("Hiba a(z) \"") + file +
                 QStringLiteral("\" műveleti lista betöltése során!") + QStringLiteral("\r") +
                 QStringLiteral("Eredeti hiba: ") + e.message());
        return false;
    }
    MuveletFuttat(QString(), false, true, false);
    return true;
}

// ---- status list ----------------------------------------------------------------------------

void GlobalFtpLogic::StatuszSorUj(const QString& mark, const QString& description,
                                  const QString& error, const QString& memo)
{
    services().waiter->wait(300);
    cdsMuvelet.append();
    cdsMuvelet.fieldByName(QStringLiteral("JEL")).setValue(mark);
    cdsMuvelet.fieldByName(QStringLiteral("MUVMEGNEV")).setValue(description);
    cdsMuvelet.fieldByName(QStringLiteral("HIBA")).setValue(error);
    cdsMuvelet.fieldByName(QStringLiteral("HIBAMEMO")).setValue(memo);
    cdsMuvelet.post();
    ++statusRevision;
    repaint();
    log(memo);
}

void GlobalFtpLogic::StatuszJel(const QString& mark)
{
    services().waiter->wait(300);
    const QString error = mark == QLatin1String("OK") ? QString() : FErrors;
    if (cdsMuvelet.recordCount() > 0) {
        cdsMuvelet.last();
        cdsMuvelet.edit();
        cdsMuvelet.fieldByName(QStringLiteral("JEL")).setValue(mark);
        cdsMuvelet.fieldByName(QStringLiteral("HIBA")).setValue(error.trimmed());
        cdsMuvelet.fieldByName(QStringLiteral("HIBAMEMO")).setValue(error);
        cdsMuvelet.post();
        ++statusRevision;
    }
    repaint();
    log(error);
}

void GlobalFtpLogic::SikeresJel(const QString& value)
{
    if (cdsGlobalFtp.recordCount() == 0)
        return;
    cdsGlobalFtp.edit();
    cdsGlobalFtp.fieldByName(QStringLiteral("SIKERES")).setValue(value);
    cdsGlobalFtp.post();
}

// ---- list runner ----------------------------------------------------------------------------

void GlobalFtpLogic::KapcsolatBontas()
{
    if (!IdftpGlobalFTP.connected())
        return;
    StatuszSorUj(QStringLiteral("->"), QStringLiteral("Kapcsolat bontása"));
    IdftpGlobalFTP.disconnect();
    OnDisconnected();
    StatuszJel(QStringLiteral("OK"));
    log(QStringLiteral("Kapcsolat bontása"));
}

void GlobalFtpLogic::MuveletFuttat(const QString& mode, bool separate, bool clearList,
                                   bool minimized)
{
    if (minimized)
        display.minimized = true;
    log(QStringLiteral("fGlobalFTP.MuveletFuttat ELEJE"));
    ResetNoWebServerNotice();
    FMode = mode;
    if (separate) {
        const QString listFile = ProgramDir + ListFileName;
        // The list carries passwords: it lives only while the transfer program runs, and goes
        // on every way out (an abandoned wait is no ordinary error).
        const auto removeList = qScopeGuard([&listFile] { QFile::remove(listFile); });
        try {
            SaveListFile(cdsGlobalFtp, listFile);
            if (!ProgramName.contains(QStringLiteral("GlobalFtp"))) {
                const QString command =
                    platform::Process::quoteProgram(ProgramDir + TransferProgramFile()) +
                    QLatin1Char(' ') + platform::Process::quoteArgument(listFile);
                RunCommand(command, true, true, false);
            }
        } catch (const platform::Error& e) {
            addError(e.message() + QLatin1Char('\r'));
        }
    } else {
        FErrors.clear();
        mHiba.clear();
        currentServer.clear();
        currentUser.clear();
        display.busy = true;
        FeluletMeret(10);
        display.ftpTabVisible = true;
        if (display.page != TransferPage::Ftp)
            prepareMode(QStringLiteral("UPDATE"), QString());
        display.innerPage = 1;
        if (view)
            view->showWindow(false);
        repaint();
        try {
            cdsGlobalFtp.first();
            while (!cdsGlobalFtp.eof()) {
                FErrors.clear();
                FLocalFile = cdsGlobalFtp.fieldByName(QStringLiteral("MYFILE")).asString();
                FFtpServer = cdsGlobalFtp.fieldByName(QStringLiteral("FTPSERVER")).asString();
                FFtpUser = cdsGlobalFtp.fieldByName(QStringLiteral("FTPUSER")).asString();
                FFtpPwd = cdsGlobalFtp.fieldByName(QStringLiteral("FTPPWD")).asString();
                FUploadPath = cdsGlobalFtp.fieldByName(QStringLiteral("FTPUTVONAL")).asString();
                FDownloadPath = FUploadPath;
                FDeleteLocal = cdsGlobalFtp.fieldByName(QStringLiteral("HDDTORLES")).asBoolean();
                FDeleteRemote = cdsGlobalFtp.fieldByName(QStringLiteral("FTPTORLES")).asBoolean();
                if (FMode.isEmpty())
                    FMode = QStringLiteral("IDFTP");
                if (FMode != QLatin1String("GET"))
                    runFtpRecord();
                else
                    runHttpRecord();
                cdsGlobalFtp.next();
            }
        } catch (const platform::Error& e) {
            // An error that escapes a record ends the run.
            addError(e.message() + QLatin1Char('\r'));
            StatuszJel(QStringLiteral("NO"));
            SikeresJel(QStringLiteral("NO"));
        }
    }
    log(QStringLiteral("fGlobalFTP.MuveletFuttat VÉGE"));
    display.normalBarVisible = true;
    display.secondBarVisible = false;
    if (clearList && cdsGlobalFtp.active())
        cdsGlobalFtp.emptyDataSet();
    KapcsolatBontas();
    services().waiter->wait(1500);
    display.busy = false;
    repaint();
    if (mHiba.join(QLatin1Char('\n')).trimmed().isEmpty()) {
        if (view)
            view->closeWindow();
        return;
    }
    if (EMsgShow(QStringLiteral("Megtekinti a hibákat?"), QStringLiteral("Igen;Nem")) != 1) {
        if (view)
            view->closeWindow();
        return;
    }
    display.innerPage = 1;
    repaint();
}

bool GlobalFtpLogic::connectStep()
{
    if (FtpKapcsolodas(QStringLiteral("IDFTP"))) {
        StatuszJel(QStringLiteral("OK"));
        currentServer = cdsGlobalFtp.fieldByName(QStringLiteral("FTPSERVER")).asString();
        currentUser = cdsGlobalFtp.fieldByName(QStringLiteral("FTPUSER")).asString();
        log(QStringLiteral("Kapcsolódás az FTP szerverhez OK"));
        return true;
    }
    addError(QStringLiteral("Hiba a(z) ") + FFtpServer +
             QStringLiteral("  szerverhez való kapcsolódáskor!") + QLatin1Char('\r'));
    StatuszJel(QStringLiteral("NO"));
    log(FErrors);
    return false;
}

void GlobalFtpLogic::moveAside(const QString& path)
{
    const QFileInfo fi(path);
    const QString stamp = services().clock->now().toString(QStringLiteral("yyMMddhhmmss"));
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    const QString target = path.left(path.size() - 4) + stamp + ext;
    if (!QFile::rename(path, target))
        throw platform::Error(QStringLiteral("A(z) \"%1\" fájl nem nevezhető át.").arg(path));
}

void GlobalFtpLogic::runFtpRecord()
{
    display.normalBarVisible = true;
    bool failed = false;
    QString deleteAfter;
    const QString operation = cdsGlobalFtp.fieldByName(QStringLiteral("MUVELET")).asString();
    const QString fileName = fileNamePart(FLocalFile);
    if (!IdftpGlobalFTP.connected()) {
        StatuszSorUj(QStringLiteral("->"), ConnectRowText);
        failed = !connectStep();
    }
    QString kind;
    if (operation == QLatin1String("UPLOAD")) {
        kind = QStringLiteral("Feltöltés");
        StatuszSorUj(QStringLiteral("->"), QStringLiteral("Ellenőrzés: ") + FLocalFile);
        const bool exists = platform::hasWildcards(fileNamePart(FLocalFile))
                                ? !uploadNames(FLocalFile).isEmpty()
                                : QFileInfo(FLocalFile).isFile();
        if (exists) {
            StatuszJel(QStringLiteral("OK"));
            log(QStringLiteral("Feltöltés ") + FLocalFile);
        } else {
            addError(QStringLiteral("\rA megadott file (") + FLocalFile +
                     QStringLiteral(") nem létezik!"));
            StatuszJel(QStringLiteral("NO"));
            log(FErrors);
            failed = true;
        }
    } else if (operation == QLatin1String("DOWNLOAD")) {
        kind = QStringLiteral("Letöltés");
        if (!platform::hasWildcards(FLocalFile) && QFileInfo(FLocalFile).isFile()) {
            if (FDeleteLocal) {
                // Deleted only after a successful download: a failed one loses nothing.
                deleteAfter = QFileInfo(FLocalFile).absoluteFilePath();
            } else {
                StatuszSorUj(QStringLiteral("->"), QStringLiteral("Átnevezés: ") + FLocalFile);
                try {
                    moveAside(FLocalFile);
                    services().waiter->wait(500);
                    StatuszJel(QStringLiteral("OK"));
                } catch (const platform::Error& e) {
                    addError(QLatin1Char('\r') + e.message());
                    StatuszJel(QStringLiteral("NO"));
                    failed = true;
                }
            }
        }
    }
    display.caption = kind + QStringLiteral(": ") + FLocalFile;
    display.titles = display.caption;
    repaint();
    if (!failed && (currentServer != FFtpServer || currentUser != FFtpUser)) {
        KapcsolatBontas();
        StatuszSorUj(QStringLiteral("->"), ConnectRowText);
        failed = !connectStep();
    }
    if (failed)
        return;
    if (services().keys->shift() && services().keys->ctrl())
        EMsgShow(QString::number(IdftpGlobalFTP.options().port));
    bool package = false;
    for (const QString& p : UpdatePackagePatterns)
        if (fileName.contains(p, Qt::CaseSensitive))
            package = true;
    if (package) {
        QString found;
        if (FrissitesKereses(fileName, found)) {
            StatuszJel(QStringLiteral("OK"));
            SikeresJel(QStringLiteral("OK"));
            FLocalFile = found;
            FileAtvitel(found);
        } else {
            StatuszJel(QStringLiteral("NO"));
            SikeresJel(QStringLiteral("NO"));
        }
        return;
    }
    // With local deletion the record's own local file goes once the download succeeded, unless
    // the download itself just replaced it.
    if (FileAtvitel(fileName) && !deleteAfter.isEmpty() &&
        QFileInfo(downloadFolder() + fileName).absoluteFilePath() != deleteAfter)
        QFile::remove(deleteAfter);
}

bool GlobalFtpLogic::FileAtvitel(const QString& fileName)
{
    const QString operation = cdsGlobalFtp.fieldByName(QStringLiteral("MUVELET")).asString();
    bool ok = false;
    if (operation == QLatin1String("UPLOAD")) {
        StatuszSorUj(QStringLiteral("->"), QStringLiteral("Feltöltés:") + fileName);
        ok = MyFileUpload();
    } else if (operation == QLatin1String("DOWNLOAD")) {
        StatuszSorUj(QStringLiteral("->"), QStringLiteral("Letöltés: ") + fileName);
        ok = MyFileDownload();
    } else {
        return false;
    }
    const QString mark = ok ? QStringLiteral("OK") : QStringLiteral("NO");
    StatuszJel(mark);
    SikeresJel(mark);
    return ok;
}

bool GlobalFtpLogic::FrissitesKereses(const QString& fileName, QString& packageName)
{
    QString product = ProgramName;
    const QString marks = QStringLiteral("??????.zip");
    if (fileName.contains(marks)) {
        product = fileName;
        product.remove(product.indexOf(marks), marks.size());
    }
    const bool self = product.compare(ProgramName, Qt::CaseInsensitive) == 0;
    StatuszSorUj(QStringLiteral("->"), QStringLiteral("Frissítés keresése: ") + product);
    try {
        IdftpGlobalFTP.cwd(FDownloadPath.trimmed().isEmpty() ? IdftpGlobalFTP.loginFolder()
                                                             : FDownloadPath);
        QStringList names;
        try {
            names = IdftpGlobalFTP.nlst(fileName);
        } catch (const platform::Error& e) {
            addError(
                QStringLiteral("Hiba lépett fel a frissítések listázása során!\rEredeti hiba:") +
                    e.message() + QLatin1Char('\r'),
                false);
        }
        names = SortedNames(names);
        if (names.isEmpty()) {
            addError(QLatin1Char('\r') + NoUpdatesText);
            return false;
        }
        const PackageChoice choice = ChoosePackage(names, product, ownVersionCode());
        if (!IsServerFileName(choice.name))
            throw platform::Error(ServerFileNameError(choice.name));
        packageName = choice.name;
        if (!self || choice.newer())
            return true;
        if (cdsGlobalFtp.fieldByName(QStringLiteral("MUVELET")).asString() !=
            QLatin1String("DOWNLOAD"))
            return false;
        return EMsgShow(NewestQuestion + CodeToVersion(choice.ownCode) + QStringLiteral("\n\r") +
                            QStringLiteral("Az FTP-n lévő verzió: ") +
                            CodeToVersion(choice.bestVersion) + QStringLiteral("\n\r") +
                            QStringLiteral("\r") + QStringLiteral("Folytatja a letöltést?"),
                        YesNoButtons) == 1;
    } catch (const platform::Error& e) {
        addError(QStringLiteral("Hiba lépett fel a frissítések keresése során!\rEredeti hiba:") +
                     e.message() + QLatin1Char('\r'),
                 false);
        return false;
    }
}

void GlobalFtpLogic::runHttpRecord()
{
    display.normalBarVisible = false;
    display.secondBarVisible = true;
    bool force = false;
    QString fileName, serverVersion;
    QString product = FLocalFile;
    product.remove(QLatin1Char('?'));
    product.remove(QStringLiteral(".zip"), Qt::CaseInsensitive);
    product = product.toLower();
    const bool masked = FLocalFile.contains(QLatin1Char('?'));
    platform::HttpClient http;
    http.connectTimeoutMs = ftpTimeoutMs;
    http.idleTimeoutMs = ftpIdleMs;
    http.poll = [] {
        services().waiter->processEvents();
        return true;
    };
    if (masked) {
        const QString address = MakerWebAddress(
            VersionQueryPath + QString::fromLatin1(QUrl::toPercentEncoding(product)));
        if (address.isEmpty()) {
            TellNoWebServer();
            throw platform::Error(NoWebServerText);
        }
        platform::HttpClient query = http; // a version answer is a short text
        query.maxBodyBytes = HttpTextLimit;
        const auto a = query.get(address);
        if (!a.ok)
            throw platform::Error(a.error);
        fileName = platform::fromCp1250(platform::toCp1250(QString::fromUtf8(a.body))).trimmed();
        serverVersion = fileName;
        serverVersion.remove(product, Qt::CaseInsensitive);
        serverVersion.remove(QStringLiteral(".zip"), Qt::CaseInsensitive);
    }
    if (fileName.isEmpty())
        fileName =
            product.contains(QStringLiteral(".ini")) || product.contains(QStringLiteral(".xml"))
                ? product
                : product + QStringLiteral(".zip");
    force = services().keys->ctrl() || (masked && product != ProgramName.toLower());
    if (!(serverVersion > ownVersionCode() || serverVersion.isEmpty() || force))
        return;
    StatuszSorUj(QStringLiteral("->"), QStringLiteral("Letöltés: ") + fileName);
    QString error;
    if (!IsServerFileName(fileName)) {
        error = QStringLiteral("A szerver érvénytelen fájlnevet adott.");
    } else {
        const QString address =
            MakerWebAddress(DownloadPath + QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
        if (address.isEmpty()) {
            error = NoWebServerText;
        } else {
            FExpectedSize = 0; // this file's size is not known before its answer
            bool begun = false;
            http.progress = [this, &begun](qint64 done, qint64 total) {
                if (!begun || (total > 0 && FExpectedSize != total)) {
                    begun = true;
                    OnWorkBegin(total);
                }
                OnWork(done);
            };
            const auto a = http.get(address);
            if (!a.ok) {
                error = a.error;
            } else {
                try {
                    platform::writeWholeFile(ProgramDir + fileName, a.body);
                } catch (const platform::Error& e) {
                    error = e.message();
                }
            }
        }
    }
    if (error.isEmpty()) {
        StatuszJel(QStringLiteral("OK"));
        return;
    }
    addError(error, false);
    StatuszJel(QStringLiteral("NO"));
    if (error == NoWebServerText) {
        TellNoWebServer();
        return;
    }
    EMsgShow(QStringLiteral("Hiba a \"") + fileName + QStringLiteral("\" fájl letöltés során!") +
             QStringLiteral("\r") + QStringLiteral("Eredeti hiba: ") + error);
}

// ---- FTP steps ------------------------------------------------------------------------------

bool GlobalFtpLogic::FtpKapcsolodas(const QString& kind)
{
    if (FConnectFailed) {
        FConnectFailed = false;
        return false;
    }
    const QString k = kind.toUpper();
    QString host;
    int port = 21;
    splitServer(FFtpServer, host, port);
    try {
        if (k == QLatin1String("IDFTP")) {
            if (IdftpGlobalFTP.connected())
                return true;
            auto& o = IdftpGlobalFTP.options();
            o.host = host;
            o.port = port;
            o.user = FFtpUser;
            o.password = FFtpPwd;
            o.passive = FPassive;
            o.connectTimeoutMs = ftpTimeoutMs;
            o.idleTimeoutMs = ftpIdleMs;
            IdftpGlobalFTP.connect();
            OnConnected();
            services().waiter->wait(1000);
            return IdftpGlobalFTP.connected();
        }
        if (k == QLatin1String("TBFTP")) {
            Bftp = std::make_unique<TBftp>(ftpTimeoutMs);
            Bftp->Server = host.left(255);
            Bftp->Port = port;
            Bftp->UserID = FFtpUser.left(255);
            Bftp->Password = FFtpPwd.left(255);
            if (Bftp->Connect()) {
                services().waiter->wait(1000);
                return true;
            }
            return false;
        }
        return false;
    } catch (const platform::Error& e) {
        addError(
            QStringLiteral("Hiba lépett fel az FTP-hez való kapcsolat során!\n\r\rEredeti hiba:") +
            e.message() + QLatin1Char('\r'));
        FConnectFailed = true;
        return false;
    }
}

bool GlobalFtpLogic::MyFileUpload()
{
    bool result = true;
    QString localFolder = QDir::currentPath();
    const QString folder = folderPart(FLocalFile);
    if (!folder.isEmpty()) {
        QDir::setCurrent(folder);
        localFolder = folder;
    }
    AddTrailingSep(localFolder);
    log(QStringLiteral("MyFileUpload ") + FLocalFile);
    if (!FLocalFile.contains(localFolder))
        FLocalFile = localFolder + FLocalFile;
    try {
        const QStringList names = uploadNames(FLocalFile);
        for (const QString& name : names) {
            display.fileLabel = name;
            repaint();
            log(QStringLiteral("FUploadPath ") + FUploadPath);
            if (!FUploadPath.trimmed().isEmpty()) {
                try {
                    IdftpGlobalFTP.cwd(FUploadPath);
                    log(QStringLiteral("ChangeDir OK ") + FUploadPath);
                } catch (const platform::Error&) {
                    log(QStringLiteral("ChangeDir HIBA ") + FUploadPath);
                }
            }
            log(QStringLiteral("MyFileUpload PUT előtt "));
            IdftpGlobalFTP.stor(localFolder + name, FUploadPath + name);
            log(QStringLiteral("MyFileUpload PUT után "));
            if (FDeleteLocal) {
                // The file that was sent, and no other (a local name may hold "*" or "?").
                QDir::setCurrent(localFolder);
                QFile::remove(localFolder + name);
            }
        }
    } catch (const platform::Error& e) {
        result = false;
        addError(QStringLiteral("Hiba lépett fel az FTP-re való feltötés során!\n\rEredeti hiba:") +
                 e.message() + QLatin1Char('\r'));
    }
    return result;
}

QString GlobalFtpLogic::downloadFolder()
{
    QString folder;
    if (cdsGlobalFtp.active() && cdsGlobalFtp.recordCount() > 0)
        folder = cdsGlobalFtp.fieldByName(QStringLiteral("PCUTVONAL")).asString();
    if (folder.isEmpty())
        folder = ProgramDir;
    AddTrailingSep(folder);
    return folder;
}

bool GlobalFtpLogic::MyFileDownload()
{
    const QString errorHead =
        QStringLiteral("Hiba lépett fel az FTP-ről való letötés során!\rEredeti hiba:");
    const QString localFolder = downloadFolder();
    bool result = false;
    try {
        if (!FDownloadPath.trimmed().isEmpty())
            IdftpGlobalFTP.cwd(FDownloadPath);
        QStringList names;
        try {
            names = IdftpGlobalFTP.nlst(FLocalFile);
            result = true;
        } catch (const platform::Error& e) {
            addError(errorHead + e.message() + QLatin1Char('\r'));
        }
        // A name from the server names one file of the local folder, never a path or a mask:
        // every name is checked before anything is fetched.
        for (const QString& name : names)
            if (!IsServerFileName(name))
                throw platform::Error(ServerFileNameError(name));
        for (const QString& name : names) {
            display.fileLabel = name;
            repaint();
            FExpectedSize = IdftpGlobalFTP.size(FDownloadPath + name);
            // Local deletion replaces the local file of the same name, and only once the new
            // one arrived whole: a failed fetch leaves the old copy.
            IdftpGlobalFTP.retr(name, localFolder + name, FDeleteLocal);
            if (FDeleteRemote)
                IdftpGlobalFTP.dele(name);
        }
    } catch (const platform::Error& e) {
        addError(errorHead + e.message() + QLatin1Char('\r'));
        return false;
    }
    return result;
}

// ---- single operations ----------------------------------------------------------------------

void GlobalFtpLogic::AllapotKijelez(const QString& kind, int row, const QString& text)
{
    auto& r = display.rows.at(static_cast<size_t>(row));
    r.kind = kind;
    r.text = text;
    repaint();
    services().waiter->wait(200);
}

void GlobalFtpLogic::rowStart(int row)
{
    const auto& r = display.rows.at(static_cast<size_t>(row));
    AllapotKijelez(QStringLiteral("NOOK"), row, r.text + QStringLiteral(" ..."));
}

void GlobalFtpLogic::rowEnd(int row, bool ok)
{
    const auto& r = display.rows.at(static_cast<size_t>(row));
    AllapotKijelez(ok ? QStringLiteral("OK") : QStringLiteral("NO"), row,
                   r.text + (ok ? QStringLiteral(" OK") : QStringLiteral(" HIBA")));
}

void GlobalFtpLogic::FeluletMeret(double rows)
{
    display.sizingRows = rows;
    repaint();
}

void GlobalFtpLogic::setTitles(const QString& caption, const QString& titles)
{
    display.caption = caption;
    display.titles = titles;
}

void GlobalFtpLogic::checkMode(const QString& mode, const QString& fileName)
{
    if ((mode == QLatin1String("UPDATE") || mode == QLatin1String("UPDATETXT") ||
         mode == QLatin1String("CHECKUPDATE")) &&
        FUpdateMode == ModeNone)
        throw platform::Error(NoUpdateText);
    if (mode == QLatin1String("UPLOAD")) {
        if (fileName.isEmpty())
            throw platform::Error(NoFileText);
        if (!QFileInfo(fileName).isFile())
            throw platform::Error(QStringLiteral("A megadott file (") + fileName +
                                  QStringLiteral(") nem létezik!"));
    }
    if (mode == QLatin1String("DOWNLOAD") && fileName.isEmpty())
        throw platform::Error(NoFileText);
}

void GlobalFtpLogic::prepareMode(const QString& mode, const QString& fileName)
{
    auto rows = [this](const QStringList& texts) {
        for (size_t i = 0; i < display.rows.size(); ++i) {
            display.rows[i] = {};
            if (i < static_cast<size_t>(texts.size())) {
                display.rows[i].visible = true;
                display.rows[i].text = QString::number(i + 1) + QStringLiteral(". ") +
                                       texts.at(static_cast<qsizetype>(i));
            }
        }
    };
    display.tabsHidden = true;
    const QString name = fileNamePart(fileName);
    if (mode == QLatin1String("UPDATE") || mode == QLatin1String("CHECKUPDATE")) {
        display.page = TransferPage::Ftp;
        display.pageCaption = QStringLiteral("Frissítés");
        setTitles(FProgramName + QStringLiteral(" frissítése"),
                  FProgramName + QStringLiteral(" frissítése"));
        if (mode == QLatin1String("UPDATE"))
            rows({ConnectRowText, QStringLiteral("Új verzió keresése"),
                  QStringLiteral("Új verzió letöltése (ez több percig is eltarthat)"),
                  QStringLiteral("Változási információk letöltése"),
                  QStringLiteral("FTP kapcsolat bontása")});
        else
            rows({QStringLiteral("Új verzió keresése")});
        FeluletMeret(mode == QLatin1String("UPDATE") ? 5 : 1);
    } else if (mode == QLatin1String("UPLOAD") || mode == QLatin1String("DOWNLOAD")) {
        const bool up = mode == QLatin1String("UPLOAD");
        display.page = TransferPage::Ftp;
        display.pageCaption = up ? QStringLiteral("Feltöltés") : QStringLiteral("Letöltés");
        const QString verb = up ? QStringLiteral(" feltöltése") : QStringLiteral(" letöltése");
        setTitles(fileName + verb, name + QStringLiteral("\n\r") + verb);
        rows({ConnectRowText,
              up ? QStringLiteral("File feltöltése (ez több percig is eltarthat)")
                 : QStringLiteral("File letöltése (ez több percig is eltarthat)"),
              QStringLiteral("FTP kapcsolat bontása")});
        FLocalFile = fileName;
        if (!up && !platform::hasWildcards(fileName) && QFileInfo(fileName).isFile())
            moveAside(fileName);
        FeluletMeret(3);
    } else if (mode == QLatin1String("AUTOUPDATE")) {
        display.page = TransferPage::AutoUpdate;
        display.pageCaption = QStringLiteral("Frissítési beállítások");
        RadioValaszt(0);
        rows({});
        FeluletMeret(6.5);
        RadioValaszt(RadioOfMode(Param0));
    } else if (mode == QLatin1String("UPDATETIP")) {
        display.page = TransferPage::Settings;
        display.pageCaption = QStringLiteral("Beállítások");
        display.comboIndex = 0;
        FrissitTipwwCmbCloseUp(QStringLiteral("alap"));
        rows({});
        FeluletMeret(2);
    } else if (mode == QLatin1String("UPDATETXT")) {
        display.page = TransferPage::UpdateTxt;
        display.pageCaption = QStringLiteral("Frissítési információk");
        display.sizeable = true;
        display.mainWidth = 480;
        display.caption = FProgramName + QStringLiteral(" frissítései");
        display.upperHeading =
            FProgramName + QStringLiteral(" legújabb, még nem telepített frissítései:");
        display.lowerHeading = FProgramName + QStringLiteral(" már telepített frissítései:");
        UpdateTxtBetoltes();
        rows({});
        FeluletMeret(7);
    }
    display.innerPage = 0;
    repaint();
}

bool GlobalFtpLogic::FtpMuvelet(const QString& modeIn, const QString& userProgramName,
                                const QString& fileName, const QString& updateMode, bool minimized,
                                const QString& downloadPath, const QString& uploadPath,
                                const QString& txtPath)
{
    ResetNoWebServerNotice();
    FDeleteLocal = true;
    FDeleteRemote = false;
    mHiba.clear();
    FErrors.clear();
    const QString mode = modeIn.toUpper();
    FMode = mode;
    FMinimized = minimized;
    FDownloadPath = downloadPath;
    FUploadPath = uploadPath;
    FTxtPath = txtPath;
    if (g_ftpserver.isEmpty() || g_ftpuser.isEmpty() || g_ftppwd.isEmpty())
        LoadFtpAddress();
    FFtpServer = g_ftpserver;
    FFtpUser = g_ftpuser;
    FFtpPwd = g_ftppwd;
    FProgramName = userProgramName.isEmpty() ? ProgramName : userProgramName;
    display.tabsHidden = true;
    ConfigRead(QStringLiteral("KQFTP"));
    FUpdateMode = updateMode.isEmpty() ? Param0 : updateMode;
    checkMode(mode, fileName);
    prepareMode(mode, fileName);
    if (mode == QLatin1String("AUTOUPDATE") || mode == QLatin1String("UPDATETXT") ||
        mode == QLatin1String("UPDATETIP")) {
        if (!FLayoutOnly && view)
            view->showWindow(true);
        return false;
    }
    if (FLayoutOnly)
        return false;
    if (mode != QLatin1String("CHECKUPDATE") && view)
        view->showWindow(false);
    if (mode == QLatin1String("UPDATE"))
        Frissites(QStringLiteral("DOWNLOAD"));
    else if (mode == QLatin1String("UPLOAD"))
        singleTransfer(true);
    else if (mode == QLatin1String("DOWNLOAD"))
        singleTransfer(false);
    else if (mode == QLatin1String("CHECKUPDATE"))
        return Frissites(QStringLiteral("CHECK"));
    return false;
}

void GlobalFtpLogic::singleTransfer(bool upload)
{
    FErrors.clear();
    display.busy = true;
    auto finish = [this, upload] {
        rowStart(2);
        display.busy = false;
        IdftpGlobalFTP.disconnect();
        OnDisconnected();
        rowEnd(2, true);
        services().waiter->wait(upload ? 2000 : 3000);
        if (!FErrors.trimmed().isEmpty())
            EMsgShow(QStringLiteral("A \"") + FLocalFile +
                     (upload ? QStringLiteral("\" feltöltése sikertelen volt, mivel: ")
                             : QStringLiteral("\" letöltése sikertelen volt, mivel: ")) +
                     QStringLiteral("\n\r") + QStringLiteral("\r") + QStringLiteral(" - ") +
                     FErrors);
        if (view)
            view->destroyWindow();
    };
    try {
        rowStart(0);
        if (FtpKapcsolodas(QStringLiteral("IDFTP"))) {
            rowEnd(0, true);
            rowStart(1);
            const bool ok = upload ? MyFileUpload() : MyFileDownload();
            rowEnd(1, ok);
        } else {
            rowEnd(0, false);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- update settings ------------------------------------------------------------------------

void GlobalFtpLogic::RadioValaszt(int button)
{
    display.radios = {false, false, false};
    if (button >= 0 && button < 3)
        display.radios[static_cast<size_t>(button)] = true;
    repaint();
}

void GlobalFtpLogic::btnOKClick()
{
    ConfigWrite(QStringLiteral("KQFTP"), ModeOfRadios(display.radios));
    if (view)
        view->closeWindow();
}

void GlobalFtpLogic::FrissitTipwwCmbCloseUp(const QString& value)
{
    static const QStringList values = {QStringLiteral("alap"), QStringLiteral("teljes"),
                                       QStringLiteral("ures")};
    if (UpdatePreset(value, display.categories))
        display.comboIndex = static_cast<int>(values.indexOf(value));
    repaint();
}

void GlobalFtpLogic::btnBeallOkClick()
{
    UpdateKategoriak = UpdateKategoriakOf(display.categories);
    if (view)
        view->closeWindow();
}

void GlobalFtpLogic::CloseWithoutStoring()
{
    if (view)
        view->closeWindow();
}

// ---- change information ---------------------------------------------------------------------

bool GlobalFtpLogic::ValtozasiInfoLetoltes()
{
    const QString name = ChangeInfoFileName(FProgramName);
    try {
        return FtpFileLetoltes(FFtpServer, FFtpUser, FFtpPwd, 0, FTxtPath, name, ProgramDir + name,
                               displayBar());
    } catch (const platform::Error& e) {
        addError(
            QStringLiteral("Hiba lépett fel a változási információk letöltése során!\n\rEredeti "
                           "hiba:") +
            e.message() + QLatin1Char('\r'));
        return false;
    }
}

void GlobalFtpLogic::UpdateTxtBetoltes()
{
    display.upperLines.clear();
    display.lowerLines.clear();
    const QString path = ProgramDir + ChangeInfoFileName(FProgramName);
    if (QFileInfo(path).isFile()) {
        try {
            changeInfoBuffer_ = ChangeInfoLines(platform::readCp1250File(path));
        } catch (const platform::Error&) {
            // An unreadable file leaves the buffer as it was.
        }
    }
    SplitChangeInfo(changeInfoBuffer_, ownVersionCode(), display.upperLines, display.lowerLines);
    repaint();
}

void GlobalFtpLogic::bbtnPluszClick()
{
    if (display.fontSize < 20)
        ++display.fontSize;
    repaint();
}

void GlobalFtpLogic::bbtnMinuszClick()
{
    if (display.fontSize > 4)
        --display.fontSize;
    repaint();
}

// ---- update process -------------------------------------------------------------------------

bool GlobalFtpLogic::Frissites(const QString& kind)
{
    display.busy = true;
    FErrors.clear();
    if (FUpdateMode.isEmpty())
        FUpdateMode = ModeFull;
    repaint();
    const bool download = kind == QLatin1String("DOWNLOAD");
    const bool check = kind == QLatin1String("CHECK");
    bool result = false;
    auto finish = [&] {
        if (download)
            rowStart(4);
        display.busy = false;
        if (!check)
            Bftp.reset();
        if (download)
            rowEnd(4, true);
        services().waiter->wait(3000);
        if (!FErrors.trimmed().isEmpty())
            EMsgShow(QStringLiteral("A \"") + FProgramName +
                     QStringLiteral("\" frissítése nem fejeződött be teljesen, mivel: ") +
                     QStringLiteral("\n\r") + FErrors);
    };
    try {
        rowStart(0);
        if (download) {
            confirmed = false;
            if (FtpKapcsolodas(QStringLiteral("TBFTP"))) {
                rowEnd(0, true);
                if (FUpdateMode == ModeFull) {
                    rowStart(1);
                    if (UjVerzioKereses()) {
                        rowEnd(1, true);
                        rowStart(2);
                        result = UjVerzioLetoltes();
                        rowEnd(2, result);
                    } else {
                        rowEnd(1, false);
                    }
                }
                if (FUpdateMode == ModeFull || FUpdateMode == ModeTxt) {
                    rowStart(3);
                    rowEnd(3, ValtozasiInfoLetoltes());
                }
            } else {
                rowEnd(0, false);
            }
        } else if (check) {
            QString own = ownVersionCode();
            const QString address = MakerWebAddress(
                VersionQueryPath +
                QString::fromLatin1(QUrl::toPercentEncoding(ProgramName.toLower())));
            if (address.isEmpty()) {
                TellNoWebServer();
                rowEnd(0, false);
            } else {
                if (services().keys->ctrl())
                    EMsgShow(QStringLiteral("s:") + address);
                QString answer;
                bool ok = false, handedOver = false;
                HttpGetText(address, QStringLiteral("WININET"), answer, true, &ok, &handedOver);
                if (!ok) {
                    // A failed query, or one the browser got, is no answer about versions.
                    addError(
                        QStringLiteral("Hiba lépett fel az új verzió lekérdezése során!\rEredeti "
                                       "hiba:") +
                            (handedOver ? QStringLiteral("A címet a böngésző kapta meg, a program "
                                                         "nem kapott választ.")
                                        : answer) +
                            QLatin1Char('\r'),
                        false);
                    rowEnd(0, false);
                } else {
                    QString v = answer.trimmed().toLower();
                    const int z0 = v.indexOf(QStringLiteral(".zip0"));
                    if (z0 >= 0)
                        v.remove(z0, 5);
                    v.remove(QStringLiteral(".zip"));
                    const int p = v.indexOf(ProgramName.toLower());
                    if (p >= 0 && !ProgramName.isEmpty())
                        v.remove(p, ProgramName.size());
                    v = v.left(6);
                    if (v.toUpper().contains(QStringLiteral("HIBA!"))) {
                        rowEnd(0, false);
                    } else {
                        if (v.size() == 4) {
                            v = QStringLiteral("11") + v;
                            own = QStringLiteral("11") + own.mid(2);
                        }
                        result = own < v;
                        rowEnd(0, result);
                    }
                }
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

bool GlobalFtpLogic::UjVerzioKereses()
{
    try {
        Bftp->ChangeDirUp();
        Bftp->ChangeDir(FDownloadPath);
        Bftp->ListMask(FProgramName.toLower() + QStringLiteral("*.zip"));
        const QStringList names = SortedNames(Bftp->Files());
        if (names.isEmpty()) {
            addError(QLatin1Char('\r') + NoUpdatesText);
            return false;
        }
        chosen = ChoosePackage(names, FProgramName, ownVersionCode());
        if (!IsServerFileName(chosen.name))
            throw platform::Error(ServerFileNameError(chosen.name));
        if (chosen.newer())
            return true;
        if (EMsgShow(NewestQuestion + CodeToVersion(chosen.ownCode) + QStringLiteral("\n\r") +
                         QStringLiteral("Az FTP-n lévő verzió: ") +
                         CodeToVersion(chosen.bestVersion) + QStringLiteral("\n\r") +
                         QStringLiteral("\r") + QStringLiteral("Folytatja a letöltést?"),
                     YesNoButtons) == 1) {
            confirmed = true;
            return true;
        }
        return false;
    } catch (const platform::Error& e) {
        addError(QStringLiteral("Hiba lépett fel az új verzió keresése során!\n\rEredeti hiba:") +
                 e.message() + QLatin1Char('\r'));
        return false;
    }
}

bool GlobalFtpLogic::UjVerzioLetoltes()
{
    try {
        const QString local = ProgramDir + chosen.name;
        if (QFileInfo::exists(local) && !confirmed) {
            if (EMsgShow(QStringLiteral("Már letöltötte a(z) \"") +
                             CodeToVersion(chosen.bestVersion) +
                             QStringLiteral("\" verziószámú frissítést!") + QStringLiteral("\n\r") +
                             QStringLiteral("Letölti újra a frissítést?"),
                         YesNoButtons) == 2)
                return false;
        }
        if (FtpFileLetoltes(FFtpServer, FFtpUser, FFtpPwd, 0, FDownloadPath, chosen.name, local,
                            displayBar())) {
            confirmed = true;
            return true;
        }
        addError(QStringLiteral("Hiba lépett fel az új verzió letöltése során!\r"));
        return false;
    } catch (...) {
        return false;
    }
}

bool GlobalFtpLogic::FtpFileLetoltes(const QString& server, const QString& user,
                                     const QString& password, int port, const QString& folder,
                                     const QString& fileName, const QString& localPath,
                                     platform::Progress* bar)
{
    QString host;
    int p = port > 0 ? port : 21;
    splitServer(server, host, p);
    platform::FtpSession s;
    s.options().host = host;
    s.options().port = p;
    s.options().user = user;
    s.options().password = password;
    s.options().passive = false; // this download uses active mode
    s.options().connectTimeoutMs = ftpTimeoutMs;
    s.options().idleTimeoutMs = ftpIdleMs;
    try {
        s.connect();
    } catch (const platform::Error&) {
        services().dialogs->messageBox(QStringLiteral("Host \"%1\" is not available").arg(server),
                                       platform::BoxKind::Plain);
        return false;
    }
    services().waiter->wait(1000);
    if (!folder.isEmpty()) {
        try {
            s.cwd(folder);
        } catch (const platform::Error&) {
            addError(QStringLiteral("\rNem érhető el a(z) ") + folder + QStringLiteral(" mappa"));
            return false;
        }
    }
    qint64 size = -1;
    try {
        if (s.nlst(fileName).isEmpty())
            throw platform::Error(QString());
        size = s.size(fileName);
    } catch (const platform::Error&) {
        addError(QStringLiteral("\rNem találtam meg a frissítési információjkat (") + folder +
                 QStringLiteral("/") + fileName + QStringLiteral(")!"));
        return false;
    }
    s.progress().poll = [] {
        services().waiter->processEvents();
        return true;
    };
    s.progress().work = [this, bar, size](qint64 done) {
        display.akt = MeretSzoveg(done);
        if (size > 0) {
            const int pos = static_cast<int>(std::llround(done * 100.0 / size));
            if (bar)
                bar->setPosition(pos);
            display.max = MeretSzoveg(size);
            display.szazalek = QStringLiteral("%1 %").arg(pos);
        } else {
            // An unknown size shows no total and no percentage.
            display.max.clear();
            display.szazalek.clear();
        }
        progressRepaint();
    };
    if (bar)
        bar->setMaximum(100);
    try {
        // The whole file arrives under a temporary name and replaces the old one only when
        // complete: a broken transfer fails and leaves the older copy as it was.
        s.retr(fileName, localPath, true);
    } catch (const platform::Error&) {
        return false;
    }
    return true;
}

// ---- progress handlers ----------------------------------------------------------------------

void GlobalFtpLogic::OnConnected()
{
    FIdleTime = 0;
    if (!idleTimer_) {
        idleTimer_ = services().timers->createTimer();
        idleTimer_->onTick = [this] { OnIdleTick(); };
    }
    idleTimer_->start(1000);
    log(QStringLiteral("IdftpGlobalFTPConnected"), 2);
}

void GlobalFtpLogic::OnDisconnected()
{
    if (idleTimer_)
        idleTimer_->stop();
    log(QStringLiteral("IdftpGlobalFTPDisconnected"), 2);
}

void GlobalFtpLogic::OnConnectionLost()
{
    OnDisconnected();
    display.idleText = ConnectionLostText;
    addError(QLatin1Char('\r') + ConnectionLostText + QLatin1Char('\r'), false);
    repaint();
}

void GlobalFtpLogic::OnWorkBegin(qint64 announcedSize)
{
    // The announced size, else the one asked for this file before the transfer; an unknown size
    // shows no total and no percentage.
    if (announcedSize > 0)
        FExpectedSize = announcedSize;
    const bool known = FExpectedSize > 0;
    display.barMax = known ? static_cast<int>(std::min<qint64>(FExpectedSize, INT_MAX)) : 0;
    display.max = known ? QString::number(FExpectedSize) + QStringLiteral(" b") : QString();
    if (!known) {
        display.szazalek.clear();
        display.secondBarPercent = 0;
    }
    display.barPos = 0;
    lastWork_ = -1;
    repaint();
    FIdleTime = 0;
    log(QStringLiteral("IdftpGlobalFTPWorkBegin ") + display.szazalek, 2);
}

void GlobalFtpLogic::OnWork(qint64 bytes)
{
    display.akt = QString::number(bytes) + QStringLiteral(" b");
    if (FExpectedSize > 0) {
        const double percent = std::round(bytes * 100.0 / double(FExpectedSize) * 100.0) / 100.0;
        display.barPos = static_cast<int>(std::min<qint64>(bytes, INT_MAX));
        display.szazalek = QLocale::system().toString(percent, 'g', 15) + QStringLiteral(" %");
        display.secondBarPercent = percent;
    } else {
        display.barPos = 0;
        display.szazalek.clear();
        display.secondBarPercent = 0;
    }
    progressRepaint();
    FIdleTime = 0;
    lastWork_ = bytes;
}

void GlobalFtpLogic::OnWorkEnd()
{
    display.barPos = display.barMax;
    FExpectedSize = 0; // the size belonged to this file
    repaint();
    FIdleTime = 0;
    log(QStringLiteral("IdftpGlobalFTPWorkBegin ") + display.szazalek, 2);
}

void GlobalFtpLogic::OnIdleTick()
{
    ++FIdleTime;
    // The system's long time format without a time zone.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    display.idleText =
        QStringLiteral("TimeOut: ") + QTime(0, 0).addSecs(FIdleTime).toString(format.trimmed());
    if (FIdleTime > idleLimitSeconds) {
        idleTimer_->stop();
        IdftpGlobalFTP.disconnect();
        if (!IdftpGlobalFTP.connected())
            OnDisconnected();
        if (view)
            view->closeWindow();
    }
    if (view)
        view->refresh();
}
