/*
 * Builds the command line that passes two paths to a program, quoted so that the usual Windows
 * argument parsing returns them unchanged.
 */
#include "shell/core/launch_command_line.h"

namespace quorvane {

std::u16string quoteArgument(std::u16string_view argument)
{
    std::u16string quoted = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Backslashes before a quote are doubled and one more escapes it: one becomes three.
            quoted.append(2 * backslashes + 1, u'\\');
        } else {
            quoted.append(backslashes, u'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, u'\\');
    quoted += u'"';
    return quoted;
}

std::u16string windowsExePath(std::u16string_view exePath)
{
    std::u16string path(exePath);
    for (char16_t &c : path)
        if (c == u'/')
            c = u'\\';
    return path;
}

std::u16string launchCommandLine(std::u16string_view exePath, std::u16string_view left,
                                 std::u16string_view right)
{
    return u"\"" + windowsExePath(exePath) + u"\" " + quoteArgument(left) + u" " +
           quoteArgument(right);
}

} // namespace quorvane
