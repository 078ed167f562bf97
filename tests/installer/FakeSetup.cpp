// Stand-in for the vendor's SQL Server setup program on Windows, the counterpart of
// fixtures/installer/fake-setup.sh. Writes down every argument it received after the C runtime's
// splitting, one per line (UTF-8), into "<its own path>.args", and its command line exactly as it
// arrived into "<its own path>.cmdline". The .args file appears only when the program ends (after
// a short pause), so a caller that does not wait for it finds nothing.
// What the test chooses through the environment:
//   FAKE_SETUP_SUMMARY  write a summary log there (folders created), its lines from
//                       FAKE_SETUP_SUMMARY_TEXT ("\n" for a line end) or a default text
//   FAKE_SETUP_MARKER   create this file, as the installed instance that now answers
//   FAKE_SETUP_EXIT     end with this exit code (0 when unset)
//   FAKE_SETUP_RELEASE  run until this file exists, with the .args file written at once (the
//                       counterpart of fixtures/installer/blocking-setup.sh)
#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring variable(const wchar_t* name)
{
    const wchar_t* v = _wgetenv(name);
    return v ? std::wstring(v) : std::wstring();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t self[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    const std::wstring own(self, n);
    writeFile(own + L".cmdline", utf8(GetCommandLineW()));

    std::string args;
    for (int i = 1; i < argc; ++i)
        args += utf8(argv[i]) + '\n';
    writeFile(own + L".args.part", args);
    const std::wstring release = variable(L"FAKE_SETUP_RELEASE");
    if (!release.empty()) {
        MoveFileExW((own + L".args.part").c_str(), (own + L".args").c_str(),
                    MOVEFILE_REPLACE_EXISTING);
        while (GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES)
            Sleep(20);
        return 0;
    }
    Sleep(300);

    const std::wstring summary = variable(L"FAKE_SETUP_SUMMARY");
    if (!summary.empty()) {
        const std::filesystem::path p(summary);
        std::error_code ignored;
        std::filesystem::create_directories(p.parent_path(), ignored);
        std::string format = utf8(variable(L"FAKE_SETUP_SUMMARY_TEXT"));
        if (format.empty())
            format = "Overall summary:\\n  Final result: Passed\\n";
        std::string text;
        for (size_t i = 0; i < format.size(); ++i) {
            const bool lineEnd = format[i] == '\\' && i + 1 < format.size() && format[i + 1] == 'n';
            text += lineEnd ? '\n' : format[i];
            i += lineEnd ? 1 : 0;
        }
        writeFile(p, text);
    }
    const std::wstring marker = variable(L"FAKE_SETUP_MARKER");
    if (!marker.empty())
        writeFile(marker, {});
    MoveFileExW((own + L".args.part").c_str(), (own + L".args").c_str(), MOVEFILE_REPLACE_EXISTING);
    const std::wstring code = variable(L"FAKE_SETUP_EXIT");
    return code.empty() ? 0 : int(std::wcstol(code.c_str(), nullptr, 10));
}
