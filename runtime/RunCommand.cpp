#include "runtime/RunCommand.h"

#include "platform/os/Process.h"
#include "runtime/Services.h"

#include <exception>

CommandOutcome RunCommandOutcome(const QString& commandText, bool wait, bool show,
                                 bool asProgramPath)
{
    try {
        const platform::ProcessStart r =
            platform::Process::start(commandText, asProgramPath, show, wait);
        if (r.started)
            return {true, r.exitCode};
        if (show)
            services().dialogs->messageBox(QStringLiteral("GetLastError ") +
                                               QString::number(r.error),
                                           platform::BoxKind::Plain);
        return false;
    } catch (const std::exception& e) {
        if (show)
            services().dialogs->messageBox(QStringLiteral("Hiba: ") + QString::fromUtf8(e.what()),
                                           platform::BoxKind::Error);
        return false;
    }
}

bool RunCommand(const QString& commandText, bool wait, bool show, bool asProgramPath)
{
    return RunCommandOutcome(commandText, wait, show, asProgramPath).started;
}
