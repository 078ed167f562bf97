#pragma once

#include "platform/os/TestSeams.h"
#include "runtime/Services.h"

// The six test seams (platform/os/TestSeams.h) plugged in together, for tests and benchmarks, as
// long as the object lives; plugIn() puts them back after others were plugged in meanwhile.
struct FakeServices {
    FakeServices() { plugIn(); }
    ~FakeServices() { setServices({}); }
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    void plugIn() { setServices({&waiter, &keys, &dialogs, &clock, &timers, &clipboard}); }

    platform::FakeWaiter waiter;
    platform::FakeKeys keys;
    platform::FakeDialogs dialogs;
    platform::FakeClock clock;
    platform::FakeTimerFactory timers;
    platform::FakeClipboard clipboard;
};
