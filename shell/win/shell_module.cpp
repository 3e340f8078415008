/*
 * Keeps the library's handle and its reference count, which is changed with interlocked calls
 * because menu objects may come and go on several threads.
 */
#include "shell/win/shell_module.h"

namespace quorvane {

namespace {

HINSTANCE module = nullptr;
volatile LONG moduleReferences = 0;

} // namespace

HINSTANCE moduleHandle()
{
    return module;
}

void setModuleHandle(HINSTANCE instance)
{
    module = instance;
}

void addModuleReference()
{
    InterlockedIncrement(&moduleReferences);
}

void releaseModuleReference()
{
    InterlockedDecrement(&moduleReferences);
}

LONG moduleReferenceCount()
{
    // Exchanging 0 for 0 changes nothing and reads the count atomically.
    return InterlockedCompareExchange(&moduleReferences, 0, 0);
}

} // namespace quorvane
