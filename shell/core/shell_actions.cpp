/*
 * Carries out the chosen menu action through ShellPlatform. Selecting a left side stores its path
 * in a temporary file, and a later compare reads that file back and removes it. Both compare
 * actions end in handOffOrLaunch, which asks a running instance first and starts the program when
 * that does not succeed. Failures are not reported: an action that cannot go on simply ends.
 */
#include "shell/core/shell_actions.h"

#include "shell/core/channel_files.h"
#include "shell/core/hmac_sha256.h"
#include "shell/core/launch_command_line.h"
#include "shell/core/open_request.h"
#include "shell/core/shell_text.h"

namespace quorvane {

namespace {

void handOffOrLaunch(ShellPlatform &platform, std::u16string_view left, std::u16string_view right)
{
    // Explorer hands over full paths; anything else (a remembered path that
    // was tampered with) would be taken against another folder.
    if (!isAbsoluteWindowsPath(left) || !isAbsoluteWindowsPath(right))
        return;
    // A missing port or token, a timeout and an unverified answer all come back as false, and each
    // leads to a launch.
    if (!sendOpenToRunningApp(platform, left, right))
        launchAppWithPair(platform, left, right);
}

} // namespace

std::u16string readRememberedLeft(ShellPlatform &platform)
{
    const std::optional<std::string> bytes =
        platform.readTempFile(rememberedLeftFileName, maxRememberedLeftBytes);
    return bytes ? parseRememberedLeft(*bytes) : std::u16string();
}

void writeRememberedLeft(ShellPlatform &platform, std::u16string_view path)
{
    // A name UTF-8 cannot hold is not remembered as some other name, nor does
    // an older choice stay behind as if it were this one.
    if (const std::optional<std::string> bytes = toUtf8(path))
        platform.writeTempFile(rememberedLeftFileName, *bytes);
    else
        platform.deleteTempFile(rememberedLeftFileName);
}

bool sendOpenToRunningApp(ShellPlatform &platform, std::u16string_view left,
                          std::u16string_view right)
{
    // The port and token are read before anything is sent, so without both files the function
    // returns without a connection attempt.
    const std::optional<std::string> portText =
        platform.readTempFile(portFileName, maxPortFileBytes);
    const std::optional<std::uint16_t> port = portText ? parsePortText(*portText) : std::nullopt;
    if (!port)
        return false;
    const std::optional<std::string> tokenText =
        platform.readTempFile(tokenFileName, maxTokenFileBytes);
    const std::optional<std::string> token = tokenText ? parseTokenText(*tokenText) : std::nullopt;
    if (!token)
        return false;
    const std::optional<std::string> left8 = toUtf8(left);
    const std::optional<std::string> right8 = toUtf8(right);
    if (!left8 || !right8 || left8->empty() || right8->empty())
        return false;
    const std::optional<std::string> random = platform.randomBytes(openRequestNonceBytes);
    // A short result is refused too, so the nonce has its full 32 bytes, or 64 hex digits.
    if (!random || random->size() != openRequestNonceBytes)
        return false;
    const std::string nonce = toLowerHex(*random);
    const std::optional<std::string> answer = platform.exchangeLine(
        *port, encodeOpenRequestLine(*left8, *right8, nonce, *token), handOffTimeoutMs);
    // The check uses the very nonce and token the request was built with; an answer to any other
    // nonce counts as not handed off.
    return answer && acknowledgementVerified(*answer, *token, nonce);
}

void launchAppWithPair(ShellPlatform &platform, std::u16string_view left, std::u16string_view right)
{
    const std::optional<std::u16string> exePath = platform.registeredExePath();
    // An overlong path is refused rather than cut, since a shortened path could name another
    // program.
    if (!exePath || exePath->empty() || exePath->size() > maxExePathUnits)
        return;
    platform.startProcess(windowsExePath(*exePath), launchCommandLine(*exePath, left, right));
}

void runMenuAction(ShellPlatform &platform, MenuState action,
                   const std::vector<std::u16string> &paths)
{
    switch (action) {
    case MenuState::selectLeft:
        if (paths.size() == 1)
            writeRememberedLeft(platform, paths.front());
        return;
    case MenuState::compareWithLeft: {
        if (paths.size() != 1)
            return;
        const std::u16string left = readRememberedLeft(platform);
        // Removed after reading but before the compare, whatever its outcome, so a remembered left
        // side serves one compare and an unusable one does not linger.
        platform.deleteTempFile(rememberedLeftFileName);
        if (!left.empty())
            handOffOrLaunch(platform, left, paths.front());
        return;
    }
    case MenuState::comparePair:
        // The order of the selection decides the sides: the first path is the left one.
        if (paths.size() == 2)
            handOffOrLaunch(platform, paths[0], paths[1]);
        return;
    }
}

} // namespace quorvane
