// Stands in for the program the extension starts: writes, as UTF-16, the
// command line it got and its CommandLineToArgvW split, one per line, to the
// file named by QUORVANE_STUB_OUTPUT.
#include <windows.h>

#include <shellapi.h>
#include <string>

int wmain()
{
    wchar_t target[MAX_PATH * 2];
    if (GetEnvironmentVariableW(L"QUORVANE_STUB_OUTPUT", target, MAX_PATH * 2) == 0)
        return 2;
    const wchar_t *line = GetCommandLineW();
    std::wstring out = line;
    out += L'\n';
    int count = 0;
    if (wchar_t **arguments = CommandLineToArgvW(line, &count)) {
        for (int i = 0; i < count; ++i) {
            out += arguments[i];
            out += L'\n';
        }
        LocalFree(arguments);
    }
    // Written under another name first, so the test never reads half a file.
    std::wstring partial = std::wstring(target) + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    WriteFile(file, out.data(), DWORD(out.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
