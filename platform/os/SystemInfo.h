#pragma once

#include <QString>

// Facts about the computer, the user and the operating system.
namespace platform {

QString computerName(); // the host name (Windows: GetComputerName)
QString userName();     // the logged-on user; empty when it cannot be read

enum class OsFamily { Win9x, WinNT, Other };
struct OsVersion {
    OsFamily family;
    int major;
    int minor;
    int build;
    QString service; // service pack text on Windows, empty elsewhere
};
// Outside Windows: family Other, the kernel's major/minor (e.g. 6.1 from "6.1.0-28-amd64"),
// build 0.
OsVersion osVersion();
// Major and minor of a kernel release text such as "6.1.0-28-amd64" (0 where absent).
OsVersion osVersionFromRelease(const QString& release);

// The operating system is 64-bit (Windows: native 64-bit process or WOW64; elsewhere the
// machine architecture); throws platform::Error("Invalid handle") when the question fails.
bool osIs64Bit();
// Whether a machine architecture name (uname's machine, e.g. "x86_64", "i686") is 64-bit.
bool isArchitecture64Bit(const QString& machine);

} // namespace platform
