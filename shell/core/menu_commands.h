#pragma once

#include "shell/core/menu_state.h"
#include "shell/core/shell_result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The decisions of the context menu's GetCommandString and InvokeCommand,
// apart from the COM plumbing that carries their arguments.

inline constexpr unsigned commandStringValidateA = 2;
inline constexpr unsigned commandStringValidateW = 6;
inline constexpr unsigned commandStringUnicode = 4;

struct CommandString
{
    ShellResult result = shellOk;
    // What goes into the caller's buffer, terminating null included; empty when
    // nothing is written.
    std::u16string buffer;
};

// The verb of the current state: compare-pair for two paths, else
// compare-with-left when a left side is remembered, else select-left.
MenuState currentMenuState(std::size_t pathCount, bool leftRemembered);

CommandString commandStringFor(std::uintptr_t commandOffset, unsigned type, unsigned bufferLength,
                               std::size_t pathCount, bool leftRemembered);

struct CommandChoice
{
    ShellResult result = shellOk;
    std::optional<MenuState> action; // none: nothing runs
};

// lpVerb given as a string.
CommandChoice commandForVerb(std::string_view verb);
// lpVerb given as an offset from the first command identifier.
CommandChoice commandForOffset(std::uintptr_t offset, std::size_t pathCount, bool leftRemembered);

} // namespace quorvane
