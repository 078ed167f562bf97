/*
 * Starts the single FTP operations and the update settings pages from one mode word. FtpMuvelet
 * resets the shared context, fills the FTP access data and the update settings, then validates the
 * mode with checkMode before prepareMode builds the display. After that it either leaves a
 * settings page open or runs the job. The transfer modes run singleTransfer, and the update modes
 * hand over to ProgramUpdate. The remaining methods are the page handlers: the radio buttons, the
 * category presets, the font size and the OK and close buttons.
 */
#include "transfer/SingleOperations.h"

#include "platform/os/FileMask.h"
#include "runtime/Config.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "transfer/FtpSteps.h"
#include "transfer/ProgramUpdate.h"
#include "transfer/TransferContext.h"
#include "transfer/TransferPaths.h"

#include <QFileInfo>

namespace {

const QString NoUpdateText = QStringLiteral("A frissítési funkció ki van kapcsolva!");
const QString NoFileText = QStringLiteral("File megadása kötelező!");

} // namespace

SingleOperations::SingleOperations(TransferContext& context, FtpSteps& ftp, ProgramUpdate& update)
    : c_(context), ftp_(ftp), update_(update)
{}

bool SingleOperations::FtpMuvelet(const QString& modeIn, const QString& userProgramName,
                                  const QString& fileName, const QString& updateMode,
                                  bool minimized, const QString& downloadPath,
                                  const QString& uploadPath, const QString& txtPath)
{
    c_.web.ResetNoWebServerNotice();
    c_.FDeleteLocal = true;
    c_.FDeleteRemote = false;
    c_.mHiba.clear();
    c_.FErrors.clear();
    const QString mode = modeIn.toUpper();
    c_.FMode = mode;
    FMinimized = minimized;
    c_.FDownloadPath = downloadPath;
    c_.FUploadPath = uploadPath;
    update_.FTxtPath = txtPath;
    // The stored FTP address is loaded only when any of the three globals is empty. The globals
    // are then copied into the context in either case.
    if (g_ftpserver.isEmpty() || g_ftpuser.isEmpty() || g_ftppwd.isEmpty())
        c_.web.LoadFtpAddress();
    c_.FFtpServer = g_ftpserver;
    c_.FFtpUser = g_ftpuser;
    c_.FFtpPwd = g_ftppwd;
    update_.FProgramName = userProgramName.isEmpty() ? ProgramName : userProgramName;
    c_.display.tabsHidden = true;
    ConfigRead(QStringLiteral("KQFTP"));
    // An empty updateMode falls back to Param0, which is read after ConfigRead has run.
    update_.FUpdateMode = updateMode.isEmpty() ? Param0 : updateMode;
    // checkMode throws before any display is prepared, so a rejected mode leaves the page
    // untouched.
    checkMode(mode, fileName);
    prepareMode(mode, fileName);
    // The settings pages only show the window and return false. Their work is done later by the
    // button handlers.
    if (mode == QLatin1String("AUTOUPDATE") || mode == QLatin1String("UPDATETXT") ||
        mode == QLatin1String("UPDATETIP")) {
        if (!FLayoutOnly && c_.view)
            c_.view->showWindow(true);
        return false;
    }
    if (FLayoutOnly)
        return false;
    // A version check runs without showing the window.
    if (mode != QLatin1String("CHECKUPDATE") && c_.view)
        c_.view->showWindow(false);
    if (mode == QLatin1String("UPDATE"))
        update_.Frissites(QStringLiteral("DOWNLOAD"));
    else if (mode == QLatin1String("UPLOAD"))
        singleTransfer(true);
    else if (mode == QLatin1String("DOWNLOAD"))
        singleTransfer(false);
    else if (mode == QLatin1String("CHECKUPDATE"))
        return update_.Frissites(QStringLiteral("CHECK"));
    // Only CHECKUPDATE returns a real result. An unknown mode passes both checks, builds no page
    // and returns false here.
    return false;
}

void SingleOperations::checkMode(const QString& mode, const QString& fileName)
{
    // UPDATETXT is refused when updates are off, but AUTOUPDATE and UPDATETIP are still allowed,
    // so updates can be switched back on.
    if ((mode == QLatin1String("UPDATE") || mode == QLatin1String("UPDATETXT") ||
         mode == QLatin1String("CHECKUPDATE")) &&
        update_.FUpdateMode == ModeNone)
        throw platform::Error(NoUpdateText);
    if (mode == QLatin1String("UPLOAD")) {
        if (fileName.isEmpty())
            throw platform::Error(NoFileText);
        // An upload needs an existing local file, but a download needs only a name, since it may
        // contain wildcards.
        if (!QFileInfo(fileName).isFile())
            throw platform::Error(QStringLiteral("A megadott file (") + fileName +
                                  QStringLiteral(") nem létezik!"));
    }
    if (mode == QLatin1String("DOWNLOAD") && fileName.isEmpty())
        throw platform::Error(NoFileText);
}

void SingleOperations::setRows(const QStringList& texts)
{
    auto& rows = c_.display.rows;
    // Every row is reset first, so rows beyond the new list become hidden and empty. Numbering
    // starts at one, so {"a", "b"} gives "1. a" and "2. b". Texts beyond the number of rows are
    // dropped.
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = {};
        if (i < static_cast<size_t>(texts.size())) {
            rows[i].visible = true;
            rows[i].text =
                QString::number(i + 1) + QStringLiteral(". ") + texts.at(static_cast<qsizetype>(i));
        }
    }
}

void SingleOperations::setTitles(const QString& caption, const QString& titles)
{
    c_.display.caption = caption;
    c_.display.titles = titles;
}

void SingleOperations::prepareMode(const QString& mode, const QString& fileName)
{
    TransferDisplay& d = c_.display;
    const QString& program = update_.FProgramName;
    d.tabsHidden = true;
    const QString name = FileNamePart(fileName);
    if (mode == QLatin1String("UPDATE") || mode == QLatin1String("CHECKUPDATE")) {
        d.page = TransferPage::Ftp;
        d.pageCaption = QStringLiteral("Frissítés");
        setTitles(program + QStringLiteral(" frissítése"), program + QStringLiteral(" frissítése"));
        // The row order sets the row indexes that Frissites and downloadPackage use: 0 connect, 1
        // search, 2 download, 3 change information, 4 disconnect.
        if (mode == QLatin1String("UPDATE"))
            setRows({ConnectRowText, QStringLiteral("Új verzió keresése"),
                     QStringLiteral("Új verzió letöltése (ez több percig is eltarthat)"),
                     QStringLiteral("Változási információk letöltése"),
                     QStringLiteral("FTP kapcsolat bontása")});
        else
            setRows({QStringLiteral("Új verzió keresése")});
        // On the FTP pages the argument equals the number of rows.
        c_.FeluletMeret(mode == QLatin1String("UPDATE") ? 5 : 1);
    } else if (mode == QLatin1String("UPLOAD") || mode == QLatin1String("DOWNLOAD")) {
        const bool up = mode == QLatin1String("UPLOAD");
        d.page = TransferPage::Ftp;
        d.pageCaption = up ? QStringLiteral("Feltöltés") : QStringLiteral("Letöltés");
        const QString verb = up ? QStringLiteral(" feltöltése") : QStringLiteral(" letöltése");
        setTitles(fileName + verb, name + QStringLiteral("\n\r") + verb);
        setRows({ConnectRowText,
                 up ? QStringLiteral("File feltöltése (ez több percig is eltarthat)")
                    : QStringLiteral("File letöltése (ez több percig is eltarthat)"),
                 QStringLiteral("FTP kapcsolat bontása")});
        c_.FLocalFile = fileName;
        // An existing local file is moved aside before a download. A wildcard name is skipped
        // because it names no single file.
        if (!up && !platform::hasWildcards(fileName) && QFileInfo(fileName).isFile())
            MoveAside(fileName);
        c_.FeluletMeret(3);
    } else if (mode == QLatin1String("AUTOUPDATE")) {
        d.page = TransferPage::AutoUpdate;
        d.pageCaption = QStringLiteral("Frissítési beállítások");
        // Clearing to button 0 first leaves a defined choice, even when RadioOfMode gives a value
        // outside 0..2 and the second call selects nothing.
        RadioValaszt(0);
        setRows({});
        c_.FeluletMeret(6.5);
        RadioValaszt(RadioOfMode(Param0));
    } else if (mode == QLatin1String("UPDATETIP")) {
        d.page = TransferPage::Settings;
        d.pageCaption = QStringLiteral("Beállítások");
        d.comboIndex = 0;
        // The page always opens on the "alap" preset, with combo index 0.
        FrissitTipwwCmbCloseUp(QStringLiteral("alap"));
        setRows({});
        c_.FeluletMeret(2);
    } else if (mode == QLatin1String("UPDATETXT")) {
        d.page = TransferPage::UpdateTxt;
        d.pageCaption = QStringLiteral("Frissítési információk");
        d.sizeable = true;
        d.mainWidth = 480;
        d.caption = program + QStringLiteral(" frissítései");
        d.upperHeading = program + QStringLiteral(" legújabb, még nem telepített frissítései:");
        d.lowerHeading = program + QStringLiteral(" már telepített frissítései:");
        update_.UpdateTxtBetoltes();
        setRows({});
        c_.FeluletMeret(7);
    }
    d.innerPage = 0;
    c_.repaint();
}

void SingleOperations::singleTransfer(bool upload)
{
    c_.FErrors.clear();
    c_.display.busy = true;
    // Runs on both the normal and the exception path. It disconnects under row 2, shows any
    // collected errors and destroys the window in every case.
    auto finish = [this, upload] {
        c_.rowStart(2);
        c_.display.busy = false;
        ftp_.disconnect();
        c_.rowEnd(2, true);
        // Uploads wait 2000 ms and downloads wait 3000 ms before the result is shown.
        services().waiter->wait(upload ? 2000 : 3000);
        if (!c_.FErrors.trimmed().isEmpty())
            EMsgShow(QStringLiteral("A \"") + c_.FLocalFile +
                     (upload ? QStringLiteral("\" feltöltése sikertelen volt, mivel: ")
                             : QStringLiteral("\" letöltése sikertelen volt, mivel: ")) +
                     QStringLiteral("\n\r") + QStringLiteral("\r") + QStringLiteral(" - ") +
                     c_.FErrors);
        if (c_.view)
            c_.view->destroyWindow();
    };
    try {
        c_.rowStart(0);
        // When the connection fails, the transfer row is never started.
        if (ftp_.FtpKapcsolodas(QStringLiteral("IDFTP"))) {
            c_.rowEnd(0, true);
            c_.rowStart(1);
            const bool ok = upload ? ftp_.MyFileUpload() : ftp_.MyFileDownload();
            c_.rowEnd(1, ok);
        } else {
            c_.rowEnd(0, false);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- update settings and change information pages -------------------------------------------

void SingleOperations::closeView()
{
    if (c_.view)
        c_.view->closeWindow();
}

void SingleOperations::RadioValaszt(int button)
{
    // An index outside 0..2 leaves no radio button selected.
    c_.display.radios = {false, false, false};
    if (button >= 0 && button < 3)
        c_.display.radios[static_cast<size_t>(button)] = true;
    c_.repaint();
}

void SingleOperations::btnOKClick()
{
    // Stores the update mode for the selected radio button under the same key that FtpMuvelet
    // reads.
    ConfigWrite(QStringLiteral("KQFTP"), ModeOfRadios(c_.display.radios));
    closeView();
}

void SingleOperations::FrissitTipwwCmbCloseUp(const QString& value)
{
    static const QStringList values = {QStringLiteral("alap"), QStringLiteral("teljes"),
                                       QStringLiteral("ures")};
    // The combo index changes only when UpdatePreset accepts the value. A value not in the list
    // would give an index of -1.
    if (UpdatePreset(value, c_.display.categories))
        c_.display.comboIndex = static_cast<int>(values.indexOf(value));
    c_.repaint();
}

void SingleOperations::btnBeallOkClick()
{
    UpdateKategoriak = UpdateKategoriakOf(c_.display.categories);
    closeView();
}

void SingleOperations::CloseWithoutStoring()
{
    closeView();
}

void SingleOperations::bbtnPluszClick()
{
    // The font size stays within 4..20 across both buttons.
    if (c_.display.fontSize < 20)
        ++c_.display.fontSize;
    c_.repaint();
}

void SingleOperations::bbtnMinuszClick()
{
    if (c_.display.fontSize > 4)
        --c_.display.fontSize;
    c_.repaint();
}
