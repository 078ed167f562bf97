#include "runtime/Log.h"

#include "platform/Error.h"
#include "platform/text/Cp1250.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>

namespace {
QStringList mLog;

QString logFilePathAt(const QDateTime& when, bool withDate, bool withTerminal)
{
    QString name = ProgramName + QStringLiteral("Log");
    if (withDate)
        name += when.toString(QStringLiteral("yyMMdd"));
    if (withTerminal)
        name += TerminalName;
    return ProgramDir + QStringLiteral("txt") + PlatformSep() + name + QStringLiteral(".txt");
}
} // namespace

QString LogFilePath(bool withDate, bool withTerminal)
{
    return logFilePathAt(services().clock->now(), withDate, withTerminal);
}

void WriteLog(int kind, const QString& message, bool withDate, bool withTerminal)
{
    if (kind < 0 || kind > 2)
        return;
    const QDateTime now = services().clock->now();
    const QString line =
        now.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss.zzz")) + QLatin1Char(' ') + message;
    if (kind == 0)
        mLog.clear();
    mLog << line;
    if (kind != 2)
        return;

    const QString folder = ProgramDir + QStringLiteral("txt");
    if (!QDir().mkpath(folder))
        throw platform::Error(QStringLiteral("A(z) \"%1\" könyvtár nem hozható létre!")
                                  .arg(QDir::toNativeSeparators(folder)));
    QString content;
    for (const QString& l : std::as_const(mLog))
        content += l + QStringLiteral("\r\n");
    // The file name takes the same moment as the line just added. The log is rewritten at every
    // line asked for, many times during a transfer: it is put in place whole but not forced to
    // the disk each time, which waited for the transfer's own data to reach the disk (up to a
    // tenth of a second a line).
    platform::writeCp1250File(logFilePathAt(now, withDate, withTerminal), content,
                              platform::FileSync::Deferred);
}

QStringList LogLines()
{
    return mLog;
}

void ClearLog()
{
    mLog.clear();
}
