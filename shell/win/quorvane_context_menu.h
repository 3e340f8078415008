#pragma once

#include "shell/win/win_includes.h"

#include <string>
#include <vector>

namespace quorvane {

// The context-menu handler Explorer creates for a selection or a folder
// background: one item that remembers a left side or compares, and its
// hand-off. Its IUnknown identity is its IContextMenu pointer.
class QuorvaneContextMenu final : public IShellExtInit, public IContextMenu
{
public:
    QuorvaneContextMenu();
    virtual ~QuorvaneContextMenu();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    HRESULT STDMETHODCALLTYPE Initialize(PCIDLIST_ABSOLUTE folder, IDataObject *data,
                                         HKEY progId) noexcept override;

    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT position, UINT firstCommand,
                                               UINT lastCommand, UINT flags) noexcept override;
    HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO *info) noexcept override;
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR command, UINT type, UINT *reserved,
                                               CHAR *name, UINT length) noexcept override;

private:
    HRESULT initializeFromDataObject(IDataObject *data);
    HRESULT initializeFromFolder(PCIDLIST_ABSOLUTE folder);

    volatile LONG m_references = 1;
    std::vector<std::u16string> m_paths;
    bool m_isFolder = false;
    bool m_leftRemembered = false;
    // The item bitmaps made for menus of this object; the menus do not take
    // them over, and they must outlive the menus, which end before the object.
    std::vector<HBITMAP> m_bitmaps;
};

} // namespace quorvane
