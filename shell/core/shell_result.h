#pragma once

#include <cstdint>

namespace quorvane {

// The result codes the extension's COM methods answer with, as plain numbers
// so the portable core can decide them.
using ShellResult = std::int32_t;

inline constexpr ShellResult shellOk = 0;
inline constexpr ShellResult shellFalse = 1;
inline constexpr ShellResult shellNotImplemented = ShellResult(0x80004001u);
inline constexpr ShellResult shellNoInterface = ShellResult(0x80004002u);
inline constexpr ShellResult shellFail = ShellResult(0x80004005u);
inline constexpr ShellResult shellInvalidArgument = ShellResult(0x80070057u);
inline constexpr ShellResult shellOutOfMemory = ShellResult(0x8007000Eu);
inline constexpr ShellResult shellNoAggregation = ShellResult(0x80040110u);
inline constexpr ShellResult shellClassNotAvailable = ShellResult(0x80040111u);

// A Windows error code as a result: 0 stays success, anything else gets the
// Win32 facility.
constexpr ShellResult resultFromWin32(std::uint32_t code)
{
    return code == 0 ? shellOk : ShellResult((code & 0xFFFFu) | 0x80070000u);
}

} // namespace quorvane
