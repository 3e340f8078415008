/*
 * Carries out the file, socket, random, registry and process requests of the menu actions.
 * Temporary files are given by name, and their full path is built anew at each call. exchangeLine
 * connects to this computer, sends one line and waits for one line back, while WinsockSession
 * undoes the socket set-up on every return. A failed system call comes back as false or an empty
 * optional or, in the functions that return nothing, goes unreported.
 */
#include "shell/win/win32_shell_platform.h"

#include "shell/win/shell_module.h"

#include <bcrypt.h>
#include <cstring>

namespace quorvane {

namespace {

// Answers are one short line; anything longer is not an acknowledgement.
constexpr std::size_t maxAnswerBytes = 1024;

// The file's full path in the temporary folder; empty when that folder cannot
// be had, and then nothing is done with the file.
std::wstring tempFilePath(std::u16string_view name)
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // Without enough room GetTempPathW returns the size it needs, which is above MAX_PATH, and the
    // buffer holds no path. On success the folder ends in a backslash, so the name can follow
    // directly.
    if (length == 0 || length > MAX_PATH)
        return {};
    std::wstring path(folder, length);
    path.append(name.begin(), name.end());
    return path;
}

// Pairs WSAStartup with WSACleanup and owns one socket, so exchangeLine can return at any point.
// The socket is closed first, while Winsock is still up. Copying is barred because a copy would
// close and clean up a second time.
class WinsockSession
{
public:
    WinsockSession()
    {
        WSADATA data;
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession()
    {
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
        if (m_started)
            WSACleanup();
    }
    WinsockSession(const WinsockSession &) = delete;
    WinsockSession &operator=(const WinsockSession &) = delete;

    bool started() const { return m_started; }
    // Returned by reference: a socket stored through it is closed by the destructor.
    SOCKET &socket() { return m_socket; }

private:
    bool m_started = false;
    SOCKET m_socket = INVALID_SOCKET;
};

} // namespace

bool Win32ShellPlatform::tempFileExists(std::u16string_view name)
{
    const std::wstring path = tempFilePath(name);
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> Win32ShellPlatform::readTempFile(std::u16string_view name,
                                                            std::size_t maxBytes)
{
    const std::wstring path = tempFilePath(name);
    if (path.empty())
        return std::nullopt;
    // Sharing for reading only makes this fail while writeTempFile has the file open, so a
    // half-written file is not read.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER size;
    // The size is checked before memory is taken for it; a file of exactly maxBytes is still read.
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        std::uint64_t(size.QuadPart) > maxBytes) {
        CloseHandle(file);
        return std::nullopt;
    }
    std::string bytes(std::size_t(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + done, DWORD(bytes.size() - done), &read, nullptr) ||
            read == 0)
            break;
        done += read;
    }
    CloseHandle(file);
    // If reading ended early, the zero bytes that were not filled are cut off. An empty file gives
    // an empty string, not nullopt.
    bytes.resize(done);
    return bytes;
}

void Win32ShellPlatform::writeTempFile(std::u16string_view name, std::string_view bytes)
{
    const std::wstring path = tempFilePath(name);
    if (path.empty())
        return;
    // An existing file is emptied first, and no one else can open it until the handle is closed.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, DWORD(bytes.size() - done), &written, nullptr) ||
            written == 0)
            break;
        done += written;
    }
    CloseHandle(file);
}

void Win32ShellPlatform::deleteTempFile(std::u16string_view name)
{
    const std::wstring path = tempFilePath(name);
    if (!path.empty())
        DeleteFileW(path.c_str());
}

std::optional<std::string> Win32ShellPlatform::exchangeLine(std::uint16_t port,
                                                            std::string_view line, int timeoutMs)
{
    WinsockSession session;
    if (!session.started())
        return std::nullopt;
    SOCKET &connection = session.socket();
    connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connection == INVALID_SOCKET)
        return std::nullopt;
    const DWORD timeout = DWORD(timeoutMs);
    // Limits each send below; the wait for the answer is limited by select and the deadline.
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&timeout),
               sizeof timeout);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return std::nullopt;

    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeoutMs);
    std::size_t sent = 0;
    while (sent < line.size()) {
        // send may take only part of the line; the next round goes on from where it stopped.
        const int count = send(connection, line.data() + sent, int(line.size() - sent), 0);
        if (count == SOCKET_ERROR || count == 0)
            return std::nullopt;
        sent += std::size_t(count);
    }
    // The answer must come within what is left of the time-out.
    std::string answer;
    char buffer[256];
    for (;;) {
        const std::size_t end = answer.find('\n');
        // The line feed and whatever follows it are left out.
        if (end != std::string::npos)
            return answer.substr(0, end);
        const ULONGLONG now = GetTickCount64();
        if (answer.size() > maxAnswerBytes || now >= deadline)
            return std::nullopt;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        const ULONGLONG left = deadline - now;
        // With 2500 ms left this is 2 seconds and 500000 microseconds. Winsock ignores the first
        // argument of select.
        timeval wait{long(left / 1000), long((left % 1000) * 1000)};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            return std::nullopt;
        const int count = recv(connection, buffer, int(sizeof buffer), 0);
        if (count <= 0)
            return std::nullopt; // closed before a whole line
        answer.append(buffer, std::size_t(count));
    }
}

std::optional<std::string> Win32ShellPlatform::randomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    // The null algorithm handle is allowed together with the system-preferred flag.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                        ULONG(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return std::nullopt;
    return bytes;
}

std::optional<std::u16string> Win32ShellPlatform::registeredExePath()
{
    wchar_t buffer[maxExePathUnits + 1];
    std::memset(buffer, 0, sizeof buffer);
    // In bytes, not characters. A value too long for the buffer makes the call fail, so no
    // shortened path is returned.
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Quorvane", L"ExePath", RRF_RT_REG_SZ, nullptr,
                     buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return fromWide(buffer, wcsnlen(buffer, maxExePathUnits + 1));
}

void Win32ShellPlatform::startProcess(const std::u16string &application,
                                      const std::u16string &commandLine)
{
    std::wstring program = toWide(application);
    std::wstring line = toWide(commandLine); // CreateProcessW may write into it
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        // Closing the handles does not end the process; it runs on by itself.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

} // namespace quorvane
