#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class DataSet;
}

// Versions: "Ver.:" major "." minor "." release "." build "." with release and build of at least
// two digits. Fills VersionMajor ... VersionCode; empty when the file carries no version.
// True when a name from outside (a server's answer, a record) can safely become the last part of
// a local path: not empty, no folder part, no drive and no "..".
bool IsPlainFileName(const QString& name);

QString GetVersionString(const QString& fileName);
QString VersionToCode(const QString& text); // "Ver.:" and every "." removed
QString CodeToVersion(const QString& code); // dotted form of the first six characters

// Form 1: "major.minor"; form 2: the long Windows description (empty outside Windows); form 0
// asks which; any other form gives an empty text.
QString WindowsVersion(int form);

// The operating system's version as the family reads it.
struct OsVersionInfo {
    enum class Family { Win9x, WinNT, Other };
    Family family = Family::Other;
    int major = 0;
    int minor = 0;
    int build = 0;
    QString service; // service-pack text, empty when none
};
OsVersionInfo CurrentOsVersion();
// The name of the version table ("XP", "7 / Server 2008 R2", ...); empty when none fits.
QString WindowsVersionName(const OsVersionInfo& os);
// WindowsVersion for a given system (form 0 asks through the message dialog).
QString WindowsVersionOf(int form, const OsVersionInfo& os);

// Folder picker through services().dialogs; empty when cancelled. No trailing separator.
QString BrowseFolder(const QString& title, const QString& startFolder, bool allowNewFolder);

// Names of the entries of folder matching mask (Windows wildcards, letter case ignored), of every
// kind, names beginning with "." skipped, each followed by CR LF.
QString FindFiles(const QString& folder, const QString& mask);

// Names of the ordinary files matching a folder-and-mask text.
QStringList ListFiles(const QString& pathMask);

// Deletes the entries of folder (ending with a separator) matching mask; failures are ignored.
void DeleteFiles(const QString& mask, const QString& folder);

// The shell's open action; mail addresses and very short targets get "MailTo:" in front.
void ShellOpen(const QString& target, bool show);

// Opens a web address or a file named by a field of the current row (dataSet given) or by text.
void OpenFileOrURL(platform::DataSet* dataSet, const QString& fieldName, const QString& text);

// Numbers written by people and for machines.
bool IsNumberText(const QString& text);
double StrToNumber(const QString& text, bool showError);
QString FloatToDotStr(double value);
QString PadStr(const QString& text, const QString& pad, int width, bool onLeft,
               const QString& decSep);

// Where ShellOpen and OpenFileOrURL hand their targets; the default opens them with the desktop.
// Tests replace it to see what would be opened.
struct ShellRequest {
    QString target;     // file, folder or URL as the family built it
    QString workFolder; // working folder of the started program (empty: none)
    bool show = true;   // window shown (normally or maximised) or hidden
};
using ShellHandler = bool (*)(const ShellRequest&);
void SetShellHandler(ShellHandler handler); // nullptr: the default
