#pragma once

#include "installer/Startup.h"
#include "runtime/FakeServices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Fresh program state for every test: a temporary program folder, the test seams plugged in and
// the eight family objects created as the program creates them.
class AppFixture : public ::testing::Test, protected FakeServices {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tempDir.isValid());
        plugIn();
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
};
