#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// One argument quoted so that the C runtime's and CommandLineToArgvW's
// splitting give it back unchanged: in double quotes, backslashes doubled
// where they come before a double quote or the closing quote.
std::u16string quoteArgument(std::u16string_view argument);

// The executable path as CreateProcess takes it: "/" (as the application
// writes it through its settings layer) read as "\".
std::u16string windowsExePath(std::u16string_view exePath);

// The command line that starts the program on a pair: the executable in plain
// quotes (the program name is split by other rules and cannot hold a quote),
// then both paths quoted as arguments.
std::u16string launchCommandLine(std::u16string_view exePath, std::u16string_view left,
                                 std::u16string_view right);

} // namespace quorvane
