// The library's entry point and its four exports (named in quorvane_shell.def).
#include "shell/core/registration_plan.h"
#include "shell/core/shell_result.h"
#include "shell/win/class_factory.h"
#include "shell/win/shell_module.h"

#include <new>

using namespace quorvane;

namespace {

// The module's own path; a path longer than the buffer is read again into a
// larger one, never registered cut short.
HRESULT modulePath(std::wstring &path)
{
    for (DWORD capacity = MAX_PATH; capacity <= 32768; capacity *= 2) {
        path.assign(capacity, L'\0');
        // A successful call need not reset the last error, so an older code is cleared before it
        // is read below.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(moduleHandle(), path.data(), capacity);
        if (length == 0) {
            // No path and no error code is still no path: never S_OK.
            const DWORD code = GetLastError();
            return code != 0 ? HRESULT(resultFromWin32(code)) : E_FAIL;
        }
        // A path that was cut short returns the full capacity, 260 for a buffer of 260, and the
        // next round tries 520.
        if (length < capacity && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            path.resize(length);
            return S_OK;
        }
    }
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
}

// Creates the key under HKEY_CURRENT_USER when it is absent, so registering needs no administrator
// rights, and overwrites the value.
LSTATUS writeEntry(const RegistryEntry &entry)
{
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, toWide(entry.key).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    const std::wstring name = toWide(entry.valueName);
    const std::wstring data = toWide(entry.data);
    // A null name sets the key's default value. The size is in bytes and includes the terminator:
    // two characters take (2 + 1) * 2 = 6.
    status = RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE *>(data.c_str()),
                            DWORD((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        setModuleHandle(instance);
        // DllMain acts on process attach alone, so the calls for starting and ending threads are
        // switched off.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    return moduleReferenceCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, LPVOID *out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(classId, quorvaneContextMenuClassId))
        return CLASS_E_CLASSNOTAVAILABLE;
    ClassFactory *factory = new (std::nothrow) ClassFactory();
    if (!factory)
        return E_OUTOFMEMORY;
    // As in CreateInstance, Release drops the creator's reference: a success leaves the caller's
    // one, a failure deletes the factory.
    const HRESULT result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
}

STDAPI DllRegisterServer()
{
    try {
        std::wstring path;
        const HRESULT found = modulePath(path);
        if (FAILED(found))
            return found;
        // Stops at the first entry that fails; those written before it stay.
        for (const RegistryEntry &entry : registrationEntries(fromWide(path.data(), path.size()))) {
            const LSTATUS status = writeEntry(entry);
            if (status != ERROR_SUCCESS)
                return HRESULT(resultFromWin32(DWORD(status)));
        }
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Deletes whole trees and ignores the results, so a tree that is absent does not keep the others
// from going; the answer is S_OK in any case.
STDAPI DllUnregisterServer()
{
    try {
        for (const std::u16string &tree : registrationTrees())
            RegDeleteTreeW(HKEY_CURRENT_USER, toWide(tree).c_str());
    } catch (...) {
    }
    return S_OK;
}
