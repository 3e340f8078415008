// Loads quorvane_shell.dll from beside this program, initialises a menu
// object with the paths of the command line (as Explorer would with a
// selection) and invokes the verb: quorvane_shell_invoke VERB PATH...
// Exits 0 when InvokeCommand returned S_OK.
#include "tests/shell/windows/drop_data_object.h"

using namespace quorvane::shelltest;

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3)
        return 2;
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    folder.resize(folder.find_last_of(L'\\') + 1);
    HMODULE library = LoadLibraryW((folder + L"quorvane_shell.dll").c_str());
    if (!library)
        return 3;
    using GetClassObject = HRESULT(STDAPICALLTYPE *)(REFCLSID, REFIID, void **);
    auto getClassObject =
        reinterpret_cast<GetClassObject>(GetProcAddress(library, "DllGetClassObject"));
    IClassFactory *factory = nullptr;
    if (!getClassObject ||
        FAILED(getClassObject(menuClassId, IID_IClassFactory, reinterpret_cast<void **>(&factory))))
        return 4;
    IShellExtInit *init = nullptr;
    factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void **>(&init));
    factory->Release();
    if (!init)
        return 5;
    DropData data(std::vector<std::wstring>(argv + 2, argv + argc));
    IContextMenu *menu = nullptr;
    HRESULT result = init->Initialize(nullptr, &data, nullptr);
    if (SUCCEEDED(result))
        result = init->QueryInterface(IID_IContextMenu, reinterpret_cast<void **>(&menu));
    if (SUCCEEDED(result)) {
        const std::wstring wideVerb = argv[1];
        const std::string verb(wideVerb.begin(), wideVerb.end());
        CMINVOKECOMMANDINFO info = {};
        info.cbSize = sizeof info;
        info.lpVerb = verb.c_str();
        result = menu->InvokeCommand(&info);
        menu->Release();
    }
    init->Release();
    return result == S_OK ? 0 : 1;
}
