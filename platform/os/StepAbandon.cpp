/*
 * Keeps one process-wide atomic flag that any thread can set, clear or read; ThrowIfStepAbandoned
 * turns it into StepAbandoned.
 */
#include "platform/os/StepAbandon.h"

#include <atomic>

namespace platform {

namespace {
std::atomic_bool requested{false};
}

void RequestStepAbandon()
{
    requested = true;
}

void ClearStepAbandon()
{
    requested = false;
}

bool StepAbandonRequested()
{
    return requested;
}

void ThrowIfStepAbandoned()
{
    if (requested)
        throw StepAbandoned{};
}

} // namespace platform
