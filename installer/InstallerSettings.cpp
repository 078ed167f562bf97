/*
 * Reads the installer's values from the "Installer" section through FamilySetting, passing each
 * key together with a built-in fallback value. The SA password depends on the server type. The
 * connect timeout is parsed and checked before use.
 */
#include "installer/InstallerSettings.h"

#include "runtime/Settings.h"

namespace {
const QString section = QStringLiteral("Installer");
}

QString InstallerSettings::defaultSaPassword()
{
    return FamilySetting(section, QStringLiteral("DefaultSaPassword"), QStringLiteral("Kq"));
}

QString InstallerSettings::versionSaPassword(int serverType)
{
    // Server types 0, 1 and 2 each have their own setting key. Any other type returns an empty
    // password without reading a setting.
    switch (serverType) {
    case 0:
        return FamilySetting(section, QStringLiteral("SaPassword2005"),
                             QStringLiteral("Mrk2005#Sql"));
    case 1:
        return FamilySetting(section, QStringLiteral("SaPassword2014"),
                             QStringLiteral("Mrk2014#Sql"));
    case 2:
        return FamilySetting(section, QStringLiteral("SaPassword2019"),
                             QStringLiteral("Mrk2019#Sql"));
    default:
        return {};
    }
}

QString InstallerSettings::productKey()
{
    return FamilySetting(section, QStringLiteral("ProductKey"),
                         QStringLiteral("XXXXX-XXXXX-XXXXX-XXXXX-XXXXX"));
}

int InstallerSettings::connectTimeout()
{
    bool ok = false;
    const int seconds =
        FamilySetting(section, QStringLiteral("ConnectTimeout"), QStringLiteral("5")).toInt(&ok);
    // A value that is not a whole number, or that is zero or negative, falls back to 5. For
    // example, "abc" or "-3" gives 5, and "12" gives 12.
    return ok && seconds > 0 ? seconds : 5;
}
