#pragma once

#include "shell/win/win_includes.h"

namespace quorvane {

// Makes QuorvaneContextMenu objects. A factory does not keep the library
// loaded; only the objects it makes and LockServer do.
class ClassFactory final : public IClassFactory
{
public:
    ClassFactory() = default;
    virtual ~ClassFactory() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid,
                                             void **out) noexcept override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) noexcept override;

private:
    volatile LONG m_references = 1;
};

} // namespace quorvane
