/*
 * Packs a list of paths into the memory block that CF_HDROP prescribes and serves it through a
 * minimal IDataObject, so that tests can give the extension a selection without Explorer. Each
 * successful GetData call has dropOf build a new block from the paths the object holds.
 */
#pragma once

// A data object serving a selection as CF_HDROP, as Explorer hands one to a
// context-menu handler; and the extension's class identifier.
#include "shell/win/win_includes.h"

#include <string>
#include <vector>

namespace quorvane::shelltest {

// {C7B2F5D3-8A1E-4F6B-9C3D-E2A0B7F1D4E5}
inline const CLSID menuClassId = {
    0xC7B2F5D3, 0x8A1E, 0x4F6B, {0x9C, 0x3D, 0xE2, 0xA0, 0xB7, 0xF1, 0xD4, 0xE5}};

// A CF_HDROP block of the paths.
inline HGLOBAL dropOf(const std::vector<std::wstring> &paths)
{
    // Starts at 1 for the extra null that ends the list; each path adds its length and its own
    // null. Paths of 3 and 4 characters need 1 + 4 + 5 = 10 units.
    std::size_t units = 1;
    for (const std::wstring &path : paths)
        units += path.size() + 1;
    // GHND zeroes the block. The code below writes no terminators, so they all come from here.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(wchar_t));
    auto *drop = static_cast<DROPFILES *>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto *text = reinterpret_cast<wchar_t *>(drop + 1);
    for (const std::wstring &path : paths) {
        path.copy(text, path.size());
        // Steps over the path and one unit more, which stays zero and ends the string.
        text += path.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

// Not reference counted: AddRef and Release return a fixed 1 and delete nothing. The object can
// live on the stack but must outlive its users.
class DropData final : public IDataObject
{
public:
    explicit DropData(std::vector<std::wstring> paths)
        : m_paths(std::move(paths))
    {
    }
    virtual ~DropData() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *format, STGMEDIUM *medium) override
    {
        // tymed is a set of flags, so a caller that accepts other media besides global memory is
        // served too.
        if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = dropOf(m_paths);
        // Null leaves the block to the receiver, who frees it with ReleaseStgMedium. Sharing one
        // block between calls would free it twice.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }

private:
    std::vector<std::wstring> m_paths;
};

} // namespace quorvane::shelltest
