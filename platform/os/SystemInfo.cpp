/*
 * Answers questions about the host: the computer and user name, the operating system version, and
 * whether the system is 64-bit. Windows builds ask the Win32 API and prefer RtlGetVersion from
 * ntdll over GetVersionExW. Other builds use the host name, the password database with USER and
 * LOGNAME as fallback, and uname, whose release and machine texts go through the two helpers.
 * Those helpers, osVersionFromRelease and isArchitecture64Bit, need no system call and keep no
 * state.
 */
#include "platform/os/SystemInfo.h"

#include "platform/Error.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
// after windows.h
#include <lmcons.h>
#else
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

namespace platform {

OsVersion osVersionFromRelease(const QString& release)
{
    // Leading blanks are skipped, then the first digits and, after a dot, the next digits are
    // taken: "6.1.0-28-amd64" gives 6 and 1, "5" gives 5 and 0 because the absent capture converts
    // to 0, and text that does not start with a digit leaves both at 0.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)(?:\\.(\\d+))?"));
    OsVersion v{OsFamily::Other, 0, 0, 0, QString()};
    const auto m = re.match(release);
    if (m.hasMatch()) {
        v.major = m.captured(1).toInt();
        v.minor = m.captured(2).toInt();
    }
    return v;
}

bool isArchitecture64Bit(const QString& machine)
{
    const QString m = machine.trimmed().toLower();
    // Any name holding "64" counts, so "x86_64", "aarch64" and "ppc64le" are 64-bit and "i686" is
    // not; "s390x" and "sparcv9" are named because they lack those digits.
    return m.contains(QLatin1String("64")) || m == QLatin1String("s390x") ||
           m == QLatin1String("sparcv9");
}

#ifdef Q_OS_WIN

QString computerName()
{
    wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // On success, size holds the length without the final zero; on failure, Qt's host name is used
    // instead.
    if (GetComputerNameW(buffer, &size))
        return QString::fromWCharArray(buffer, int(size));
    return QSysInfo::machineHostName();
}

QString userName()
{
    wchar_t buffer[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (GetUserNameW(buffer, &size) && size > 0)
        return QString::fromWCharArray(buffer, int(size) - 1); // size counts the final zero
    return QString();
}

OsVersion osVersion()
{
    // GetVersionEx reports an older version to programs without a manifest; ntdll tells the truth.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    bool ok = false;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        auto fn = reinterpret_cast<RtlGetVersionFn>(GetProcAddress(ntdll, "RtlGetVersion"));
        // RtlGetVersion returns status 0 on success; a missing export or a failing call falls back
        // to GetVersionExW.
        ok = fn && fn(&info) == 0;
    }
    if (!ok) {
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
        ok = GetVersionExW(&info) != FALSE;
    }
    OsVersion v{OsFamily::Other, 0, 0, 0, QString()};
    if (!ok)
        return v;
    v.family = info.dwPlatformId == VER_PLATFORM_WIN32_NT        ? OsFamily::WinNT
               : info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? OsFamily::Win9x
                                                                 : OsFamily::Other;
    v.major = int(info.dwMajorVersion);
    v.minor = int(info.dwMinorVersion);
    // Only the low 16 bits are kept, because on Win9x the high word of dwBuildNumber repeats the
    // major and minor version.
    v.build = int(info.dwBuildNumber & 0xFFFF);
    v.service = QString::fromWCharArray(info.szCSDVersion);
    return v;
}

bool osIs64Bit()
{
#if defined(_WIN64)
    return true;
#else
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto fn = kernel ? reinterpret_cast<IsWow64ProcessFn>(GetProcAddress(kernel, "IsWow64Process"))
                     : nullptr;
    if (!fn)
        return false; // systems without WOW64 are 32-bit
    BOOL wow = FALSE;
    // A failed IsWow64Process call throws instead of guessing; a 32-bit process that runs under
    // WOW64 means the system is 64-bit.
    if (!fn(GetCurrentProcess(), &wow))
        throw Error(QStringLiteral("Invalid handle"));
    return wow != FALSE;
#endif
}

#else

QString computerName()
{
    return QSysInfo::machineHostName();
}

QString userName()
{
    // The effective user's password entry is used when it has a non-empty name; otherwise USER and
    // then LOGNAME are tried, and an empty text results when all of them are empty.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    for (const char* var : {"USER", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

OsVersion osVersion()
{
    utsname info{};
    // A failing uname gives family Other with every number 0, the same result as a release text
    // that cannot be read.
    if (uname(&info) != 0)
        return OsVersion{OsFamily::Other, 0, 0, 0, QString()};
    return osVersionFromRelease(QString::fromLocal8Bit(info.release));
}

bool osIs64Bit()
{
    if constexpr (sizeof(void*) == 8)
        return true; // a 64-bit program runs only on a 64-bit system
    utsname info{};
    // A 32-bit build needs the machine name to decide, so a failing uname throws, with the same
    // text as the Windows branch.
    if (uname(&info) != 0)
        throw Error(QStringLiteral("Invalid handle"));
    return isArchitecture64Bit(QString::fromLocal8Bit(info.machine));
}

#endif

} // namespace platform
