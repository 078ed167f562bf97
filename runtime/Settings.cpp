/*
 * Looks up a product setting in "settings.ini" under ProgramDir, falling back to defaultValue at
 * each missing step.
 */
#include "runtime/Settings.h"

#include "platform/os/IniFile.h"
#include "runtime/Globals.h"

#include <QFileInfo>

QString FamilySetting(const QString& section, const QString& key, const QString& defaultValue)
{
    if (ProgramDir.isEmpty())
        return defaultValue;
    // ProgramDir already ends with a separator (FillProgramState appends it), so the file name is
    // joined on directly.
    const QString path = ProgramDir + QStringLiteral("settings.ini");
    if (!QFileInfo(path).isFile())
        return defaultValue;
    platform::IniFile ini(path);
    if (!ini.keyExists(section, key))
        return defaultValue;
    return ini.readString(section, key, defaultValue);
}
