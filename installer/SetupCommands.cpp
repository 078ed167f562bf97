/*
 * Builds the command lines that run the SQL Server Express setup through cmd.exe's "start /wait".
 * Server type 0 uses the 2005 form with PROPERTY=value switches; other types use the /NAME=value
 * form with a fixed set of options. Each field value passes through value for the interpreter's
 * quoting. refusal must be consulted separately, because no quoting protects a "%". install can
 * replace the password with asterisks so that the same text can be shown to the operator.
 */
#include "installer/SetupCommands.h"

#include "platform/os/Process.h"

#include <utility>

QString SetupCommands::passwordMask()
{
    return QStringLiteral("********");
}

QString SetupCommands::refusal(const SetupFields& f)
{
    // Pairs each field's label for the message with a pointer to its text. This order decides
    // which field is named when several of them hold "%".
    const std::pair<const char*, const QString*> fields[] = {
        {"Az SQLEXPR.EXE indítási helye", &f.setupPath},
        {"PIDKEY", &f.productKey},
        {"ADDLOCAL", &f.addLocal},
        {"INSTANCENAME", &f.instanceName},
        {"SECURITYMODE", &f.securityMode},
        {"SAPWD", &f.saPassword},
        {"DISABLENETWORKPROTOCOLS", &f.protocols},
        {"REMOVE", &f.remove},
    };
    for (const auto& [name, text] : fields) {
        // Only the first offending field is reported; the check stops there.
        if (text->contains(u'%'))
            return QStringLiteral("A(z) %1 mező értéke nem tartalmazhat %-jelet, mert a "
                                  "parancsértelmező átírná, és a telepítő nem a beírt értéket "
                                  "kapná meg!\r\nKérem javítsa a mezőt.")
                .arg(QString::fromUtf8(name));
    }
    return {};
}

QString SetupCommands::value(const QString& text)
{
    // An empty value stays empty: the switch is written without one, as before.
    if (text.isEmpty())
        return text;
    return platform::Process::quoteForInterpreter(text);
}

QString SetupCommands::startPrefix(const QString& setupPath)
{
    const QString program = platform::Process::quoteProgram(setupPath);
    // A result that differs from the input means quoteProgram added quotes. The start command
    // would take a first quoted argument as the window title, so an empty title "" goes before the
    // program.
    if (program != setupPath)
        return QStringLiteral("cmd.exe /c Start \"\" /wait ") + program;
    return QStringLiteral("cmd.exe /c Start /wait ") + program;
}

QString SetupCommands::install(const SetupFields& f, bool maskPassword)
{
    // When masking, the real password is never placed in the string at all.
    const QString password = maskPassword ? passwordMask() : value(f.saPassword);
    QString c = startPrefix(f.setupPath);
    // Type 0 takes properties without a leading slash. The other types also get fixed service,
    // protocol and collation switches that no field controls.
    if (f.serverType == 0) {
        c += QStringLiteral(" /qb");
        c += QStringLiteral(" PIDKEY=") + value(f.productKey);
        c += QStringLiteral(" ADDLOCAL=") + value(f.addLocal);
        c += QStringLiteral(" INSTANCENAME=") + value(f.instanceName);
        c += QStringLiteral(" SECURITYMODE=") + value(f.securityMode);
        c += QStringLiteral(" SAPWD=") + password;
        c += QStringLiteral(" DISABLENETWORKPROTOCOLS=") + value(f.protocols);
    } else {
        c += QStringLiteral(" /QS");
        c += QStringLiteral(" /ACTION=Install");
        c += QStringLiteral(" /FEATURES=SQL");
        c += QStringLiteral(" /INSTANCENAME=") + value(f.instanceName);
        c += QStringLiteral(" /IACCEPTSQLSERVERLICENSETERMS");
        // This fixed account name contains a blank, so its quotes are written literally here
        // rather than added by value.
        c += QStringLiteral(" /AGTSVCACCOUNT=\"NT AUTHORITY\\Network Service\"");
        c += QStringLiteral(" /ERRORREPORTING=1");
        c += QStringLiteral(" /AGTSVCSTARTUPTYPE=Automatic");
        c += QStringLiteral(" /BROWSERSVCSTARTUPTYPE=Automatic");
        c += QStringLiteral(" /SAPWD=") + password;
        c += QStringLiteral(" /SECURITYMODE=") + value(f.securityMode);
        c += QStringLiteral(" /NPENABLED=1");
        c += QStringLiteral(" /TCPENABLED=1");
        c += QStringLiteral(" /SQLCOLLATION=Hungarian_CI_AS ");
    }
    return c;
}

QString SetupCommands::remove(const SetupFields& f)
{
    QString c = startPrefix(f.setupPath);
    // Type 0 removes the features named in the remove field. The other types uninstall a fixed
    // feature list from the named instance.
    if (f.serverType == 0) {
        c += QStringLiteral(" /qb");
        c += QStringLiteral(" REMOVE=") + value(f.remove);
        c += QStringLiteral(" INSTANCENAME=") + value(f.instanceName);
    } else {
        c += QStringLiteral(" /QS");
        c += QStringLiteral(" /Action=Uninstall /FEATURES=SQL,AS,RS,IS,Tools");
        c += QStringLiteral(" /INSTANCENAME=") + value(f.instanceName);
    }
    return c;
}
