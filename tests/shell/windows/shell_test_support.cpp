/*
 * Supplies what the shell extension tests share: the loaded DLL and menu objects made from it, a
 * private temp folder, a loopback listener that plays the running program, and a stub for the
 * program that gets started. The pieces meet through files and settings: PrivateTempFolder
 * redirects TMP and TEMP, the publish functions write port and token files there, and StubProgram
 * sets ExePath in the registry and names its output file in the environment. Environment and
 * registry are shared by the whole process or user, so the objects undo their changes on
 * destruction and tests using them must not overlap.
 */
#include "tests/shell/windows/shell_test_support.h"

#include "shell/core/hmac_sha256.h"
#include "tests/shell/windows/drop_data_object.h"

#include <atomic>

namespace quorvane::shelltest {

namespace {

std::wstring environment(const wchar_t *name)
{
    wchar_t value[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    // On success the length excludes the final null; for a buffer that is too small it is the size
    // needed. An unset variable (0) and one of 520 characters or more both give an empty string.
    return length > 0 && length < MAX_PATH * 2 ? std::wstring(value, length) : std::wstring();
}

void restoreEnvironment(const wchar_t *name, const std::wstring &value)
{
    // A null value deletes the variable, so one that was unset before is unset again rather than
    // left empty.
    SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// The folder must end with a backslash, since names are appended directly. Files are deleted but
// subfolders are not entered, and RemoveDirectoryW fails while anything is left inside.
void removeFolder(const std::wstring &folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                DeleteFileW((folder + name).c_str());
        } while (FindNextFileW(search, &found));
        // An open search handle can keep the folder in use, so it is closed before the removal.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// Through a function type without arguments, which any export may be cast
// from and to.
template <typename Function> void exportOf(HMODULE module, const char *name, Function &into)
{
    // An export that is not found leaves a null pointer, which createMenu tests for.
    into = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

std::wstring programFolder()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    // Cuts after the last backslash: for C:\t\a.exe that is index 4, so five characters remain,
    // C:\t\.
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder;
}

const ShellDll &ShellDll::get()
{
    // A local static is initialised once, even with several threads calling. If loading fails, the
    // members stay null and later calls do not try again.
    static const ShellDll library = [] {
        ShellDll loaded;
        loaded.module = LoadLibraryW((programFolder() + L"quorvane_shell.dll").c_str());
        if (loaded.module) {
            exportOf(loaded.module, "DllCanUnloadNow", loaded.canUnloadNow);
            exportOf(loaded.module, "DllGetClassObject", loaded.getClassObject);
        }
        return loaded;
    }();
    return library;
}

std::wstring ShellDll::path() const
{
    return programFolder() + L"quorvane_shell.dll";
}

// The caller owns the returned reference and must release it. The factory is released here either
// way, and a failed CreateInstance shows as the null menu.
IContextMenu *createMenu()
{
    const ShellDll &library = ShellDll::get();
    if (!library.getClassObject)
        return nullptr;
    IClassFactory *factory = nullptr;
    if (FAILED(library.getClassObject(menuClassId, IID_IClassFactory,
                                      reinterpret_cast<void **>(&factory))))
        return nullptr;
    IContextMenu *menu = nullptr;
    factory->CreateInstance(nullptr, IID_IContextMenu, reinterpret_cast<void **>(&menu));
    factory->Release();
    return menu;
}

HRESULT initializeWithPaths(IContextMenu *menu, const std::vector<std::wstring> &paths)
{
    IShellExtInit *init = nullptr;
    HRESULT result = menu->QueryInterface(IID_IShellExtInit, reinterpret_cast<void **>(&init));
    if (FAILED(result))
        return result;
    // Lives on the stack, so Initialize has to take what it needs from the selection before this
    // function returns.
    DropData data(paths);
    result = init->Initialize(nullptr, &data, nullptr);
    init->Release();
    return result;
}

PrivateTempFolder::PrivateTempFolder()
    : m_previousTmp(environment(L"TMP"))
    , m_previousTemp(environment(L"TEMP"))
{
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH + 1];
    // Read before TMP and TEMP are changed below, so the new folder lies in the temp folder in
    // force until now. Process id and counter together keep the names apart between concurrent
    // processes and between objects in one process.
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    m_path = std::wstring(base, length) + L"quorvane_shell_test_" +
             std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter) + L"\\";
    CreateDirectoryW(m_path.c_str(), nullptr);
    // GetTempPathW looks at TMP before TEMP; both are set so that code reading either one ends up
    // in the same folder.
    SetEnvironmentVariableW(L"TMP", m_path.c_str());
    SetEnvironmentVariableW(L"TEMP", m_path.c_str());
}

PrivateTempFolder::~PrivateTempFolder()
{
    restoreEnvironment(L"TMP", m_previousTmp);
    restoreEnvironment(L"TEMP", m_previousTemp);
    removeFolder(m_path);
}

std::optional<std::string> readBytes(const std::wstring &path)
{
    // FILE_SHARE_DELETE too: right after a rename the renaming process may still hold
    // the file open for deletion, and a reader that refuses to share that fails.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes, so the count has to be tested as
    // well as the result.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void writeBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

bool fileExists(const std::wstring &path)
{
    // True for a folder too, since those have attributes as well.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TestListener::TestListener(Answer answer, std::string token)
    : m_answer(answer)
    , m_token(std::move(token))
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_server = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one and getsockname reads it back.
    bind(m_server, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(m_server, 1);
    int size = sizeof address;
    getsockname(m_server, reinterpret_cast<sockaddr *>(&address), &size);
    m_port = ntohs(address.sin_port);
    // Started last, because serve uses the socket set up above. A client that connects before
    // accept runs waits in the listen queue.
    m_thread = std::thread([this] { serve(); });
}

TestListener::~TestListener()
{
    closesocket(m_server);
    // Destroying a joinable std::thread ends the process, and serve may still be using sockets, so
    // the join comes before WSACleanup.
    if (m_thread.joinable())
        m_thread.join();
    WSACleanup();
}

// The token is separate from the one given to the constructor, which serve signs with, so a test
// can make the two differ.
void TestListener::publish(const PrivateTempFolder &folder, const std::string &token) const
{
    writeBytes(folder.file(L"quorvane_port.txt"), std::to_string(m_port));
    writeBytes(folder.file(L"quorvane_token.txt"), token);
}

// The join is what makes reading m_line safe, as serve writes it on the other thread. A second
// call finds nothing to join and returns the same line.
std::string TestListener::receivedLine()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_line;
}

void TestListener::serve()
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_server, &readable);
    // Ten seconds without a connection end serve with an empty line, so a sender that never calls
    // cannot hang the join.
    timeval wait{10, 0};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
        return;
    SOCKET connection = accept(m_server, nullptr, nullptr);
    if (connection == INVALID_SOCKET)
        return;
    char buffer[4096];
    // TCP may deliver the line in pieces, so reading goes on until a line feed arrives or the
    // connection ends.
    while (m_line.find('\n') == std::string::npos) {
        const int count = recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        m_line.append(buffer, std::size_t(count));
    }
    const std::string nonce = nonceOf(m_line);
    std::string answer;
    switch (m_answer) {
    case Answer::rightMac:
        answer = "{\"ok\":true,\"mac\":\"" + hmacSha256Hex(m_token, nonce) + "\"}\n";
        break;
    case Answer::noMac:
        answer = "{\"ok\":true}\n";
        break;
    case Answer::wrongMac:
        // A well-formed MAC made with another token, so the sender has to compare the value and
        // not just find the member.
        answer = "{\"ok\":true,\"mac\":\"" + hmacSha256Hex(m_token + "x", nonce) + "\"}\n";
        break;
    case Answer::silent: {
        // Says nothing until the sender gives up and closes its end.
        fd_set open;
        FD_ZERO(&open);
        FD_SET(connection, &open);
        timeval patience{120, 0};
        // Each wait lasts up to 120 seconds. The loop ends when that runs out, or when recv
        // returns 0 for a closed connection or an error.
        while (select(0, &open, nullptr, nullptr, &patience) > 0 &&
               recv(connection, buffer, sizeof buffer, 0) > 0)
            ;
        break;
    }
    }
    if (!answer.empty())
        send(connection, answer.data(), int(answer.size()), 0);
    // Ends the sending side first, so the peer reads the whole answer and then the end of the
    // stream.
    shutdown(connection, SD_SEND);
    closesocket(connection);
}

void publishUnusedPort(const PrivateTempFolder &folder, const std::string &token)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    int size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr *>(&address), &size);
    // The socket was bound but never listened, so nothing accepts connections there. The number
    // remains in address after the close.
    closesocket(probe);
    WSACleanup();
    writeBytes(folder.file(L"quorvane_port.txt"), std::to_string(ntohs(address.sin_port)));
    writeBytes(folder.file(L"quorvane_token.txt"), token);
}

// Matches the exact text without parsing JSON, so a space after the colon finds nothing. In
// {"nonce":"ab12"} the key is found at 1 and is 9 long, so the value runs from 10 up to the quote
// at 14: ab12. A value without a closing quote gives an empty string.
std::string nonceOf(const std::string &line)
{
    const std::string key = "\"nonce\":\"";
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + key.size();
    const std::size_t end = line.find('"', start);
    return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

StubProgram::StubProgram(const PrivateTempFolder &folder)
    : m_output(folder.file(L"stub_output.txt"))
{
    setExePath(programFolder() + L"quorvane_shell_stub.exe");
    // Child processes inherit the environment by default, which is how the stub learns where to
    // write.
    SetEnvironmentVariableW(L"QUORVANE_STUB_OUTPUT", m_output.c_str());
}

StubProgram::~StubProgram()
{
    deleteExePath();
    SetEnvironmentVariableW(L"QUORVANE_STUB_OUTPUT", nullptr);
}

std::optional<std::vector<std::wstring>> StubProgram::wait(int timeoutMs) const
{
    // The stub renames its finished output into place; until that name can be read
    // (it may exist a moment before it can be opened), keep waiting.
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeoutMs);
    std::optional<std::string> bytes;
    // Tested before the deadline, so output that is already there is returned even with a timeout
    // of 0.
    while (!(fileExists(m_output) && (bytes = readBytes(m_output)))) {
        if (GetTickCount64() >= deadline)
            return std::nullopt;
        Sleep(20);
    }
    // The bytes are UTF-16 without a byte order mark. Copying them into a wstring avoids reading
    // wide characters from a char buffer; 6 bytes make 3 characters, and an odd last byte is
    // dropped.
    std::wstring text(bytes->size() / sizeof(wchar_t), L'\0');
    bytes->copy(reinterpret_cast<char *>(text.data()), text.size() * sizeof(wchar_t));
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    // Text after the last line feed is dropped, which loses nothing because the stub ends each
    // line with one. An argument that itself contains a line feed would come back as two lines.
    for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

void setExePath(const std::wstring &path)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Quorvane", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                    &key, nullptr);
    // The size is in bytes and includes the final null: a path of 10 characters gives 22.
    RegSetValueExW(key, L"ExePath", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                   DWORD((path.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void deleteExePath()
{
    // Removes the value alone; the key that setExePath may have created stays.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Quorvane", L"ExePath");
}

} // namespace quorvane::shelltest
