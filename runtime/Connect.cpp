/*
 * Wraps the family's connection steps around platform::MsConnection and MsQuery. Both connect
 * routines first make services().dialogs the default dialog provider, set the login through
 * applyLogin, then open. A platform::Error from opening is caught and shown, not passed on.
 * OpenSQL is the exception: its errors reach the caller.
 */
#include "runtime/Connect.h"

#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"

using platform::Authentication;

namespace {

// Upper-cases only a-z, so the test in IsWindowsAuthentication does not depend on the locale;
// every other character passes unchanged.
QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

void applyLogin(platform::MsConnection& c, const QString& authentication, const QString& username,
                const QString& password)
{
    // Windows authentication blanks the username and password, so credentials from an earlier
    // server login do not stay on the connection.
    if (IsWindowsAuthentication(authentication)) {
        c.setAuthentication(Authentication::Windows);
        c.setUsername(QString());
        c.setPassword(QString());
    } else {
        c.setAuthentication(Authentication::Server);
        c.setUsername(username);
        c.setPassword(password);
    }
}

// Diagnostics show that a password was given, never the password itself.
QString masked(const QString& password)
{
    return password.isEmpty() ? QString() : QStringLiteral("********");
}

} // namespace

bool IsWindowsAuthentication(const QString& authentication)
{
    return asciiUpper(authentication) == QLatin1String("AUWINDOWS");
}

void InstallSqlDialogs()
{
    platform::MsConnection::setDefaultDialogsProvider([] { return services().dialogs; });
}

bool ConnectDB(platform::MsConnection& connection, const QString& server, const QString& database,
               const QString& authentication, const QString& username, const QString& password,
               bool showErrors)
{
    InstallSqlDialogs();
    try {
        // An open connection is closed first so that the new server, database and login take
        // effect on open.
        if (connection.connected())
            connection.close();
        applyLogin(connection, authentication, username, password);
        connection.setDatabase(database);
        connection.setServer(server);
        connection.open();
        return true;
    } catch (const platform::Error& e) {
        if (showErrors) {
            EMsgShow(
                QStringLiteral("Hiba az adatbázishoz való kapcsolódás során!\n\rEredeti hiba: ") +
                e.message());
            // Holding Shift while the error shows adds a second message with the settings used,
            // the password masked.
            if (services().keys->shift())
                EMsgShow(QStringLiteral("mscAuthentication: ") + authentication + u'\r' +
                         QStringLiteral("mscUsername: ") + username + u'\r' +
                         QStringLiteral("mscPassword: ") + masked(password) + u'\r' +
                         QStringLiteral("mscDataBase: ") + database + u'\r' +
                         QStringLiteral("mscServer: ") + server + u'\r');
        }
        return false;
    }
}

bool ConnectFromConfig(platform::MsConnection& connection)
{
    InstallSqlDialogs();
    // Param0 to Param4 hold server, database, authentication, username and password in that order,
    // as ConfigRead fills them.
    connection.setServer(Param0);
    connection.setDatabase(Param1);
    applyLogin(connection, Param2, Param3, Param4);
    try {
        connection.open();
        return true;
    } catch (const platform::Error& e) {
        services().dialogs->messageBox(QStringLiteral("Sikertelen kapcsolat! Hiba: ") + e.message(),
                                       platform::BoxKind::Error);
        return false;
    }
}

bool OpenSQL(platform::MsQuery& msqTemp, const QString& selectText)
{
    // Closing first lets setSQL replace the statement of a query left open by an earlier call;
    // exceptions from open are not caught here.
    msqTemp.close();
    msqTemp.setSQL(selectText);
    msqTemp.open();
    if (!msqTemp.isEmpty()) {
        msqTemp.first();
        return true;
    }
    return false;
}
