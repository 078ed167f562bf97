#include "installer/IsWow64.h"

#include "platform/Error.h"

#include <QSysInfo>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

bool IsWow64()
{
#ifdef Q_OS_WIN
    if (sizeof(void*) == 8)
        return true; // a 64-bit process runs only on 64-bit Windows
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    const auto fn = reinterpret_cast<IsWow64ProcessFn>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process"));
    if (!fn)
        return false; // the system does not know the question: a 32-bit system
    BOOL wow64 = FALSE;
    if (!fn(GetCurrentProcess(), &wow64))
        throw platform::Error(QStringLiteral("Invalid handle"));
    return wow64 != FALSE;
#else
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch.isEmpty())
        throw platform::Error(QStringLiteral("Invalid handle"));
    return arch.contains(QStringLiteral("64"));
#endif
}
