/*
 * Checks that a command line built from a program path and two file paths splits back into exactly
 * those three. The splitting is a local model of the Windows rules, so no Windows call is needed,
 * and every ordered pair from a list of awkward paths goes through it. The second test pins
 * literal results, including the change from forward slashes to backslashes in the program path.
 */
#include "shell/core/launch_command_line.h"

#include <gtest/gtest.h>
#include <vector>

using namespace quorvane;

namespace {

// CommandLineToArgvW's rules: the program name runs to the next quote when it
// starts with one, else to white space; in the arguments 2n backslashes before
// a quote give n and the quote opens or closes, 2n+1 give n and a literal
// quote, other backslashes are literal, and "" inside quotes is one quote.
std::vector<std::u16string> splitLikeWindows(std::u16string_view line)
{
    std::vector<std::u16string> arguments;
    std::size_t i = 0;
    std::u16string program;
    // Backslashes escape nothing in the program name, so it has loops of its own, apart from the
    // argument rules below.
    if (i < line.size() && line[i] == u'"') {
        ++i;
        while (i < line.size() && line[i] != u'"')
            program += line[i++];
        if (i < line.size())
            ++i;
    } else {
        while (i < line.size() && line[i] != u' ' && line[i] != u'\t')
            program += line[i++];
    }
    arguments.push_back(program);
    for (;;) {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i >= line.size())
            return arguments;
        std::u16string argument;
        bool quoted = false;
        // Each pass takes a run of backslashes and at most one step more, since only the character
        // after the run tells what the run means.
        while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == u'"') {
                // Three backslashes and a quote give 3 / 2 = 1 backslash and, as 3 is odd, a
                // literal quote. Two give one backslash, and the quote then acts as a quote.
                argument.append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    argument += u'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    argument += u'"';
                    // Skips the first quote of the pair; the increment below skips the second.
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, u'\\');
                if (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t')))
                    argument += line[i++];
            }
        }
        // A quoted argument with nothing inside is still added, which the empty path in the list
        // depends on.
        arguments.push_back(argument);
    }
}

TEST(ShellLaunchCommandLine, pathsComeBackWholeThroughWindowsSplitting)
{
    const std::u16string exe = u"C:\\Program Files\\Quorvane\\quorvane.exe";
    const std::u16string paths[] = {
        u"C:\\",
        u"C:\\My Files\\left.txt",
        u"\\\\server\\share\\",
        u"D:\\trailing\\\\",
        u"C:\\tab\there",
        u"C:\\say \"hi\"\\",
        u"C:\\a\\\\\"b",
        u"\u00fcber\\\U0001F600",
        u"",
        u"plain",
    };
    for (const std::u16string &left : paths)
        for (const std::u16string &right : paths) {
            const std::u16string line = launchCommandLine(exe, left, right);
            EXPECT_EQ(splitLikeWindows(line), (std::vector<std::u16string>{exe, left, right}))
                << std::string(line.begin(), line.end());
        }
}

TEST(ShellLaunchCommandLine, exePathTakesEitherSeparator)
{
    EXPECT_EQ(windowsExePath(u"C:/Program Files/Quorvane/quorvane.exe"),
              u"C:\\Program Files\\Quorvane\\quorvane.exe");
    EXPECT_EQ(launchCommandLine(u"C:/q/quorvane.exe", u"C:\\", u"D:\\b c"),
              u"\"C:\\q\\quorvane.exe\" \"C:\\\\\" \"D:\\b c\"");
}

} // namespace
