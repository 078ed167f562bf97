#pragma once

#include "installer/Startup.h"
#include "platform/os/TestSeams.h"
#include "runtime/Services.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Fresh program state for every test: a temporary program folder, the test seams plugged in and
// the eight family objects created as the program creates them.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tempDir.isValid());
        setServices({&waiter, &keys, &dialogs, &clock, &timers, &clipboard});
        CreateFamilyObjects(tempDir.path() + "/merkant-install");
    }

    void TearDown() override
    {
        DestroyFamilyObjects();
        setServices({});
    }

    // The program folder (no trailing separator).
    QString programDir() const { return tempDir.path(); }

    QTemporaryDir tempDir;
    platform::FakeWaiter waiter;
    platform::FakeKeys keys;
    platform::FakeDialogs dialogs;
    platform::FakeClock clock;
    platform::FakeTimerFactory timers;
    platform::FakeClipboard clipboard;
};
