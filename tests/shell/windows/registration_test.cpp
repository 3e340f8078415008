/*
 * Runs the system's regsvr32 on the built DLL and checks what that leaves in the current user's
 * registry. One helper starts the tool as a separate process and hands back its exit code, the
 * others read the registry directly, and expectRegisteredAt combines them to compare the keys with
 * one DLL path. The tests work on the real HKEY_CURRENT_USER keys, so two runs at once for the
 * same user would disturb each other.
 */
#include "tests/shell/windows/shell_test_support.h"

#include <gtest/gtest.h>

using namespace quorvane::shelltest;

namespace {

// Relative to HKEY_CURRENT_USER, which the helpers below pass as the root.
const std::wstring classKey = L"Software\\Classes\\CLSID\\{C7B2F5D3-8A1E-4F6B-9C3D-E2A0B7F1D4E5}";
const std::wstring handlerKeys[] = {
    L"Software\\Classes\\*\\shellex\\ContextMenuHandlers\\Quorvane",
    L"Software\\Classes\\Directory\\shellex\\ContextMenuHandlers\\Quorvane",
    L"Software\\Classes\\Directory\\Background\\shellex\\ContextMenuHandlers\\Quorvane"};

// regsvr32's exit code, or -1 when it did not run.
int regsvr32(const std::wstring &arguments, const std::wstring &library)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring program = std::wstring(system) + L"\\regsvr32.exe";
    // CreateProcessW may write into its command line buffer, so this string is not const. The
    // quotes keep a library path with spaces one argument.
    std::wstring line = L"regsvr32 " + arguments + L" \"" + library + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // If the tool still runs after 60 seconds, the exit code read below is STILL_ACTIVE (259),
    // which fails a comparison with 0.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}

bool keyExists(const std::wstring &key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

// A string value, or none when missing or of another type.
std::optional<std::wstring> stringValue(const std::wstring &key, const wchar_t *name)
{
    wchar_t buffer[1024];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    // With RRF_NOEXPAND a REG_EXPAND_SZ value keeps its own type and so is refused by the REG_SZ
    // check. A null name reads the key's default value.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, buffer,
                     &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    return std::wstring(buffer);
}

// Names of the values and subkeys under a key, so nothing more than the five
// entries is written.
std::pair<DWORD, DWORD> valuesAndSubkeys(const std::wstring &key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return {0, 0};
    DWORD subkeys = 0;
    DWORD values = 0;
    RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                     nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    return {values, subkeys};
}

void expectRegisteredAt(const std::wstring &library)
{
    const std::wstring server = classKey + L"\\InProcServer32";
    EXPECT_EQ(stringValue(server, nullptr), library);
    EXPECT_EQ(stringValue(server, L"ThreadingModel"), std::wstring(L"Apartment"));
    for (const std::wstring &key : handlerKeys) {
        EXPECT_EQ(stringValue(key, nullptr),
                  std::wstring(L"{C7B2F5D3-8A1E-4F6B-9C3D-E2A0B7F1D4E5}"));
        // One value is the default holding the class id. With no subkeys allowed, a stray entry
        // fails the test as surely as a missing one.
        EXPECT_EQ(valuesAndSubkeys(key), std::make_pair(DWORD(1), DWORD(0)));
    }
    // The class key holds just InProcServer32, which in turn holds its default path and
    // ThreadingModel. Those two keys and the three handlers make five.
    EXPECT_EQ(valuesAndSubkeys(classKey), std::make_pair(DWORD(0), DWORD(1)));
    EXPECT_EQ(valuesAndSubkeys(server), std::make_pair(DWORD(2), DWORD(0)));
}

TEST(ShellRegistration, registersPerUserAndRemovesItAgain)
{
    const std::wstring library = ShellDll::get().path();
    ASSERT_EQ(regsvr32(L"/s", library), 0);
    expectRegisteredAt(library);

    ASSERT_EQ(regsvr32(L"/u /s", library), 0);
    EXPECT_FALSE(keyExists(classKey));
    for (const std::wstring &key : handlerKeys)
        EXPECT_FALSE(keyExists(key)) << std::string(key.begin(), key.end());
    // Nothing left to remove still succeeds.
    EXPECT_EQ(regsvr32(L"/u /s", library), 0);
}

TEST(ShellRegistration, registeringAgainKeepsFiveEntriesWithTheLatestPath)
{
    const std::wstring library = ShellDll::get().path();
    // A copy under another name stands for a newer install elsewhere.
    const std::wstring moved = programFolder() + L"quorvane_shell_moved.dll";
    ASSERT_TRUE(CopyFileW(library.c_str(), moved.c_str(), FALSE));
    ASSERT_EQ(regsvr32(L"/s", library), 0);
    // Registered over the first without unregistering, so old entries must be overwritten, not
    // added to.
    ASSERT_EQ(regsvr32(L"/s", moved), 0);
    expectRegisteredAt(moved);
    EXPECT_EQ(regsvr32(L"/u /s", moved), 0);
    // The DLL was loaded by the regsvr32 processes, not by this one, so the copy can be deleted
    // once they have ended.
    DeleteFileW(moved.c_str());
}

} // namespace
