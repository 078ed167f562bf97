/*
 * Implements the shared context of the transfer window: the status list rows, the graphic status
 * rows, painting, logging, error collection, and the download-folder and not-newer-package rules.
 * Status changes are written into the tables or the display and then shown through repaint.
 * repaint refreshes the view when there is one and lets the window process its messages. Most
 * status changes also wait a moment first (300 or 200 ms).
 */
#include "transfer/TransferContext.h"

#include "platform/Error.h"
#include "platform/os/Seams.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Log.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QCoreApplication>

const QString ConnectRowText = QStringLiteral("Kapcsolódás az FTP szerverhez");
const QString NoUpdatesText = QStringLiteral("ennek a programnak nem érhetők el frissítései!");

namespace {

QString versionOfRunningProgram()
{
    // ownVersionCode calls this by default; callers can replace the function with their own.
    return VersionToCode(GetVersionString(QCoreApplication::applicationFilePath()));
}

// The window's progress bar as a progress display.
class DisplayBar : public platform::Progress {
public:
    // Only stores the values in the display; the bar changes on screen at the next repaint.
    explicit DisplayBar(TransferDisplay& d) : d_(d) {}
    void setMaximum(int m) override { d_.barMax = m; }
    void setPosition(int p) override { d_.barPos = p; }
    int maximum() const override { return d_.barMax; }
    int position() const override { return d_.barPos; }

private:
    TransferDisplay& d_;
};

} // namespace

TransferContext::TransferContext()
    : ownVersionCode(versionOfRunningProgram), displayBar_(std::make_unique<DisplayBar>(display))
{}

TransferContext::~TransferContext() = default;

void TransferContext::repaint()
{
    // With no view, only the messages are processed.
    if (view)
        view->refresh();
    services().waiter->processEvents();
}

void TransferContext::progressRepaint()
{
    // Progress arrives far more often than a window can show it: paint it every 40 ms.
    if (paintClock_.isValid() && paintClock_.elapsed() < 40)
        return;
    paintClock_.restart();
    repaint();
}

void TransferContext::log(const QString& text, int kind)
{
    try {
        WriteLog(kind, text, true, false);
    } catch (const platform::Error&) {
        // A log that cannot be saved does not stop a transfer.
    }
}

void TransferContext::addError(const QString& text, bool toMemo)
{
    FErrors += text;
    if (toMemo)
        mHiba << FErrors;
}

void TransferContext::addFailure(const QString& heading, const platform::Error& e, bool toMemo)
{
    // The carriage return keeps consecutive failures on separate lines of FErrors.
    addError(heading + e.message() + QLatin1Char('\r'), toMemo);
}

// ---- status list ----------------------------------------------------------------------------

void TransferContext::StatuszSorUj(const QString& mark, const QString& description,
                                   const QString& error, const QString& memo)
{
    services().waiter->wait(300);
    // The new row is filled and posted, and statusRevision is raised so the window repaints its
    // grid.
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

void TransferContext::StatuszJel(const QString& mark)
{
    services().waiter->wait(300);
    // "OK" clears the row's error; any other mark copies all errors collected so far.
    const QString error = mark == QLatin1String("OK") ? QString() : FErrors;
    // On an empty status list only the repaint and the log happen.
    if (cdsMuvelet.recordCount() > 0) {
        cdsMuvelet.last();
        cdsMuvelet.edit();
        cdsMuvelet.fieldByName(QStringLiteral("JEL")).setValue(mark);
        // The short field gets the trimmed text; the memo keeps its line breaks.
        cdsMuvelet.fieldByName(QStringLiteral("HIBA")).setValue(error.trimmed());
        cdsMuvelet.fieldByName(QStringLiteral("HIBAMEMO")).setValue(error);
        cdsMuvelet.post();
        ++statusRevision;
    }
    repaint();
    log(error);
}

void TransferContext::SikeresJel(const QString& value)
{
    // With no operation records nothing is marked; otherwise the current record is edited.
    if (cdsGlobalFtp.recordCount() == 0)
        return;
    cdsGlobalFtp.edit();
    cdsGlobalFtp.fieldByName(QStringLiteral("SIKERES")).setValue(value);
    cdsGlobalFtp.post();
}

// ---- graphic status rows --------------------------------------------------------------------

void TransferContext::AllapotKijelez(const QString& kind, int row, const QString& text)
{
    // std::array::at throws std::out_of_range for any row outside 0 to 6.
    auto& r = display.rows.at(static_cast<size_t>(row));
    r.kind = kind;
    r.text = text;
    repaint();
    services().waiter->wait(200);
}

void TransferContext::rowStart(int row)
{
    const auto& r = display.rows.at(static_cast<size_t>(row));
    // The suffix is added to the row's current text, so a started and then ended row reads like
    // "text ... OK".
    AllapotKijelez(QStringLiteral("NOOK"), row, r.text + QStringLiteral(" ..."));
}

void TransferContext::rowEnd(int row, bool ok)
{
    const auto& r = display.rows.at(static_cast<size_t>(row));
    AllapotKijelez(ok ? QStringLiteral("OK") : QStringLiteral("NO"), row,
                   r.text + (ok ? QStringLiteral(" OK") : QStringLiteral(" HIBA")));
}

void TransferContext::FeluletMeret(double rows)
{
    display.sizingRows = rows;
    repaint();
}

// ---- shared rules ---------------------------------------------------------------------------

QString TransferContext::downloadFolder()
{
    QString folder;
    // An inactive or empty table, or an empty PCUTVONAL, falls back to ProgramDir.
    if (cdsGlobalFtp.active() && cdsGlobalFtp.recordCount() > 0)
        folder = cdsGlobalFtp.fieldByName(QStringLiteral("PCUTVONAL")).asString();
    if (folder.isEmpty())
        folder = ProgramDir;
    AddTrailingSep(folder);
    return folder;
}

bool TransferContext::askForNotNewerPackage(const PackageChoice& choice)
{
    // True only when the message returns 1.
    return EMsgShow(QStringLiteral("Ön ennek a programnak a legfrissebb verzióját használja!\n\r"
                                   "Az Ön verziója: ") +
                        CodeToVersion(choice.ownCode) + QStringLiteral("\n\r") +
                        QStringLiteral("Az FTP-n lévő verzió: ") +
                        CodeToVersion(choice.bestVersion) + QStringLiteral("\n\r") +
                        QStringLiteral("\r") + QStringLiteral("Folytatja a letöltést?"),
                    QStringLiteral("&Igen; &Nem  ")) == 1;
}
