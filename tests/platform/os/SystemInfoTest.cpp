/*
 * Checks the operating-system information helpers in two ways. osVersionFromRelease and
 * isArchitecture64Bit are tested as pure functions on fixed strings. computerName, userName,
 * osVersion and osIs64Bit are then checked on the running machine against QSysInfo, with
 * expectations that differ between Windows and other systems.
 */
#include "platform/os/SystemInfo.h"

#include <QSysInfo>
#include <gtest/gtest.h>

using namespace platform;

TEST(SystemInfo, KernelReleaseGivesMajorAndMinor)
{
    // Each case is a release string with its expected major and minor. A release with no dot, such
    // as "10", gets minor 0. Text with no leading number, empty or "unknown", gives 0.0 rather
    // than an error.
    const struct {
        const char* release;
        int major, minor;
    } cases[] = {
        {"6.1.0-28-amd64", 6, 1},
        {"5.15.153.1-microsoft-standard-WSL2", 5, 15},
        {"4.19", 4, 19},
        {"10", 10, 0},
        {"", 0, 0},
        {"unknown", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        const OsVersion v = osVersionFromRelease(c.release);
        // Only the version numbers come from the release, so the family is Other, build is 0 and
        // service is empty in every case.
        EXPECT_EQ(v.family, OsFamily::Other);
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.build, 0);
        EXPECT_TRUE(v.service.isEmpty());
    }
}

TEST(SystemInfo, ArchitectureNamesSay64BitOrNot)
{
    for (const char* m : {"x86_64", "amd64", "aarch64", "arm64", "ppc64le", "s390x", "riscv64"})
        EXPECT_TRUE(isArchitecture64Bit(m)) << m;
    // An empty architecture name counts as not 64-bit.
    for (const char* m : {"i386", "i686", "armv7l", "ppc", "mips", ""})
        EXPECT_FALSE(isArchitecture64Bit(m)) << m;
}

TEST(SystemInfo, ThisMachine)
{
    EXPECT_FALSE(computerName().isEmpty());
#ifdef Q_OS_WIN
    // The computer's NetBIOS name: the host name in capitals, at most 15 characters.
    EXPECT_EQ(computerName().compare(QSysInfo::machineHostName().section(u'.', 0, 0).left(15),
                                     Qt::CaseInsensitive),
              0)
        << computerName().toStdString();
    EXPECT_FALSE(userName().isEmpty());
    const OsVersion v = osVersion();
    EXPECT_EQ(v.family, OsFamily::WinNT);
    EXPECT_GE(v.major, 5);
    EXPECT_GT(v.build, 0);
    EXPECT_TRUE(osIs64Bit()); // a 64-bit program runs on 64-bit Windows only
#else
    EXPECT_EQ(computerName(), QSysInfo::machineHostName());
    EXPECT_FALSE(userName().isEmpty());

    const OsVersion v = osVersion();
    // The live version must equal the parse of this kernel's release, which ties the machine value
    // to the parser tested above.
    const OsVersion expected = osVersionFromRelease(QSysInfo::kernelVersion());
    EXPECT_EQ(v.family, OsFamily::Other);
    EXPECT_GT(v.major, 0);
    EXPECT_EQ(v.major, expected.major);
    EXPECT_EQ(v.minor, expected.minor);
    EXPECT_EQ(v.build, 0);

    EXPECT_EQ(osIs64Bit(), isArchitecture64Bit(QSysInfo::currentCpuArchitecture()));
#endif
}
