/*
 * Under Wine, maps a Windows path to the Linux host's path through kernel32's
 * wine_get_unix_file_name export; Wine is told apart from Windows by ntdll's wine_get_version
 * export. Other builds return the path unchanged.
 */
#include "support/HostPath.h"

#include <QDir>

#ifdef _WIN32
#include <windows.h>
#endif

QString HostPath(const QString& path)
{
#ifdef _WIN32
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return path; // real Windows: no Linux host
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    char* unixName = toUnix(native.c_str());
    if (!unixName)
        return path;
    const QString out = QString::fromUtf8(unixName);
    // The returned name lives on the process heap, so it is freed there once copied into the
    // QString.
    HeapFree(GetProcessHeap(), 0, unixName);
    return out;
#else
    return path;
#endif
}

bool UnderWine()
{
#ifdef _WIN32
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}
