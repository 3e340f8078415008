/*
 * Follows a menu command to its two possible ends: a request line sent to a listener, or the
 * program started with the pair on its command line. TestListener plays the running application,
 * and StubProgram stands for the program and reports how it was started. What they publish must be
 * in place before the command is invoked. The tests expect a start when no acknowledgement with
 * the right MAC arrives, and none when it does.
 */
#include "shell/core/launch_command_line.h"
#include "shell/core/open_request.h"
#include "shell/core/shell_text.h"
#include "tests/shell/windows/shell_test_support.h"

#include <gtest/gtest.h>
#include <memory>

using namespace quorvane;
using namespace quorvane::shelltest;

namespace {

const std::string token(64, 'c');

HRESULT invoke(IContextMenu *menu, const char *verb)
{
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
}

std::string utf8(const std::wstring &text)
{
    // wchar_t has 16 bits on Windows, so the units carry over unchanged and surrogate pairs stay
    // intact. Text that toUtf8 cannot convert yields the placeholder.
    return toUtf8(std::u16string(text.begin(), text.end())).value_or("(not UTF-8)");
}

std::u16string utf16(const std::wstring &text)
{
    return std::u16string(text.begin(), text.end());
}

// The menu object holds one reference, which TearDown releases if creation succeeded.
class ShellHandOff : public ::testing::Test
{
protected:
    PrivateTempFolder temp;
    IContextMenu *menu = createMenu();

    void SetUp() override { ASSERT_NE(menu, nullptr); }
    void TearDown() override
    {
        if (menu)
            menu->Release();
    }

    // The stub's lines once a pair is handed off the way the case sets up.
    std::vector<std::wstring> launchedFor(const std::vector<std::wstring> &pair)
    {
        // The stub is set up before the command so that its report cannot be missed. If nothing
        // starts, the caller gets a single line, which fails its check for four.
        StubProgram stub(temp);
        EXPECT_EQ(initializeWithPaths(menu, pair), S_OK);
        EXPECT_EQ(invoke(menu, "quorvane.compare2"), S_OK);
        return stub.wait().value_or(std::vector<std::wstring>{L"(did not start)"});
    }
};

TEST_F(ShellHandOff, selectLeftWritesThePathsUtf8Bytes)
{
    const std::wstring path = L"C:\\Users\\Zo\u00eb\\\u65e5\u672c\\a \U0001F600.txt";
    ASSERT_EQ(initializeWithPaths(menu, {path}), S_OK);
    EXPECT_EQ(invoke(menu, "quorvane.selectleft"), S_OK);
    EXPECT_EQ(readBytes(temp.file(L"quorvane_left.txt")), utf8(path));

    // With two paths it has nothing to do, and says S_OK.
    ASSERT_EQ(initializeWithPaths(menu, {L"C:\\x", L"C:\\y"}), S_OK);
    EXPECT_EQ(invoke(menu, "quorvane.selectleft"), S_OK);
    // The first path is still there, so the command with two items neither overwrote nor cleared
    // the file.
    EXPECT_EQ(readBytes(temp.file(L"quorvane_left.txt")), utf8(path));
}

TEST_F(ShellHandOff, compareWithLeftSendsTheExactLineAndForgetsTheLeft)
{
    const std::wstring left = L"C:\\left dir\\\"odd\" \u00e9.txt";
    const std::wstring right = L"D:\\right\\";
    // The stored path ends in CR LF, which must not reach the request line.
    writeBytes(temp.file(L"quorvane_left.txt"), utf8(left) + "\r\n");
    TestListener listener(TestListener::Answer::rightMac, token);
    listener.publish(temp, token);
    // Set up only to show that it does not run: a listener that answers with the right MAC leaves
    // nothing to start.
    StubProgram stub(temp);

    ASSERT_EQ(initializeWithPaths(menu, {right}), S_OK);
    EXPECT_EQ(invoke(menu, "quorvane.compare"), S_OK);
    const std::string line = listener.receivedLine();
    const std::string nonce = nonceOf(line);
    EXPECT_EQ(nonce.size(), 64u);
    // The extension picks the nonce, so the expected line is rebuilt around the one received.
    // Encoding it again with the shared token then checks every byte.
    EXPECT_EQ(line, encodeOpenRequestLine(utf8(left), utf8(right), nonce, token));
    EXPECT_FALSE(fileExists(temp.file(L"quorvane_left.txt")));
    EXPECT_FALSE(stub.ranWithin(1000));
}

TEST_F(ShellHandOff, squattersWithoutTheRightMacMakeItStartTheProgram)
{
    for (TestListener::Answer answer :
         {TestListener::Answer::noMac, TestListener::Answer::wrongMac}) {
        // A folder for each answer keeps the published files and the stub's output of one round
        // out of the next.
        PrivateTempFolder folder;
        TestListener listener(answer, token);
        listener.publish(folder, token);
        StubProgram stub(folder);
        ASSERT_EQ(initializeWithPaths(menu, {L"C:\\a.txt", L"C:\\b.txt"}), S_OK);
        EXPECT_EQ(invoke(menu, "quorvane.compare2"), S_OK);
        EXPECT_FALSE(listener.receivedLine().empty()); // the request did go out
        const auto lines = stub.wait();
        ASSERT_TRUE(lines.has_value());
        // The four lines are the raw command line, the program's path and the two compared paths.
        EXPECT_EQ(lines->size(), 4u);
    }
}

TEST_F(ShellHandOff, withoutAnAnsweringInstanceTheProgramGetsExactlyThePaths)
{
    // A pair that crosses every quoting rule, and a name UTF-8 cannot hold.
    const std::vector<std::vector<std::wstring>> pairs = {
        {L"C:\\My Files\\left side.txt", L"C:\\"},
        {L"C:\\tab\there\\", L"\\\\server\\share\\x\\\\"},
        {L"C:\\\u00fcber\\\u6587\u4ef6.txt", L"C:\\emoji \U0001F600"},
        {std::wstring(L"C:\\lone ") + wchar_t(0xD800) + L".txt", L"C:\\b"},
    };
    const std::wstring exe = programFolder() + L"quorvane_shell_stub.exe";
    // With none, the published port has no listener behind it; with silent, a listener takes the
    // connection but does not answer; with wrongToken, the listener signs with one token while
    // another is published.
    enum class Peer { none, silent, wrongToken };
    // The first peer runs all four pairs and the other two run only the first pair, so the program
    // is started six times.
    for (const Peer peer : {Peer::none, Peer::silent, Peer::wrongToken}) {
        for (const auto &pair : pairs) {
            SCOPED_TRACE(int(peer));
            // Output left by the pair before could otherwise be taken for this one's.
            DeleteFileW(temp.file(L"stub_output.txt").c_str());
            std::unique_ptr<TestListener> listener;
            if (peer == Peer::none) {
                publishUnusedPort(temp, token);
            } else {
                listener = std::make_unique<TestListener>(peer == Peer::silent
                                                              ? TestListener::Answer::silent
                                                              : TestListener::Answer::rightMac,
                                                          token);
                listener->publish(temp, peer == Peer::wrongToken ? std::string(64, 'd') : token);
            }
            const std::vector<std::wstring> lines = launchedFor(pair);
            ASSERT_EQ(lines.size(), 4u) << utf8(lines.front());
            // The first line shows the quoting as written and the others show how it was parsed
            // back, so both directions are covered. The comparison stays in UTF-16 because the
            // lone 0xD800 has no UTF-8 form.
            EXPECT_EQ(utf16(lines[0]),
                      launchCommandLine(utf16(exe), utf16(pair[0]), utf16(pair[1])));
            EXPECT_EQ(lines[1], exe);
            EXPECT_EQ(lines[2], pair[0]);
            EXPECT_EQ(lines[3], pair[1]);
            if (peer != Peer::none)
                break; // the quoting is the same whoever failed to answer
        }
    }
}

TEST_F(ShellHandOff, exePathWithForwardSlashesStillStartsTheProgram)
{
    StubProgram stub(temp);
    std::wstring exe = programFolder() + L"quorvane_shell_stub.exe";
    for (wchar_t &c : exe)
        if (c == L'\\')
            c = L'/';
    // Set after the stub is constructed, so that the path with forward slashes is the one in force
    // when the command runs.
    setExePath(exe);
    ASSERT_EQ(initializeWithPaths(menu, {L"C:\\a", L"C:\\b"}), S_OK);
    EXPECT_EQ(invoke(menu, "quorvane.compare2"), S_OK);
    const auto lines = stub.wait();
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 4u);
    EXPECT_EQ((*lines)[2], L"C:\\a");
}

TEST_F(ShellHandOff, missingExePathStartsNothing)
{
    StubProgram stub(temp);
    // Deleted after the stub is constructed, so the setting is missing when the command looks for
    // it.
    deleteExePath();
    ASSERT_EQ(initializeWithPaths(menu, {L"C:\\a", L"C:\\b"}), S_OK);
    // The command still answers S_OK, so only the stub can show that nothing started.
    EXPECT_EQ(invoke(menu, "quorvane.compare2"), S_OK);
    EXPECT_FALSE(stub.ranWithin(1500));
}

} // namespace
