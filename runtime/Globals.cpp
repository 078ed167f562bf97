/*
 * Defines the program-wide values declared in Globals.h with their start-up values, and puts them
 * back to those values on demand. ParamRef maps a number to one of the ten Param variables, and
 * ResetGlobals relies on it to clear them.
 */
#include "runtime/Globals.h"

QString ProgramDir, ProgramName, TerminalName, WindowsUserName, TempTablePrefix;
QString Param0, Param1, Param2, Param3, Param4, Param5, Param6, Param7, Param8, Param9;
QString ConnServer, ConnDataBase, ConnAuthentication, ConnUsername, ConnPassword;
QString VersionMajor, VersionMinor, VersionRelease, VersionBuild, VersionCode;
QString AuditUserName;
QString DefaultCustomerCategory;
QString BelepesAzon;
int FelhJog = 0, CsopJog = 0;
QString g_ftpserver, g_ftpuser, g_ftppwd;
QString UpdateKategoriak;
bool SqlDebug = false;
platform::DataSet* ExportDataSet = nullptr;
QString ExportFormat, ExportFileName, ExportFolder, ExportDateFormat, ExportFloatFormat;
bool ExportNoLastSeparator = false, ExportSilent = false, ExportUseLabels = false,
     ExportNoHeader = false;
// ExportSeparator is the only value here that does not start empty, false, zero or null;
// ResetGlobals sets it back to the same ";".
QString ExportSeparator = QStringLiteral(";");
bool ExportVisibleOnly = false, ExportVisibleOnlyOverride = false;
QString LastExportFile, LastDocumentFile;

QString& ParamRef(int i)
{
    // The table of addresses is built once; index 0 gives Param0 and 9 gives Param9, and callers
    // must pass a number from 0 to 9.
    static QString* const params[10] = {&Param0, &Param1, &Param2, &Param3, &Param4,
                                        &Param5, &Param6, &Param7, &Param8, &Param9};
    return *params[i];
}

void ResetGlobals()
{
    // Each string listed here is cleared; a string added to the globals has to be added to this
    // list too, or it keeps its value across a reset.
    for (QString* s : {&ProgramDir, &ProgramName, &TerminalName, &WindowsUserName, &TempTablePrefix,
                       &ConnServer, &ConnDataBase, &ConnAuthentication, &ConnUsername,
                       &ConnPassword, &VersionMajor, &VersionMinor, &VersionRelease, &VersionBuild,
                       &VersionCode, &AuditUserName, &DefaultCustomerCategory, &BelepesAzon,
                       &g_ftpserver, &g_ftpuser, &g_ftppwd, &UpdateKategoriak, &ExportFormat,
                       &ExportFileName, &ExportFolder, &ExportDateFormat, &ExportFloatFormat,
                       &LastExportFile, &LastDocumentFile})
        s->clear();
    FelhJog = CsopJog = 0;
    SqlDebug = false;
    ExportDataSet = nullptr;
    ExportNoLastSeparator = ExportSilent = ExportUseLabels = ExportNoHeader = false;
    ExportVisibleOnly = ExportVisibleOnlyOverride = false;
    // The separator goes back to its start-up ";", not to an empty string.
    ExportSeparator = QStringLiteral(";");
    for (int i = 0; i < 10; ++i)
        ParamRef(i).clear();
}
