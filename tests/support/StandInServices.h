#pragma once

#include "platform/os/RealSeams.h"
#include "runtime/Services.h"

#include <gtest/gtest.h>

// Every test program runs with stand-ins for the seams that reach the operator: no key is held,
// every dialog answers as closed and the clipboard is kept inside the process. They are the
// defaults of the process, so a test that takes its own seams out again (setServices({})) is back
// on them, never on the window system's; waits, the clock and the timers stay the real ones. A
// test that looks at keys, dialogs or the clipboard plugs in its own (platform/os/TestSeams.h).
class StandInServices : public ::testing::Environment {
public:
    void SetUp() override { install(); }
    void TearDown() override { setDefaultServices({}); }

    // Makes the stand-ins the defaults again (after a test that looked at the real defaults).
    static void install()
    {
        static platform::NoKeys keys;
        static platform::NoDialogs dialogs;
        static platform::ProcessClipboard clipboard;
        setDefaultServices({nullptr, &keys, &dialogs, nullptr, nullptr, &clipboard});
    }
};
