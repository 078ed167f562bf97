/*
 * Runs the program's update jobs and updates the status rows as each step starts and ends.
 * Frissites picks the job: "DOWNLOAD" connects to the maker's FTP server, finds and fetches a
 * package and then the change information, and "CHECK" asks the web server for the newest version
 * code. FtpFileLetoltes fetches single files over its own connection. UpdateTxtBetoltes splits the
 * saved change information around the program's own version. The chosen package and the confirmed
 * flag are set during the search and read during the download.
 */
#include "transfer/ProgramUpdate.h"

#include "platform/text/Cp1250.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "transfer/FtpSteps.h"
#include "transfer/HttpLookup.h"
#include "transfer/TransferContext.h"
#include "transfer/TransferPaths.h"

#include <QFileInfo>
#include <QUrl>

#include <cmath>

ProgramUpdate::ProgramUpdate(TransferContext& context, FtpSteps& ftp) : c_(context), ftp_(ftp) {}

bool ProgramUpdate::Frissites(const QString& kind)
{
    c_.display.busy = true;
    c_.FErrors.clear();
    if (FUpdateMode.isEmpty())
        FUpdateMode = ModeFull;
    c_.repaint();
    const bool download = kind == QLatin1String("DOWNLOAD");
    const bool check = kind == QLatin1String("CHECK");
    bool result = false;
    // Runs on both the normal and the exception path, so the busy flag is always cleared and any
    // collected errors are shown. Row 4 frames the FTP reset only for downloads, and a check never
    // opens the FTP connection.
    auto finish = [&] {
        if (download)
            c_.rowStart(4);
        c_.display.busy = false;
        if (!check)
            ftp_.Bftp.reset();
        if (download)
            c_.rowEnd(4, true);
        services().waiter->wait(3000);
        if (!c_.FErrors.trimmed().isEmpty())
            EMsgShow(QStringLiteral("A \"") + FProgramName +
                     QStringLiteral("\" frissítése nem fejeződött be teljesen, mivel: ") +
                     QStringLiteral("\n\r") + c_.FErrors);
    };
    try {
        c_.rowStart(0);
        if (download)
            result = downloadPackage();
        else if (check)
            result = checkVersion();
    } catch (...) {
        finish();
        // The exception is passed on after the cleanup, so the caller still sees the failure.
        throw;
    }
    finish();
    return result;
}

bool ProgramUpdate::downloadPackage()
{
    // Cleared on each run, so an earlier agreement never skips the re-download question.
    confirmed = false;
    if (!ftp_.FtpKapcsolodas(QStringLiteral("TBFTP"))) {
        // Row 0 was started by Frissites and is closed here in both outcomes.
        c_.rowEnd(0, false);
        return false;
    }
    bool result = false;
    c_.rowEnd(0, true);
    // Only the full mode looks for a package, so in the text mode the result stays false even when
    // the change information arrives.
    if (FUpdateMode == ModeFull) {
        c_.rowStart(1);
        if (UjVerzioKereses()) {
            c_.rowEnd(1, true);
            c_.rowStart(2);
            result = UjVerzioLetoltes();
            c_.rowEnd(2, result);
        } else {
            c_.rowEnd(1, false);
        }
    }
    if (FUpdateMode == ModeFull || FUpdateMode == ModeTxt) {
        c_.rowStart(3);
        // The change information only marks its own row and never changes the result.
        c_.rowEnd(3, ValtozasiInfoLetoltes());
    }
    return result;
}

bool ProgramUpdate::checkVersion()
{
    QString own = c_.ownVersionCode();
    const QString address = MakerWebAddress(
        VersionQueryPath + QString::fromLatin1(QUrl::toPercentEncoding(ProgramName.toLower())));
    if (address.isEmpty()) {
        c_.web.TellNoWebServer();
        c_.rowEnd(0, false);
        return false;
    }
    // With Ctrl held, the query address is shown before it is sent.
    if (services().keys->ctrl())
        EMsgShow(QStringLiteral("s:") + address);
    QString answer;
    bool ok = false, handedOver = false;
    c_.web.HttpGetText(address, QStringLiteral("WININET"), answer, true, &ok, &handedOver);
    if (!ok) {
        // A failed query, or one the browser got, is no answer about versions.
        c_.addError(QStringLiteral("Hiba lépett fel az új verzió lekérdezése során!\rEredeti "
                                   "hiba:") +
                        (handedOver ? QStringLiteral("A címet a böngésző kapta meg, a program "
                                                     "nem kapott választ.")
                                    : answer) +
                        QLatin1Char('\r'),
                    false);
        c_.rowEnd(0, false);
        return false;
    }
    // The answer is reduced to a bare version code. For example, " Abc240105.zip " with
    // ProgramName "Abc" becomes "abc240105.zip", then "abc240105", then "240105", and left(6)
    // keeps "240105". Only the first ".zip0" is removed, but every ".zip" is removed.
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
        c_.rowEnd(0, false);
        return false;
    }
    ApplyShortVersionRule(v, own);
    // This is a plain string comparison, so it gives the right order only when both codes have the
    // same shape, which ApplyShortVersionRule receives both of.
    const bool result = own < v;
    c_.rowEnd(0, result);
    return result;
}

bool ProgramUpdate::UjVerzioKereses()
{
    try {
        ftp_.Bftp->ChangeDirUp();
        ftp_.Bftp->ChangeDir(c_.FDownloadPath);
        // The mask is lower case, for example "abc*.zip".
        ftp_.Bftp->ListMask(FProgramName.toLower() + QStringLiteral("*.zip"));
        const QStringList names = SortedNames(ftp_.Bftp->Files());
        if (names.isEmpty()) {
            c_.addError(QLatin1Char('\r') + NoUpdatesText);
            return false;
        }
        chosen = ChoosePackage(names, FProgramName, c_.ownVersionCode());
        RequireServerFileName(chosen.name);
        if (chosen.newer())
            return true;
        // When the package is not newer, the operator decides. Agreeing sets confirmed, which
        // later skips the question about an already downloaded file.
        if (c_.askForNotNewerPackage(chosen)) {
            confirmed = true;
            return true;
        }
        return false;
    } catch (const platform::Error& e) {
        c_.addFailure(
            QStringLiteral("Hiba lépett fel az új verzió keresése során!\n\rEredeti hiba:"), e);
        return false;
    }
}

bool ProgramUpdate::UjVerzioLetoltes()
{
    try {
        const QString local = ProgramDir + chosen.name;
        if (QFileInfo::exists(local) && !confirmed) {
            // Button 2 is the second choice, "&Nem", so the existing download is kept and the step
            // fails.
            if (EMsgShow(QStringLiteral("Már letöltötte a(z) \"") +
                             CodeToVersion(chosen.bestVersion) +
                             QStringLiteral("\" verziószámú frissítést!") + QStringLiteral("\n\r") +
                             QStringLiteral("Letölti újra a frissítést?"),
                         QStringLiteral("&Igen; &Nem  ")) == 2)
                return false;
        }
        if (FtpFileLetoltes(c_.FFtpServer, c_.FFtpUser, c_.FFtpPwd, 0, c_.FDownloadPath,
                            chosen.name, local, c_.displayBar())) {
            confirmed = true;
            return true;
        }
        c_.addError(QStringLiteral("Hiba lépett fel az új verzió letöltése során!\r"));
        return false;
    } catch (...) {
        return false;
    }
}

bool ProgramUpdate::ValtozasiInfoLetoltes()
{
    const QString name = ChangeInfoFileName(FProgramName);
    try {
        return FtpFileLetoltes(c_.FFtpServer, c_.FFtpUser, c_.FFtpPwd, 0, FTxtPath, name,
                               ProgramDir + name, c_.displayBar());
    } catch (const platform::Error& e) {
        c_.addFailure(
            QStringLiteral(
                "Hiba lépett fel a változási információk letöltése során!\n\rEredeti hiba:"),
            e);
        return false;
    }
}

bool ProgramUpdate::FtpFileLetoltes(const QString& server, const QString& user,
                                    const QString& password, int port, const QString& folder,
                                    const QString& fileName, const QString& localPath,
                                    platform::Progress* bar)
{
    QString host;
    // The port starts as the given one, or 21 when none is given, and SplitServer receives it
    // together with the host.
    int p = port > 0 ? port : 21;
    SplitServer(server, host, p);
    platform::FtpSession s;
    s.options().host = host;
    s.options().port = p;
    s.options().user = user;
    s.options().password = password;
    s.options().passive = false; // this download uses active mode
    s.options().connectTimeoutMs = c_.ftpTimeoutMs;
    s.options().idleTimeoutMs = c_.ftpIdleMs;
    try {
        s.connect();
    } catch (const platform::Error&) {
        services().dialogs->messageBox(QStringLiteral("Host \"%1\" is not available").arg(server),
                                       platform::BoxKind::Plain);
        return false;
    }
    services().waiter->wait(1000);
    // An empty folder leaves the session in the folder it logged into.
    if (!folder.isEmpty()) {
        try {
            s.cwd(folder);
        } catch (const platform::Error&) {
            c_.addError(QStringLiteral("\rNem érhető el a(z) ") + folder +
                        QStringLiteral(" mappa"));
            return false;
        }
    }
    qint64 size = -1;
    try {
        // An empty listing is turned into an error, so it shares the "not found" report with a
        // failed size query.
        if (s.nlst(fileName).isEmpty())
            throw platform::Error(QString());
        size = s.size(fileName);
    } catch (const platform::Error&) {
        c_.addError(QStringLiteral("\rNem találtam meg a frissítési információjkat (") + folder +
                    QStringLiteral("/") + fileName + QStringLiteral(")!"));
        return false;
    }
    s.progress().poll = PollWindow;
    // Called as bytes arrive. For example, with 512 of 2048 bytes done, pos is llround(25.0) = 25,
    // the bar is set to 25 and the text reads "25 %". The bar pointer is captured as given and may
    // be null.
    s.progress().work = [this, bar, size](qint64 done) {
        TransferDisplay& d = c_.display;
        d.akt = MeretSzoveg(done);
        if (size > 0) {
            const int pos = static_cast<int>(std::llround(done * 100.0 / size));
            if (bar)
                bar->setPosition(pos);
            d.max = MeretSzoveg(size);
            d.szazalek = QStringLiteral("%1 %").arg(pos);
        } else {
            // An unknown size shows no total and no percentage.
            d.max.clear();
            d.szazalek.clear();
        }
        c_.progressRepaint();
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

void ProgramUpdate::UpdateTxtBetoltes()
{
    // Both parts are cleared first, so each call rebuilds them from scratch.
    c_.display.upperLines.clear();
    c_.display.lowerLines.clear();
    const QString path = ProgramDir + ChangeInfoFileName(FProgramName);
    if (QFileInfo(path).isFile()) {
        try {
            // When the file is missing or unreadable, the earlier buffer is split again, so a
            // loaded text stays visible.
            changeInfoBuffer_ = ChangeInfoLines(platform::readCp1250File(path));
        } catch (const platform::Error&) {
            // An unreadable file leaves the buffer as it was.
        }
    }
    SplitChangeInfo(changeInfoBuffer_, c_.ownVersionCode(), c_.display.upperLines,
                    c_.display.lowerLines);
    c_.repaint();
}
