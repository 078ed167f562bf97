/*
 * Checks platform::readFileVersion against probe programs whose paths come from the PROBE_ macros,
 * against files that must give std::nullopt, and against files assembled from fileVersionBlock.
 * The hand-built files show that the block is found at any offset, including across the reader's
 * chunk borders, and that a damaged block is passed over for a later good one. Both hand-built
 * tests are skipped on Windows, where the version is read through the Windows API instead.
 */
#include "platform/os/FileVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::FileVersion;
using platform::fileVersionBlock;
using platform::readFileVersion;

namespace {

// A failed open or short write is recorded with ADD_FAILURE rather than aborting. The path is
// still returned, so the calling case goes on and fails on its own check.
QString putFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

constexpr int kMiB = 1 << 20;

// Used only inside the Q_OS_WIN branches, so other builds would otherwise warn that it is unused.
[[maybe_unused]] constexpr const char* kBlockNotOnWindows =
    "Windows reads the version resource through the Windows API, not the block that other "
    "systems link into a program";

} // namespace

TEST(FileVersion, ReadsTheVersionLinkedIntoAProgram)
{
    // 513 is 2*256+1, so a reader that kept only the low byte would give 1.
    EXPECT_EQ(readFileVersion(PROBE_WITH_VERSION), (FileVersion{2, 3, 11, 120}));
    // Parts above 255 keep their high byte.
    EXPECT_EQ(readFileVersion(PROBE_WIDE_VERSION), (FileVersion{513, 0, 65535, 7}));
}

TEST(FileVersion, FilesWithoutAVersionGiveNone)
{
    QTemporaryDir dir;
    const QByteArray block = fileVersionBlock({1, 0, 5, 12});
    QByteArray badCheck = block;
    // Flipping the lowest bit of the last byte spoils the check value and leaves every other byte
    // of the block intact.
    badCheck[badCheck.size() - 1] = char(badCheck.back() ^ 1);

    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"program without a version", PROBE_WITHOUT_VERSION},
        // A program that reads versions does not carry a block of its own.
        {"the reading program", QCoreApplication::applicationFilePath()},
        {"missing file", dir.filePath("nincs.exe")},
        {"folder", dir.path()},
        {"empty file", putFile(dir, "empty", {})},
        {"text file", putFile(dir, "text", "MZ not a program\r\n")},
        {"wrong check value", putFile(dir, "badcheck", QByteArray(100, 'a') + badCheck)},
        {"cut off at the end", putFile(dir, "cut", QByteArray(100, 'a') + block.left(20))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readFileVersion(c.path), std::nullopt);
    }
}

TEST(FileVersion, FindsTheBlockAnywhereInALargeFile)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << kBlockNotOnWindows;
#endif
    QTemporaryDir dir;
    const FileVersion v{7, 8, 9, 10};
    const QByteArray block = fileVersionBlock(v);
    // Offsets around the reader's chunk borders, the very start and the very end.
    for (const qsizetype offset :
         {qsizetype(0), qsizetype(kMiB - 1), qsizetype(kMiB - block.size() + 1),
          qsizetype(kMiB - block.size()), qsizetype(kMiB), qsizetype(2 * kMiB - 13),
          qsizetype(3 * kMiB - block.size())}) {
        SCOPED_TRACE(offset);
        QByteArray bytes(3 * kMiB, '\x00');
        bytes.replace(offset, block.size(), block);
        // The file is cut to the larger of the block's end and 3 MiB minus the block size. At
        // offset 0 the file is 3 MiB minus the block long; at the last offset the block ends
        // exactly at the end of a full 3 MiB file.
        bytes.truncate(std::max<qsizetype>(offset + block.size(), 3 * kMiB - block.size()));
        EXPECT_EQ(readFileVersion(putFile(dir, "big.exe", bytes)), v);
    }
}

TEST(FileVersion, SkipsADamagedBlockAndTakesTheNextGoodOne)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << kBlockNotOnWindows;
#endif
    QTemporaryDir dir;
    QByteArray damaged = fileVersionBlock({1, 1, 1, 1});
    // Raising one byte inside the first block invalidates it, so the reader must keep scanning
    // past it and the 50 filler bytes to reach the good block.
    damaged[20] = char(damaged[20] + 1);
    const QByteArray bytes = damaged + QByteArray(50, 'x') + fileVersionBlock({4, 3, 2, 1});
    EXPECT_EQ(readFileVersion(putFile(dir, "two.exe", bytes)), (FileVersion{4, 3, 2, 1}));
}
