/*
 * Runs the operation list in cdsGlobalFtp, record by record in this process or handed to the
 * separate transfer program. MuveletFuttat is the entry: it resets the no-web-server notice, runs
 * or hands over the list, then disconnects, pauses and either closes the window or offers the
 * error page. runRecords copies each record into the context and calls runFtpRecord, which
 * connects on demand, checks or moves the local file, reconnects when the account changes and
 * transfers through FileAtvitel or a package search, or runHttpRecord for mode "GET", which asks
 * the web server for a version and downloads through fetchFromWebServer. currentServer and
 * currentUser keep the connected account between records; each status row opened with StatuszSorUj
 * is closed by StatuszJel.
 */
#include "transfer/ListRunner.h"

#include "platform/net/HttpClient.h"
#include "platform/os/FileMask.h"
#include "platform/os/Process.h"
#include "platform/text/Cp1250.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/RunCommand.h"
#include "runtime/Services.h"
#include "transfer/FtpSteps.h"
#include "transfer/SingleOperations.h"
#include "transfer/TransferContext.h"
#include "transfer/TransferPaths.h"
#include "transfer/TransferTables.h"
#include "transfer/UpdateRules.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

ListRunner::ListRunner(TransferContext& context, FtpSteps& ftp, SingleOperations& single)
    : c_(context), ftp_(ftp), single_(single)
{}

QString ListRunner::TransferProgramFile()
{
#ifdef Q_OS_WIN
    return QStringLiteral("GlobalFtp.exe");
#else
    return QStringLiteral("GlobalFtp");
#endif
}

void ListRunner::MuveletFuttat(const QString& mode, bool separate, bool clearList, bool minimized)
{
    // Only set here, never cleared, so an earlier minimized run keeps the window minimized.
    if (minimized)
        c_.display.minimized = true;
    c_.log(QStringLiteral("fGlobalFTP.MuveletFuttat ELEJE"));
    c_.web.ResetNoWebServerNotice();
    // An empty mode becomes "IDFTP" in runRecords and stays so for the rest of the run.
    c_.FMode = mode;
    if (separate)
        handOver();
    else
        runRecords();
    c_.log(QStringLiteral("fGlobalFTP.MuveletFuttat VÉGE"));
    c_.display.normalBarVisible = true;
    c_.display.secondBarVisible = false;
    if (clearList && c_.cdsGlobalFtp.active())
        c_.cdsGlobalFtp.emptyDataSet();
    // Both paths end disconnected, whatever the last record did.
    KapcsolatBontas();
    services().waiter->wait(1500);
    c_.display.busy = false;
    c_.repaint();
    // The error lines joined; when they hold only blanks the window closes without a question.
    if (c_.mHiba.join(QLatin1Char('\n')).trimmed().isEmpty()) {
        if (c_.view)
            c_.view->closeWindow();
        return;
    }
    // Answer 1 keeps the window open on inner page 1, where the errors are; any other answer
    // closes it.
    if (EMsgShow(QStringLiteral("Megtekinti a hibákat?"), QStringLiteral("Igen;Nem")) != 1) {
        if (c_.view)
            c_.view->closeWindow();
        return;
    }
    c_.display.innerPage = 1;
    c_.repaint();
}

void ListRunner::handOver()
{
    const QString listFile = ProgramDir + ListFileName;
    // The list carries passwords: it lives only while the transfer program runs, and goes on
    // every way out (an abandoned wait is no ordinary error).
    const auto removeList = qScopeGuard([&listFile] { QFile::remove(listFile); });
    try {
        SaveListFile(c_.cdsGlobalFtp, listFile);
        // When this program is itself the transfer program nothing is started; the list is written
        // and then removed by the guard.
        if (!ProgramName.contains(QStringLiteral("GlobalFtp"))) {
            // Program and list paths are quoted, so a ProgramDir with spaces stays one argument.
            const QString command =
                platform::Process::quoteProgram(ProgramDir + TransferProgramFile()) +
                QLatin1Char(' ') + platform::Process::quoteArgument(listFile);
            RunCommand(command, true, true, false);
        }
    } catch (const platform::Error& e) {
        c_.addFailure({}, e);
    }
}

void ListRunner::runRecords()
{
    c_.FErrors.clear();
    c_.mHiba.clear();
    // Cleared so the first record's account never matches, forcing a reconnect if a connection is
    // still open.
    currentServer.clear();
    currentUser.clear();
    c_.display.busy = true;
    c_.FeluletMeret(10);
    c_.display.ftpTabVisible = true;
    // Outside the FTP page the window is first prepared in the "UPDATE" mode.
    if (c_.display.page != TransferPage::Ftp)
        single_.prepareMode(QStringLiteral("UPDATE"), QString());
    c_.display.innerPage = 1;
    if (c_.view)
        c_.view->showWindow(false);
    c_.repaint();
    auto& list = c_.cdsGlobalFtp;
    try {
        list.first();
        while (!list.eof()) {
            // Cleared per record, so the errors logged for a record are its own.
            c_.FErrors.clear();
            c_.FLocalFile = list.fieldByName(QStringLiteral("MYFILE")).asString();
            c_.FFtpServer = list.fieldByName(QStringLiteral("FTPSERVER")).asString();
            c_.FFtpUser = list.fieldByName(QStringLiteral("FTPUSER")).asString();
            c_.FFtpPwd = list.fieldByName(QStringLiteral("FTPPWD")).asString();
            c_.FUploadPath = list.fieldByName(QStringLiteral("FTPUTVONAL")).asString();
            // One list field serves as both the upload and the download path.
            c_.FDownloadPath = c_.FUploadPath;
            c_.FDeleteLocal = list.fieldByName(QStringLiteral("HDDTORLES")).asBoolean();
            c_.FDeleteRemote = list.fieldByName(QStringLiteral("FTPTORLES")).asBoolean();
            if (c_.FMode.isEmpty())
                c_.FMode = QStringLiteral("IDFTP");
            if (c_.FMode != QLatin1String("GET"))
                runFtpRecord();
            else
                runHttpRecord();
            list.next();
        }
    } catch (const platform::Error& e) {
        // An error that escapes a record ends the run.
        c_.addFailure({}, e);
        c_.StatuszJel(QStringLiteral("NO"));
        c_.SikeresJel(QStringLiteral("NO"));
    }
}

void ListRunner::KapcsolatBontas()
{
    // Without a connection nothing is shown or logged.
    if (!ftp_.IdftpGlobalFTP.connected())
        return;
    c_.StatuszSorUj(QStringLiteral("->"), QStringLiteral("Kapcsolat bontása"));
    ftp_.disconnect();
    c_.StatuszJel(QStringLiteral("OK"));
    c_.log(QStringLiteral("Kapcsolat bontása"));
}

bool ListRunner::connectStep()
{
    if (ftp_.FtpKapcsolodas(QStringLiteral("IDFTP"))) {
        c_.StatuszJel(QStringLiteral("OK"));
        // The account is taken from the current record; runFtpRecord compares it with the next
        // records' accounts.
        currentServer = c_.cdsGlobalFtp.fieldByName(QStringLiteral("FTPSERVER")).asString();
        currentUser = c_.cdsGlobalFtp.fieldByName(QStringLiteral("FTPUSER")).asString();
        c_.log(QStringLiteral("Kapcsolódás az FTP szerverhez OK"));
        return true;
    }
    c_.addError(QStringLiteral("Hiba a(z) ") + c_.FFtpServer +
                QStringLiteral("  szerverhez való kapcsolódáskor!") + QLatin1Char('\r'));
    c_.StatuszJel(QStringLiteral("NO"));
    // FErrors now holds this record's connection error.
    c_.log(c_.FErrors);
    return false;
}

void ListRunner::runFtpRecord()
{
    c_.display.normalBarVisible = true;
    bool failed = false;
    QString deleteAfter;
    const QString operation = c_.cdsGlobalFtp.fieldByName(QStringLiteral("MUVELET")).asString();
    const QString& local = c_.FLocalFile;
    const QString fileName = FileNamePart(local);
    // Connects first for a record found without a connection; a failure skips the rest of the
    // record.
    if (!ftp_.IdftpGlobalFTP.connected()) {
        c_.StatuszSorUj(QStringLiteral("->"), ConnectRowText);
        failed = !connectStep();
    }
    QString kind;
    if (operation == QLatin1String("UPLOAD")) {
        kind = QStringLiteral("Feltöltés");
        c_.StatuszSorUj(QStringLiteral("->"), QStringLiteral("Ellenőrzés: ") + local);
        // With a mask in the name the file exists when UploadNames gives at least one name.
        const bool exists = platform::hasWildcards(fileName) ? !UploadNames(local).isEmpty()
                                                             : QFileInfo(local).isFile();
        if (exists) {
            c_.StatuszJel(QStringLiteral("OK"));
            c_.log(QStringLiteral("Feltöltés ") + local);
        } else {
            c_.addError(QStringLiteral("\rA megadott file (") + local +
                        QStringLiteral(") nem létezik!"));
            c_.StatuszJel(QStringLiteral("NO"));
            c_.log(c_.FErrors);
            failed = true;
        }
    } else if (operation == QLatin1String("DOWNLOAD")) {
        kind = QStringLiteral("Letöltés");
        // An existing plain local file is either scheduled for deletion after the download or
        // moved aside before it.
        if (!platform::hasWildcards(local) && QFileInfo(local).isFile()) {
            if (c_.FDeleteLocal) {
                // Deleted only after a successful download: a failed one loses nothing.
                deleteAfter = QFileInfo(local).absoluteFilePath();
            } else {
                c_.StatuszSorUj(QStringLiteral("->"), QStringLiteral("Átnevezés: ") + local);
                try {
                    MoveAside(local);
                    services().waiter->wait(500);
                    c_.StatuszJel(QStringLiteral("OK"));
                } catch (const platform::Error& e) {
                    c_.addError(QLatin1Char('\r') + e.message());
                    c_.StatuszJel(QStringLiteral("NO"));
                    failed = true;
                }
            }
        }
    }
    c_.display.caption = kind + QStringLiteral(": ") + local;
    c_.display.titles = c_.display.caption;
    c_.repaint();
    // After a fresh connect the accounts match; this reconnects only when a previous record's
    // connection to another server or user is still open.
    if (!failed && (currentServer != c_.FFtpServer || currentUser != c_.FFtpUser)) {
        KapcsolatBontas();
        c_.StatuszSorUj(QStringLiteral("->"), ConnectRowText);
        failed = !connectStep();
    }
    if (failed)
        return;
    // Shift and Ctrl together show the session's port.
    if (services().keys->shift() && services().keys->ctrl())
        EMsgShow(QString::number(ftp_.IdftpGlobalFTP.options().port));
    bool package = false;
    // A name holding any of the package patterns, case-sensitive, is handled as an update package.
    for (const QString& p : UpdatePackagePatterns)
        if (fileName.contains(p, Qt::CaseSensitive))
            package = true;
    if (package) {
        QString found;
        if (FrissitesKereses(fileName, found)) {
            c_.StatuszJel(QStringLiteral("OK"));
            c_.SikeresJel(QStringLiteral("OK"));
            // The chosen package name replaces FLocalFile, so the upload or download moves that
            // file.
            c_.FLocalFile = found;
            FileAtvitel(found);
        } else {
            c_.StatuszJel(QStringLiteral("NO"));
            c_.SikeresJel(QStringLiteral("NO"));
        }
        return;
    }
    // With local deletion the record's own local file goes once the download succeeded, unless
    // the download itself just replaced it.
    if (FileAtvitel(fileName) && !deleteAfter.isEmpty() &&
        QFileInfo(c_.downloadFolder() + fileName).absoluteFilePath() != deleteAfter)
        QFile::remove(deleteAfter);
}

bool ListRunner::FileAtvitel(const QString& fileName)
{
    const QString operation = c_.cdsGlobalFtp.fieldByName(QStringLiteral("MUVELET")).asString();
    bool ok = false;
    if (operation == QLatin1String("UPLOAD")) {
        c_.StatuszSorUj(QStringLiteral("->"), QStringLiteral("Feltöltés:") + fileName);
        ok = ftp_.MyFileUpload();
    } else if (operation == QLatin1String("DOWNLOAD")) {
        c_.StatuszSorUj(QStringLiteral("->"), QStringLiteral("Letöltés: ") + fileName);
        ok = ftp_.MyFileDownload();
    } else {
        // Any other operation marks nothing and reports failure.
        return false;
    }
    const QString mark = ok ? QStringLiteral("OK") : QStringLiteral("NO");
    c_.StatuszJel(mark);
    c_.SikeresJel(mark);
    return ok;
}

bool ListRunner::FrissitesKereses(const QString& fileName, QString& packageName)
{
    QString product = ProgramName;
    const QString marks = QStringLiteral("??????.zip");
    if (fileName.contains(marks)) {
        product = fileName;
        product.remove(product.indexOf(marks), marks.size());
    }
    const bool self = product.compare(ProgramName, Qt::CaseInsensitive) == 0;
    c_.StatuszSorUj(QStringLiteral("->"), QStringLiteral("Frissítés keresése: ") + product);
    auto& session = ftp_.IdftpGlobalFTP;
    try {
        // With no download path the listing runs in the folder the login started in.
        session.cwd(c_.FDownloadPath.trimmed().isEmpty() ? session.loginFolder()
                                                         : c_.FDownloadPath);
        QStringList names;
        try {
            // A failed listing is recorded and leaves no names, which then ends as NoUpdatesText.
            names = session.nlst(fileName);
        } catch (const platform::Error& e) {
            c_.addFailure(
                QStringLiteral("Hiba lépett fel a frissítések listázása során!\rEredeti hiba:"), e,
                false);
        }
        names = SortedNames(names);
        if (names.isEmpty()) {
            c_.addError(QLatin1Char('\r') + NoUpdatesText);
            return false;
        }
        const PackageChoice choice = ChoosePackage(names, product, c_.ownVersionCode());
        RequireServerFileName(choice.name);
        packageName = choice.name;
        // Another product's package, or a newer one of this program, is always taken; a package of
        // this program that is not newer is refused for upload and offered to the operator for
        // download.
        if (!self || choice.newer())
            return true;
        if (c_.cdsGlobalFtp.fieldByName(QStringLiteral("MUVELET")).asString() !=
            QLatin1String("DOWNLOAD"))
            return false;
        return c_.askForNotNewerPackage(choice);
    } catch (const platform::Error& e) {
        c_.addFailure(
            QStringLiteral("Hiba lépett fel a frissítések keresése során!\rEredeti hiba:"), e,
            false);
        return false;
    }
}

// ---- HTTP mode ------------------------------------------------------------------------------

void ListRunner::runHttpRecord()
{
    c_.display.normalBarVisible = false;
    c_.display.secondBarVisible = true;
    QString fileName, serverVersion;
    QString product = c_.FLocalFile;
    product.remove(QLatin1Char('?'));
    product.remove(QStringLiteral(".zip"), Qt::CaseInsensitive);
    product = product.toLower();
    const bool masked = c_.FLocalFile.contains(QLatin1Char('?'));
    if (masked) {
        const QString address = MakerWebAddress(
            VersionQueryPath + QString::fromLatin1(QUrl::toPercentEncoding(product)));
        if (address.isEmpty()) {
            c_.web.TellNoWebServer();
            // Raised into runRecords' catch, which ends the whole run.
            throw platform::Error(NoWebServerText);
        }
        platform::HttpClient query = c_.web.runnerClient();
        query.maxBodyBytes = HttpTextLimit; // a version answer is a short text
        const auto a = query.get(address);
        if (!a.ok)
            throw platform::Error(a.error);
        // The answer is the package's file name; its characters outside the family's code page
        // become "?".
        fileName = platform::fromCp1250(platform::toCp1250(QString::fromUtf8(a.body))).trimmed();
        serverVersion = fileName;
        // "prog123456.zip" leaves the version "123456".
        serverVersion.remove(product, Qt::CaseInsensitive);
        serverVersion.remove(QStringLiteral(".zip"), Qt::CaseInsensitive);
    }
    if (fileName.isEmpty())
        fileName =
            product.contains(QStringLiteral(".ini")) || product.contains(QStringLiteral(".xml"))
                ? product
                : product + QStringLiteral(".zip");
    // Ctrl, or a masked name of another product, fetches whatever the version.
    const bool force = services().keys->ctrl() || (masked && product != ProgramName.toLower());
    // Versions are compared as strings; an empty server version (no mask) always fetches.
    if (!(serverVersion > c_.ownVersionCode() || serverVersion.isEmpty() || force))
        return;
    c_.StatuszSorUj(QStringLiteral("->"), QStringLiteral("Letöltés: ") + fileName);
    const QString error = fetchFromWebServer(fileName);
    if (error.isEmpty()) {
        c_.StatuszJel(QStringLiteral("OK"));
        return;
    }
    c_.addError(error, false);
    c_.StatuszJel(QStringLiteral("NO"));
    // A missing web server gives the once-per-operation notice instead of a message box.
    if (error == NoWebServerText) {
        c_.web.TellNoWebServer();
        return;
    }
    EMsgShow(QStringLiteral("Hiba a \"") + fileName + QStringLiteral("\" fájl letöltés során!") +
             QStringLiteral("\r") + QStringLiteral("Eredeti hiba: ") + error);
}

QString ListRunner::fetchFromWebServer(const QString& fileName)
{
    // A name that is no plain server file name is refused before any request.
    if (!IsServerFileName(fileName))
        return ServerFileNameError(std::nullopt);
    const QString address =
        MakerWebAddress(DownloadPath + QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
    if (address.isEmpty())
        return NoWebServerText;
    // Cleared so OnWorkBegin does not take the previous file's size.
    ftp_.FExpectedSize = 0; // this file's size is not known before its answer
    bool begun = false;
    platform::HttpClient http = c_.web.runnerClient();
    http.progress = [this, &begun](qint64 done, qint64 total) {
        // The first progress call begins the display; a later known total that differs from
        // FExpectedSize begins it again with that total.
        if (!begun || (total > 0 && ftp_.FExpectedSize != total)) {
            begun = true;
            ftp_.OnWorkBegin(total);
        }
        ftp_.OnWork(done);
    };
    const auto a = http.get(address);
    if (!a.ok)
        return a.error;
    try {
        // The body is written only after the whole answer arrived; the error text is returned and
        // the caller reports it.
        platform::writeWholeFile(ProgramDir + fileName, a.body);
    } catch (const platform::Error& e) {
        return e.message();
    }
    return {};
}
