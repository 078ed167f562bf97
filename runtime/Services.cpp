#include "runtime/Services.h"

#include "platform/os/RealSeams.h"

namespace {
platform::RealWaiter defaultWaiter;
platform::NoKeys defaultKeys;
platform::NoDialogs defaultDialogs;
platform::RealClock defaultClock;
platform::RealTimerFactory defaultTimers;
platform::ProcessClipboard defaultClipboard;

Services withDefaults(Services s)
{
    if (!s.waiter)
        s.waiter = &defaultWaiter;
    if (!s.keys)
        s.keys = &defaultKeys;
    if (!s.dialogs)
        s.dialogs = &defaultDialogs;
    if (!s.clock)
        s.clock = &defaultClock;
    if (!s.timers)
        s.timers = &defaultTimers;
    if (!s.clipboard)
        s.clipboard = &defaultClipboard;
    return s;
}

Services current = withDefaults({});
} // namespace

Services& services()
{
    return current;
}

void setServices(const Services& s)
{
    current = withDefaults(s);
}
