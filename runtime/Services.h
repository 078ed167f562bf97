#pragma once

#include "platform/os/Seams.h"

// The seams in force for the whole process. The program plugs in the real ones at start-up;
// tests plug in the test implementations. Until something is plugged in, waits and the clock are
// real, no key is held, every dialog answers as closed, timers run on the event loop and
// the clipboard is kept inside the process.
struct Services {
    platform::Waiter* waiter = nullptr;
    platform::Keys* keys = nullptr;
    platform::Dialogs* dialogs = nullptr;
    platform::Clock* clock = nullptr;
    platform::TimerFactory* timers = nullptr;
    platform::Clipboard* clipboard = nullptr;
};

Services& services();
void setServices(const Services& s); // null members fall back to the defaults above
