#pragma once

#include "shell/win/win_includes.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::shelltest {

// This program's folder, with its final backslash; the DLL and the stub are
// built beside it.
std::wstring programFolder();

// The built quorvane_shell.dll, loaded once, and its exports.
struct ShellDll
{
    HMODULE module = nullptr;
    HRESULT(STDAPICALLTYPE *canUnloadNow)() = nullptr;
    HRESULT(STDAPICALLTYPE *getClassObject)(REFCLSID, REFIID, void **) = nullptr;

    static const ShellDll &get();
    std::wstring path() const;
};

// A new menu object (its IContextMenu), or null.
IContextMenu *createMenu();
// Initializes it with a CF_HDROP selection of the paths.
HRESULT initializeWithPaths(IContextMenu *menu, const std::vector<std::wstring> &paths);

// A fresh folder that GetTempPathW reports while the object lives, so each
// test has its own remembered-left, port and token files.
class PrivateTempFolder
{
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

    const std::wstring &path() const { return m_path; } // ends with a backslash
    std::wstring file(const wchar_t *name) const { return m_path + name; }

private:
    std::wstring m_path;
    std::wstring m_previousTmp;
    std::wstring m_previousTemp;
};

std::optional<std::string> readBytes(const std::wstring &path);
void writeBytes(const std::wstring &path, const std::string &bytes);
bool fileExists(const std::wstring &path);

// A listener on 127.0.0.1 that reads one line and answers as told.
class TestListener
{
public:
    enum class Answer { rightMac, noMac, wrongMac, silent };

    TestListener(Answer answer, std::string token);
    ~TestListener();
    TestListener(const TestListener &) = delete;
    TestListener &operator=(const TestListener &) = delete;

    unsigned short port() const { return m_port; }
    // The line received (line feed included), after the connection ended.
    std::string receivedLine();
    // Writes the port file and a token file with this token into the folder.
    void publish(const PrivateTempFolder &folder, const std::string &token) const;

private:
    void serve();

    Answer m_answer;
    std::string m_token;
    SOCKET m_server = INVALID_SOCKET;
    unsigned short m_port = 0;
    std::string m_line;
    std::thread m_thread;
};

// Writes a port file naming a port nobody listens on, and a token file.
void publishUnusedPort(const PrivateTempFolder &folder, const std::string &token);

// The nonce member of a request line; empty when there is none.
std::string nonceOf(const std::string &line);

// Points ExePath at the stub program and QUORVANE_STUB_OUTPUT at a file in the
// folder; wait gives the stub's lines (its command line, then its
// split), none when it did not run within the time.
class StubProgram
{
public:
    explicit StubProgram(const PrivateTempFolder &folder);
    ~StubProgram();
    std::optional<std::vector<std::wstring>> wait(int timeoutMs = 60000) const;
    bool ranWithin(int timeoutMs) const { return wait(timeoutMs).has_value(); }

private:
    std::wstring m_output;
};

void setExePath(const std::wstring &path);
void deleteExePath();

} // namespace quorvane::shelltest
