#pragma once

#include "shell/core/menu_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// What the three menu actions need of the system. The Windows layer serves it
// with the temporary folder, Winsock, the registry and CreateProcess; tests
// serve it from memory.
class ShellPlatform
{
public:
    virtual ~ShellPlatform() = default;

    // Files by name in the user's temporary folder.
    virtual bool tempFileExists(std::u16string_view name) = 0;
    // None when missing, unreadable or larger than maxBytes.
    virtual std::optional<std::string> readTempFile(std::u16string_view name,
                                                    std::size_t maxBytes) = 0;
    // Replaces the file; a file that cannot be written is skipped.
    virtual void writeTempFile(std::u16string_view name, std::string_view bytes) = 0;
    virtual void deleteTempFile(std::u16string_view name) = 0;

    // Connects to 127.0.0.1 at the port, sends the line and gives the first
    // line of the answer; none on any failure or when no line came within
    // timeoutMs.
    virtual std::optional<std::string> exchangeLine(std::uint16_t port, std::string_view line,
                                                    int timeoutMs) = 0;
    // Bytes from the system's random generator; none when it fails.
    virtual std::optional<std::string> randomBytes(std::size_t count) = 0;

    // `ExePath` of HKCU\Software\Quorvane; none when missing, not a string or
    // too long.
    virtual std::optional<std::u16string> registeredExePath() = 0;
    // Starts the program with its own path as the application name.
    virtual void startProcess(const std::u16string &application,
                              const std::u16string &commandLine) = 0;
};

inline constexpr int handOffTimeoutMs = 2000;
// ExePath holds at most 260 UTF-16 units with the terminating null.
inline constexpr std::size_t maxExePathUnits = 259;

// The remembered left path ("" when there is none or it is unreadable).
std::u16string readRememberedLeft(ShellPlatform &platform);
void writeRememberedLeft(ShellPlatform &platform, std::u16string_view path);

// True only once the running instance acknowledged the request with the right
// MAC: a squatter on a stale port or a path UTF-8 cannot hold counts as not
// handed off.
bool sendOpenToRunningApp(ShellPlatform &platform, std::u16string_view left,
                          std::u16string_view right);
void launchAppWithPair(ShellPlatform &platform, std::u16string_view left,
                       std::u16string_view right);

// The action of a menu state for the selected paths; each does nothing when
// the number of paths does not fit it.
void runMenuAction(ShellPlatform &platform, MenuState action,
                   const std::vector<std::u16string> &paths);

} // namespace quorvane
