/*
 * Hands COM new context-menu objects and lets a client pin the library in memory.
 * DllGetClassObject starts a factory with one reference; CreateInstance builds a menu object and
 * gets the caller's interface through that object's own QueryInterface. The count is changed with
 * interlocked calls, so clients on different threads may share one factory.
 */
#include "shell/win/class_factory.h"

#include "shell/win/quorvane_context_menu.h"
#include "shell/win/shell_module.h"

#include <new>

namespace quorvane {

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID iid, void **out) noexcept
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *out = static_cast<IClassFactory *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef() noexcept
{
    return ULONG(InterlockedIncrement(&m_references));
}

ULONG STDMETHODCALLTYPE ClassFactory::Release() noexcept
{
    const LONG count = InterlockedDecrement(&m_references);
    if (count == 0)
        delete this;
    return ULONG(count);
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown *outer, REFIID iid,
                                                       void **out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    QuorvaneContextMenu *menu = new (std::nothrow) QuorvaneContextMenu();
    if (!menu)
        return E_OUTOFMEMORY;
    // The new menu starts with one reference. A successful query makes it two and Release leaves
    // the caller's one; after a failed query Release takes the last one and deletes the menu.
    const HRESULT result = menu->QueryInterface(iid, out);
    menu->Release();
    return result;
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL lock) noexcept
{
    if (lock)
        addModuleReference();
    else
        releaseModuleReference();
    return S_OK;
}

} // namespace quorvane
