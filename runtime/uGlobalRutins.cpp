/*
 * Exposes the shared routines as members of a hidden widget so callers can reach them through one
 * object. The constructor creates the non-visual core, copies pointers to its filter table,
 * scratch query and parameters table into public members, fills the program-wide state, prepares
 * the filter table and registers the grid popup's export handler, which the destructor removes
 * again. Nearly every other member passes its arguments unchanged to a free routine of the same
 * name; the grid-layout members go through the one grid settings store and throw when there is
 * none.
 */
#include "runtime/uGlobalRutins.h"

#include "dbutil/RowCopy.h"
#include "export/DataExport.h"
#include "export/DocumentExport.h"
#include "export/FilterTable.h"
#include "export/uExport2Excel.h"
#include "grids/GridMenuCore.h"
#include "grids/GridSettingsCore.h"
#include "grids/uGridMenu.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"
#include "runtime/Config.h"
#include "runtime/Connect.h"
#include "runtime/Environment.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Log.h"
#include "runtime/Messages.h"
#include "runtime/Params.h"
#include "runtime/RunCommand.h"
#include "runtime/Workstation.h"
#include "runtime/uGlobalDB.h"
#include "users/KomponensJog.h"
#include "users/UserTables.h"

#include <QGuiApplication>

TfGlobalRutins* fGlobalRutins = nullptr;

TfGlobalRutins::TfGlobalRutins(const QString& executablePath, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGlobalRutins"));

    // The core is a child of this widget, so the aliased pointers below stay valid exactly as long
    // as this object does.
    core = new TGlobalRutinsCore(this);
    cdsLekAltSzurok = core->cdsLekAltSzurok;
    msqTemp = core->msqTemp;
    tblParams = core->tblParams;

    // Must run before anything reads ProgramDir, ProgramName or TerminalName.
    FormCreate(executablePath);
    // The grid popup's export item reaches the export dispatcher through this object.
    SetGridExportHandler([] { ::DataExport(nullptr, QString()); });
}

TfGlobalRutins::~TfGlobalRutins()
{
    // Cleared so the grid popup no longer calls the export dispatcher once this object is gone.
    SetGridExportHandler({});
}

void TfGlobalRutins::FormCreate(const QString& executablePath)
{
    // First, because the filter table and any later settings read depend on ProgramDir.
    FillProgramState(executablePath);
    PrepareFilterTable(*cdsLekAltSzurok);
}

void TfGlobalRutins::ConfigEnsureFile(const QString& path)
{
    ::ConfigEnsureFile(path);
}

void TfGlobalRutins::ConfigWrite(const QString& section, const QString& p0, const QString& p1,
                                 const QString& p2, const QString& p3, const QString& p4,
                                 const QString& p5, const QString& p6, const QString& p7,
                                 const QString& p8, const QString& p9)
{
    ::ConfigWrite(section, p0, p1, p2, p3, p4, p5, p6, p7, p8, p9);
}

void TfGlobalRutins::ConfigRead(const QString& section)
{
    ::ConfigRead(section);
}

bool TfGlobalRutins::ConnectDB(platform::MsConnection& connection, const QString& server,
                               const QString& database, const QString& authentication,
                               const QString& username, const QString& password, bool showErrors)
{
    return ::ConnectDB(connection, server, database, authentication, username, password,
                       showErrors);
}

void TfGlobalRutins::ConnectFromConfig(platform::MsConnection& connection)
{
    // Cleared first, so that an error escaping the open never leaves an old success standing.
    ConfigConnected = core->ConfigConnected = false;
    // Both this object's flag and the core's are kept equal, so code reading either sees the same
    // result.
    ConfigConnected = core->ConfigConnected = ::ConnectFromConfig(connection);
}

bool TfGlobalRutins::OpenSQL(const QString& selectText)
{
    // Always runs on the core's scratch query, replacing whatever it held before.
    return ::OpenSQL(*msqTemp, selectText);
}

bool TfGlobalRutins::RunCommand(const QString& commandText, bool wait, bool show,
                                bool asProgramPath)
{
    return ::RunCommand(commandText, wait, show, asProgramPath);
}

int TfGlobalRutins::EMsgShow(const QString& text, const QString& buttons)
{
    return ::EMsgShow(text, buttons);
}

int TfGlobalRutins::EMsgError(const QObject* source, const QString& text, const QString& buttons)
{
    return ::EMsgError(source, text, buttons);
}

void TfGlobalRutins::WriteLog(int kind, const QString& message, bool withDate, bool withTerminal)
{
    ::WriteLog(kind, message, withDate, withTerminal);
}

// Returns the current log lines by value, not a live list.
QStringList TfGlobalRutins::mLog() const
{
    return LogLines();
}

void TfGlobalRutins::AddTrailingSep(QString& text, const QString& sep)
{
    ::AddTrailingSep(text, sep);
}

bool TfGlobalRutins::IsMakerWorkstation(const QString& name, bool strict)
{
    return ::IsMakerWorkstation(name, strict);
}

QString TfGlobalRutins::GetVersionString(const QString& fileName)
{
    return ::GetVersionString(fileName);
}

QString TfGlobalRutins::VersionToCode(const QString& text)
{
    return ::VersionToCode(text);
}

QString TfGlobalRutins::CodeToVersion(const QString& code)
{
    return ::CodeToVersion(code);
}

QString TfGlobalRutins::WindowsVersion(int form)
{
    return ::WindowsVersion(form);
}

QString TfGlobalRutins::BrowseFolder(const QString& title, const QString& startFolder,
                                     bool allowNewFolder)
{
    return ::BrowseFolder(title, startFolder, allowNewFolder);
}

QString TfGlobalRutins::FindFiles(const QString& folder, const QString& mask)
{
    return ::FindFiles(folder, mask);
}

QStringList TfGlobalRutins::ListFiles(const QString& pathMask)
{
    return ::ListFiles(pathMask);
}

void TfGlobalRutins::DeleteFiles(const QString& mask, const QString& folder)
{
    ::DeleteFiles(mask, folder);
}

void TfGlobalRutins::ShellOpen(const QString& target, bool show)
{
    ::ShellOpen(target, show);
}

void TfGlobalRutins::OpenFileOrURL(platform::DataSet* dataSet, const QString& fieldName,
                                   const QString& text)
{
    ::OpenFileOrURL(dataSet, fieldName, text);
}

bool TfGlobalRutins::IsNumberText(const QString& text)
{
    return ::IsNumberText(text);
}

double TfGlobalRutins::StrToNumber(const QString& text, bool showError)
{
    return ::StrToNumber(text, showError);
}

void TfGlobalRutins::DataExport(platform::Progress* progress, const QString& importTypeId)
{
    ::DataExport(progress, importTypeId);
}

QString TfGlobalRutins::ExportTargetFile(const QString& extension)
{
    return ::ExportTargetFile(extension);
}

bool TfGlobalRutins::ExcelExport(platform::DataSet* dataSet, const QString& fileName,
                                 bool useDisplayNames, bool visibleOnly)
{
    // The busy cursor while the workbook is written; every exit restores it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        // The destructor runs on return and when ExcelExport throws, so the override cursor is
        // popped exactly once per push.
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    return ::ExcelExport(dataSet, fileName, useDisplayNames, visibleOnly);
}

void TfGlobalRutins::DocumentExport(const QString& templatePath, int invoiceId,
                                    platform::DataSet* header, platform::DataSet* lines,
                                    platform::DataSet* summary)
{
    ::DocumentExport(templatePath, invoiceId, header, lines, summary);
}

QString TfGlobalRutins::FloatToDotStr(double value)
{
    return ::FloatToDotStr(value);
}

QString TfGlobalRutins::PadStr(const QString& text, const QString& pad, int width, bool onLeft,
                               const QString& decSep)
{
    return ::PadStr(text, pad, width, onLeft, decSep);
}

// ---- grid settings, rights and row copy ---------------------------------------------------------

namespace {
// The store every grid entry point works on; without the database module there is none.
TGridSettingsCore& gridStore()
{
    // Null when no store exists; callers that prefer a check to an exception use gridSettings()
    // instead.
    TGridSettingsCore* store = GridSettings();
    if (!store)
        throw platform::Error(QStringLiteral("A táblázat beállítások nem érhetők el."));
    return *store;
}
} // namespace

TGridSettingsCore* TfGlobalRutins::gridSettings() const
{
    // Unlike gridStore(), this returns null instead of throwing.
    return GridSettings();
}

void TfGlobalRutins::GridSorokMegnyit(const QString& key, int gridId, int formId)
{
    gridStore().GridSorokMegnyit(key, gridId, formId);
}

void TfGlobalRutins::GridFejlecBetolt(GridRef* grid, const QString& key,
                                      const QString& readOnlyList, int maxColumns,
                                      const QString& formType, const QString& form,
                                      const QString& ownerName)
{
    gridStore().GridFejlecBetolt(grid, key, readOnlyList, maxColumns, formType, form, ownerName);
}

void TfGlobalRutins::GridFejlecAlap(GridRef* grid, const QString& key)
{
    gridStore().GridFejlecAlap(grid, key);
}

void TfGlobalRutins::GridFejlecMent(GridRef* grid, const QString& key)
{
    gridStore().GridFejlecMent(grid, key);
}

void TfGlobalRutins::GridFejlecFeltolt(GridRef* grid, const QString& key,
                                       const QString& exclusionList, bool forceReadOnly, bool apply,
                                       const QString& formType)
{
    gridStore().GridFejlecFeltolt(grid, key, exclusionList, forceReadOnly, apply, formType);
}

void TfGlobalRutins::MezoMegnevMent(const QString& field, const QString& caption, int userWidth,
                                    int width, const QString& userCaption)
{
    gridStore().MezoMegnevMent(field, caption, userWidth, width, userCaption);
}

int TfGlobalRutins::FormAzon(const QString& ownerName)
{
    // Static on the store class, so form and grid ids are computed even when no store exists.
    return TGridSettingsCore::FormAzon(ownerName);
}

int TfGlobalRutins::GridAzon(const QString& ownerName, const QString& gridName)
{
    return TGridSettingsCore::GridAzon(ownerName, gridName);
}

void TfGlobalRutins::GridMenuMuvelet(const QString& action, GridRef* grid,
                                     const QString& readOnlyList, const QString& suffix,
                                     const QString& prefix, const QObject* owner)
{
    // Uses the grid menu object rather than the settings store, so it does not raise the
    // missing-store error.
    GridMenu()->GridMenuMuvelet(action, grid, readOnlyList, suffix, prefix, owner);
}

void TfGlobalRutins::JogTablakBetolt()
{
    ::JogTablakBetolt();
}

int TfGlobalRutins::KomponensJog(const QString& compTip, const QString& comp,
                                 const QString& formTip, const QString& form)
{
    return ::KomponensJog(compTip, comp, formTip, form);
}

void TfGlobalRutins::CopyStructure(platform::DataSet* source, platform::MemTable* target,
                                   bool create, const QString& sizeChange, const QString& fieldList)
{
    ::CopyStructure(source, target, create, sizeChange, fieldList);
}

int TfGlobalRutins::CopyRecords(platform::DataSet* source, platform::DataSet* target,
                                bool currentOnly, platform::Progress* progress, bool reverse,
                                bool keepPosition)
{
    // Returns whatever count ::CopyRecords reports; with currentOnly only the current row of
    // source is involved.
    return ::CopyRecords(source, target, currentOnly, progress, reverse, keepPosition);
}
