/*
 * Test base that, before each test, resets the program-wide globals and log, points the program
 * folder at a fresh temporary folder with a trailing separator, sets the program and computer
 * names and plugs in the fake services; TearDown undoes all of it. Small helpers build paths under
 * that folder and read or write files there.
 */
#pragma once

#include "runtime/FakeServices.h"
#include "runtime/Globals.h"
#include "runtime/Log.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Program state without the family's objects: a temporary program folder, a program named
// "setup" on computer "GEP1", and the test seams.
class RuntimeFixture : public ::testing::Test, protected FakeServices {
protected:
    void SetUp() override
    {
        // A temporary folder that could not be made would send every later path to a wrong place,
        // so the test stops here.
        ASSERT_TRUE(tempDir.isValid());
        // Globals are reset before being filled so state left by an earlier test never leaks in.
        ResetGlobals();
        ClearLog();
        ProgramDir = tempDir.path();
        AddTrailingSep(ProgramDir);
        ProgramName = QStringLiteral("setup");
        TerminalName = QStringLiteral("GEP1");
        plugIn();
    }
    void TearDown() override
    {
        ResetGlobals();
        ClearLog();
        // Clearing every seam last means the next test starts from the default services.
        setServices({});
    }

    QString path(const QString& relative) const { return tempDir.path() + '/' + relative; }
    static QByteArray readBytes(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened reads as an empty byte array rather than failing the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeBytes(const QString& file, const QByteArray& bytes)
    {
        // Parent folders are made first so tests can write into subfolders that do not exist yet;
        // a failed open stops the calling test.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir tempDir;
};
