#pragma once

#include "platform/os/RealSeams.h"
#include "runtime/RealClipboard.h"
#include "runtime/RealDialogs.h"
#include "runtime/RealKeys.h"

// The real seams of a program (waits, keys, dialogs, clock, timers, clipboard), plugged in for as
// long as the object lives: one in main(), before the family's objects exist.
class RealServices {
public:
    RealServices();
    ~RealServices();
    RealServices(const RealServices&) = delete;
    RealServices& operator=(const RealServices&) = delete;

private:
    platform::RealWaiter waiter_;
    platform::RealClock clock_;
    RealKeys keys_;
    RealDialogs dialogs_;
    platform::RealTimerFactory timers_;
    RealClipboard clipboard_;
};
