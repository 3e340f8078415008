#pragma once

#include "shell/core/shell_actions.h"

namespace quorvane {

// The actions' system services over Win32: files in the folder GetTempPathW
// names, Winsock 2.2 with send and receive time-outs, the per-user registry,
// the system's random generator and CreateProcessW.
class Win32ShellPlatform final : public ShellPlatform
{
public:
    bool tempFileExists(std::u16string_view name) override;
    std::optional<std::string> readTempFile(std::u16string_view name,
                                            std::size_t maxBytes) override;
    void writeTempFile(std::u16string_view name, std::string_view bytes) override;
    void deleteTempFile(std::u16string_view name) override;
    std::optional<std::string> exchangeLine(std::uint16_t port, std::string_view line,
                                            int timeoutMs) override;
    std::optional<std::string> randomBytes(std::size_t count) override;
    std::optional<std::u16string> registeredExePath() override;
    void startProcess(const std::u16string &application,
                      const std::u16string &commandLine) override;
};

} // namespace quorvane
