#pragma once

#include "shell/win/win_includes.h"

#include <string>

namespace quorvane {

// The state of the loaded library: its handle and the count of live menu
// objects plus server locks, which decides whether it may be unloaded.

// {C7B2F5D3-8A1E-4F6B-9C3D-E2A0B7F1D4E5}
inline constexpr CLSID quorvaneContextMenuClassId = {
    0xC7B2F5D3, 0x8A1E, 0x4F6B, {0x9C, 0x3D, 0xE2, 0xA0, 0xB7, 0xF1, 0xD4, 0xE5}};

HINSTANCE moduleHandle();
void setModuleHandle(HINSTANCE instance);

void addModuleReference();
void releaseModuleReference();
LONG moduleReferenceCount();

// UTF-16 as the core keeps it and as Windows takes it are the same units.
inline std::wstring toWide(const std::u16string &text)
{
    return std::wstring(text.begin(), text.end());
}

inline std::u16string fromWide(const wchar_t *text, std::size_t length)
{
    return std::u16string(text, text + length);
}

} // namespace quorvane
