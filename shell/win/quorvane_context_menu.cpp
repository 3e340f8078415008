/*
 * Serves one context-menu item for the one or two paths the shell hands over. Initialize stores
 * the paths and whether the first is a folder; QueryContextMenu turns them into an item and notes
 * whether a left side is remembered; InvokeCommand and GetCommandString answer from that stored
 * state, so they rely on the two earlier calls. The choice of text, command and action is left to
 * the core functions, and file and process work goes through Win32ShellPlatform. Exceptions are
 * turned into an HRESULT, as none may cross a COM call.
 */
#include "shell/win/quorvane_context_menu.h"

#include "shell/core/channel_files.h"
#include "shell/core/menu_commands.h"
#include "shell/core/menu_state.h"
#include "shell/core/shell_actions.h"
#include "shell/win/menu_icon.h"
#include "shell/win/shell_module.h"
#include "shell/win/win32_shell_platform.h"

#include <algorithm>

namespace quorvane {

QuorvaneContextMenu::QuorvaneContextMenu()
{
    // Held for the object's whole life, so DllCanUnloadNow answers S_FALSE while the object
    // exists.
    addModuleReference();
}

QuorvaneContextMenu::~QuorvaneContextMenu()
{
    for (HBITMAP bitmap : m_bitmaps)
        DeleteObject(bitmap);
    releaseModuleReference();
}

HRESULT STDMETHODCALLTYPE QuorvaneContextMenu::QueryInterface(REFIID iid, void **out) noexcept
{
    if (!out)
        return E_POINTER;
    // Both interfaces have an IUnknown base of their own. IUnknown is answered with the
    // IContextMenu pointer each time, since COM compares these pointers to tell objects apart.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IContextMenu)) {
        *out = static_cast<IContextMenu *>(this);
    } else if (IsEqualIID(iid, IID_IShellExtInit)) {
        *out = static_cast<IShellExtInit *>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE QuorvaneContextMenu::AddRef() noexcept
{
    return ULONG(InterlockedIncrement(&m_references));
}

ULONG STDMETHODCALLTYPE QuorvaneContextMenu::Release() noexcept
{
    const LONG count = InterlockedDecrement(&m_references);
    if (count == 0)
        delete this;
    return ULONG(count);
}

HRESULT STDMETHODCALLTYPE QuorvaneContextMenu::Initialize(PCIDLIST_ABSOLUTE folder,
                                                          IDataObject *data, HKEY) noexcept
{
    try {
        // A second call starts afresh. After a failure m_paths is empty, so QueryContextMenu adds
        // nothing.
        m_paths.clear();
        m_isFolder = false;
        return data ? initializeFromDataObject(data) : initializeFromFolder(folder);
    } catch (...) {
        m_paths.clear();
        return E_OUTOFMEMORY;
    }
}

HRESULT QuorvaneContextMenu::initializeFromDataObject(IDataObject *data)
{
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    const HRESULT got = data->GetData(&format, &medium);
    if (FAILED(got))
        return got;
    if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
        // The index 0xFFFFFFFF asks for the number of paths.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            const UINT length = DragQueryFileW(drop, i, nullptr, 0);
            if (length == 0)
                continue;
            // The length leaves out the terminator, which the call still writes: a path of 10
            // units needs a buffer of 11, and copied is 10 again.
            std::wstring name(length + 1, L'\0');
            const UINT copied = DragQueryFileW(drop, i, name.data(), length + 1);
            m_paths.push_back(fromWide(name.data(), copied));
        }
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    if (m_paths.empty())
        return E_FAIL;
    // The first path alone decides; one whose attributes cannot be read counts as no folder.
    const DWORD attributes = GetFileAttributesW(toWide(m_paths.front()).c_str());
    m_isFolder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return S_OK;
}

HRESULT QuorvaneContextMenu::initializeFromFolder(PCIDLIST_ABSOLUTE folder)
{
    if (!folder)
        return E_INVALIDARG;
    wchar_t path[MAX_PATH];
    if (!SHGetPathFromIDListW(folder, path))
        return E_FAIL;
    m_paths.push_back(fromWide(path, wcsnlen(path, MAX_PATH)));
    m_isFolder = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE QuorvaneContextMenu::QueryContextMenu(HMENU menu, UINT position,
                                                                UINT firstCommand, UINT,
                                                                UINT flags) noexcept
{
    try {
        if (flags & CMF_DEFAULTONLY)
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
        if (m_paths.size() != 1 && m_paths.size() != 2)
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
        Win32ShellPlatform platform;
        // Kept for InvokeCommand, so that the command run fits the item shown even if the
        // remembered file comes or goes while the menu is open.
        m_leftRemembered = platform.tempFileExists(rememberedLeftFileName);
        const std::u16string remembered = m_paths.size() == 1 && m_leftRemembered
                                              ? readRememberedLeft(platform)
                                              : std::u16string();
        const std::optional<MenuItem> item =
            menuItemFor(m_paths.size(), m_isFolder, m_leftRemembered, remembered);
        if (!item)
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
        HBITMAP bitmap = createMenuIcon(item->colour, item->shape);
        if (bitmap)
            m_bitmaps.push_back(bitmap);
        insertMenuItem(menu, position, firstCommand, item->text, bitmap);
        // The code of a success result is the highest command offset used plus one: the item has
        // offset 0, hence 1 here, and 0 above where nothing is added.
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE QuorvaneContextMenu::InvokeCommand(CMINVOKECOMMANDINFO *info) noexcept
{
    try {
        if (!info)
            return E_INVALIDARG;
        // lpVerb holds either a pointer to a string or, when its high word is zero, a command
        // offset counted from firstCommand.
        const auto verb = reinterpret_cast<std::uintptr_t>(info->lpVerb);
        const CommandChoice choice =
            HIWORD(verb) != 0 ? commandForVerb(info->lpVerb)
                              : commandForOffset(LOWORD(verb), m_paths.size(), m_leftRemembered);
        if (choice.action) {
            Win32ShellPlatform platform;
            runMenuAction(platform, *choice.action, m_paths);
        }
        return choice.result;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE QuorvaneContextMenu::GetCommandString(UINT_PTR command, UINT type, UINT *,
                                                                CHAR *name, UINT length) noexcept
{
    try {
        // A null name is passed on as room for 0 characters.
        const CommandString answer =
            commandStringFor(command, type, name ? length : 0, m_paths.size(), m_leftRemembered);
        if (!answer.buffer.empty())
            std::copy(answer.buffer.begin(), answer.buffer.end(),
                      reinterpret_cast<wchar_t *>(name));
        return answer.result;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace quorvane
