#include "runtime/Services.h"

#include "platform/os/RealSeams.h"

namespace {
platform::RealWaiter defaultWaiter;
platform::NoKeys defaultKeys;
platform::NoDialogs defaultDialogs;
platform::RealClock defaultClock;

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
