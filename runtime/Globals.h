#pragma once

#include <QString>

// The family's program-wide values: one each for the whole process.

// Filled at start-up.
extern QString ProgramDir;      // folder of the running executable, with a trailing separator
extern QString ProgramName;     // executable file name without its extension
extern QString TerminalName;    // computer name, at most 20 characters
extern QString WindowsUserName; // logged-on user, or "unknown"
extern QString TempTablePrefix; // "#", or "##" on the maker's workstations

// The ten values of the "config.ini" section read last.
extern QString Param0, Param1, Param2, Param3, Param4, Param5, Param6, Param7, Param8, Param9;
QString& ParamRef(int i); // Param0 ... Param9 by number

// Current connection settings of the installer.
extern QString ConnServer, ConnDataBase, ConnAuthentication, ConnUsername, ConnPassword;

// The running executable's file version, filled by GetVersionString.
extern QString VersionMajor, VersionMinor, VersionRelease, VersionBuild, VersionCode;

// Set by the application, read by the customer record hooks.
extern QString AuditUserName;
extern QString DefaultCustomerCategory;

// Current-user state: the login result and the right codes of the user and the group.
extern QString BelepesAzon;
extern int FelhJog, CsopJog;

// FTP address values loaded from the maker's address file, and the chosen update categories.
extern QString g_ftpserver, g_ftpuser, g_ftppwd;
extern QString UpdateKategoriak;

// Shared flag: with Ctrl held, statements run with the data access layer's debug option.
extern bool SqlDebug;

namespace platform {
class DataSet;
}

// Export settings that a caller sets before an export, and the export's results.
extern platform::DataSet* ExportDataSet;
extern QString ExportFormat, ExportFileName, ExportFolder, ExportDateFormat, ExportFloatFormat;
extern bool ExportNoLastSeparator, ExportSilent, ExportUseLabels, ExportNoHeader;
extern QString ExportSeparator; // ";" at start
extern bool ExportVisibleOnly, ExportVisibleOnlyOverride;
extern QString LastExportFile, LastDocumentFile;

// Back to the values of a process that has just started (start-up and tests).
void ResetGlobals();
