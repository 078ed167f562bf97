/*
 * Starts external processes through platform::Process, keeping the windows repainted while
 * waiting. Start failures and exceptions become a false outcome, with an optional box.
 */
#include "runtime/RunCommand.h"

#include "platform/os/Process.h"
#include "platform/os/StepAbandon.h"
#include "runtime/Services.h"

#include <exception>

void KeepStepAlive()
{
    services().waiter->processEvents();
    platform::ThrowIfStepAbandoned();
}

CommandOutcome RunCommandOutcome(const QString& commandText, bool wait, bool show,
                                 bool asProgramPath)
{
    try {
        const platform::ProcessStart r =
            platform::Process::start(commandText, asProgramPath, show, wait, &KeepStepAlive);
        // A failed start without an exception gives started false and exit code 0, since false
        // converts to CommandOutcome{false, 0}.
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
