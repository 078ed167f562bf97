/*
 * Works out the program-wide identity of the running process: its folder, program name, computer
 * and user name, and the temp-table prefix chosen by whether the computer is on the maker's
 * workstation lists from the settings file. FillProgramState sets all of it in one pass, in an
 * order that later steps depend on.
 */
#include "runtime/Workstation.h"

#include "platform/os/SystemInfo.h"
#include "runtime/Globals.h"
#include "runtime/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cfenv>

namespace {

// Parses a comma-separated settings value into upper-case names with blanks dropped, e.g. " pc1,
// ,Pc2 " gives ["PC1", "PC2"]; an unset key yields an empty list.
QStringList settingList(const QString& key)
{
    QStringList names;
    for (const QString& part : FamilySetting("Workstations", key, {}).split(',')) {
        const QString name = part.trimmed().toUpper();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace

QString PlatformSep()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\");
#else
    return QStringLiteral("/");
#endif
}

void AddTrailingSep(QString& text, const QString& sep)
{
    const QString s = sep.isEmpty() ? PlatformSep() : sep;
    // Only the last character is compared, e.g. "C:\prog" becomes "C:\prog\" while "C:\prog\" and
    // "" stay as they are.
    if (!text.isEmpty() && text.right(1) != s)
        text += s;
}

bool IsMakerWorkstation(const QString& name, bool strict)
{
    const QString n = (name.isEmpty() ? TerminalName : name).toUpper();
    if (n.isEmpty())
        return false;
    if (!settingList("Maker").contains(n))
        return false;
    // With strict the name must be on both lists, not just the development one.
    return !strict || settingList("Development").contains(n);
}

QString ProgramNameFromFile(const QString& fileName)
{
    // Only an extension is dropped, on Windows too: a program started under a file name without
    // ".exe" keeps its whole name (cutting four characters made "merkant-minta" "merkant-m").
    const int dot = fileName.lastIndexOf('.');
    // dot > 0 keeps a name that starts with its only dot, e.g. ".tool" stays whole, while
    // "report.v2.exe" gives "report.v2".
    return dot > 0 ? fileName.left(dot) : fileName;
}

void FillProgramState(const QString& executablePath)
{
    // Round-to-nearest is set before any other state is filled.
    std::fesetround(FE_TONEAREST);
    const QString path =
        executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : executablePath;
    const QFileInfo info(path);
    ProgramDir = QDir::toNativeSeparators(info.absolutePath());
    AddTrailingSep(ProgramDir);
    ProgramName = ProgramNameFromFile(info.fileName());
    // The computer name is cut to at most 20 characters.
    TerminalName = platform::computerName().left(20);
    WindowsUserName = platform::userName();
    if (WindowsUserName.isEmpty())
        WindowsUserName = QStringLiteral("unknown");
    // Last on purpose: IsMakerWorkstation() with no name reads TerminalName and the settings file
    // under ProgramDir, so both must already be filled.
    TempTablePrefix = IsMakerWorkstation() ? QStringLiteral("##") : QStringLiteral("#");
}
