#pragma once

#include "platform/os/Seams.h"

// The seams in force for the whole process. Each member left null (nothing plugged in) is the
// default: the real one. Waits, the clock and the timers are always the real ones; the keys, the
// dialogs and the clipboard are the window system's in a program with windows (a QApplication)
// that links the window layer (runtime_ui), and in any other process no key is held, every dialog
// answers as closed and the clipboard is kept inside the process. Tests plug in their stand-ins.
struct Services {
    platform::Waiter* waiter = nullptr;
    platform::Keys* keys = nullptr;
    platform::Dialogs* dialogs = nullptr;
    platform::Clock* clock = nullptr;
    platform::TimerFactory* timers = nullptr;
    platform::Clipboard* clipboard = nullptr;
};

Services& services();
void setServices(const Services& s); // null members fall back to the defaults

// Replaces the defaults of the process (null members: the real ones above). A test program makes
// its stand-ins the defaults, so that no test meets a real dialog, also after a test's own seams
// were taken out with setServices({}).
void setDefaultServices(const Services& s);

// The window layer's keys, dialogs and clipboard, the defaults in a program with windows; the
// window layer plugs them in itself wherever it is linked (runtime/RealServices.cpp).
void setWindowServices(const Services& s);
