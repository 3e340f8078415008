/*
 * Checks what the extension adds to a context menu for a given selection. Each test initialises
 * one menu object with paths, lets it fill a fresh popup through queryMenu and compares the first
 * item's text, identifier, verb or bitmap with what the selection calls for. The remembered left
 * path, kept in quorvane_left.txt in a private temporary folder, is the second input: it decides
 * whether a single item offers to be set as left or to be compared. Writing or deleting that file
 * must therefore come before the query.
 */
#include "shell/core/menu_icon_geometry.h"
#include "tests/shell/windows/drop_data_object.h"
#include "tests/shell/windows/shell_test_support.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::shelltest;

namespace {

// Not zero, so that an item added at offset 0 is seen to get 100 and not the bare offset.
constexpr UINT firstCommand = 100;

// A copy of the first item's data that remains usable after the popup is destroyed. With an empty
// menu the fields keep their defaults. The bitmap is a borrowed handle, not one to delete.
struct MenuRead
{
    UINT count = 0;
    UINT identifier = 0;
    std::wstring text;
    HBITMAP bitmap = nullptr;
};

MenuRead readMenu(HMENU menu)
{
    MenuRead read;
    // A failed count is -1, which turns into a huge unsigned number and so matches no expected
    // count.
    read.count = UINT(GetMenuItemCount(menu));
    if (read.count == 0)
        return read;
    wchar_t text[256] = {};
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP;
    item.dwTypeData = text;
    // The size is in characters and includes the terminating null, so up to 255 characters of text
    // are read.
    item.cch = 256;
    if (GetMenuItemInfoW(menu, 0, TRUE, &item)) {
        read.identifier = item.wID;
        read.text = text;
        read.bitmap = item.hbmpItem;
    }
    return read;
}

// Adds the menu's items to a fresh popup menu and reads the first back.
MenuRead queryMenu(IContextMenu *menu, UINT flags = CMF_NORMAL, HRESULT *result = nullptr)
{
    HMENU popup = CreatePopupMenu();
    const HRESULT answer = menu->QueryContextMenu(popup, 0, firstCommand, firstCommand + 10, flags);
    if (result)
        *result = answer;
    MenuRead read = readMenu(popup);
    // DestroyMenu does not free a bitmap attached to an item, so the handle in read can still be
    // examined.
    DestroyMenu(popup);
    return read;
}

std::wstring verbOf(IContextMenu *menu)
{
    wchar_t verb[64] = {};
    // With GCS_VERBW the handler writes wide characters although the parameter is a CHAR pointer,
    // hence the cast; 64 counts characters, not bytes.
    if (menu->GetCommandString(0, GCS_VERBW, nullptr, reinterpret_cast<CHAR *>(verb), 64) != S_OK)
        return L"(failed)";
    return verb;
}

// Gives each test a private temporary folder and one menu object whose single reference TearDown
// releases. temp is declared before menu, so the folder is in place when the object is made.
class ShellContextMenu : public ::testing::Test
{
protected:
    PrivateTempFolder temp;
    IContextMenu *menu = createMenu();

    void SetUp() override
    {
        ASSERT_NE(menu, nullptr);
        // A CF_HDROP block carries paths alone and does not say which are folders, so the items
        // have to exist on disk for the folder wording to be tested.
        CreateDirectoryW(temp.file(L"folder one").c_str(), nullptr);
        CreateDirectoryW(temp.file(L"folder two").c_str(), nullptr);
        writeBytes(temp.file(L"a.txt"), "a");
        writeBytes(temp.file(L"b.txt"), "b");
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when menu can be null.
        if (menu)
            menu->Release();
        RemoveDirectoryW(temp.file(L"folder one").c_str());
        RemoveDirectoryW(temp.file(L"folder two").c_str());
    }
};

TEST_F(ShellContextMenu, itemTextVerbAndIdentifierFollowTheSelection)
{
    // The name is 30 characters long and must appear uncut in the item text. No such file is
    // created, since only the path is needed.
    const std::wstring remembered = temp.file(L"a_name_of_exactly_thirty_chars");
    struct Case
    {
        std::vector<std::wstring> paths;
        bool rememberLeft;
        std::wstring text;
        std::wstring verb;
    };
    // With two items selected, a remembered left makes no difference, as the fifth case shows. A
    // file paired with a folder gets the plain wording, and only two folders get the folder
    // wording.
    const Case cases[] = {
        {{temp.file(L"a.txt")}, false, L"Set as left in Quorvane", L"quorvane.selectleft"},
        {{temp.file(L"folder one")},
         false,
         L"Set folder as left in Quorvane",
         L"quorvane.selectleft"},
        {{temp.file(L"a.txt")},
         true,
         L"Compare with \u2018a_name_of_exactly_thirty_chars\u2019 in Quorvane",
         L"quorvane.compare"},
        {{temp.file(L"a.txt"), temp.file(L"b.txt")},
         false,
         L"Compare in Quorvane",
         L"quorvane.compare2"},
        {{temp.file(L"folder one"), temp.file(L"folder two")},
         true,
         L"Compare folders in Quorvane",
         L"quorvane.compare2"},
        {{temp.file(L"a.txt"), temp.file(L"folder one")},
         false,
         L"Compare in Quorvane",
         L"quorvane.compare2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // A left file from an earlier case would turn "Set as left" into "Compare with", so each
        // case starts without one.
        DeleteFileW(temp.file(L"quorvane_left.txt").c_str());
        if (c.rememberLeft) {
            const std::string bytes(remembered.begin(), remembered.end());
            writeBytes(temp.file(L"quorvane_left.txt"), bytes);
        }
        // The same object is initialised again for each case, so a new selection must fully
        // replace the one before.
        ASSERT_EQ(initializeWithPaths(menu, c.paths), S_OK);
        HRESULT result = E_FAIL;
        const MenuRead read = queryMenu(menu, CMF_NORMAL, &result);
        // QueryContextMenu returns the highest command offset used plus one: a single item at
        // offset 0 gives 1, and an untouched menu gives 0.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(read.count, 1u);
        EXPECT_EQ(read.identifier, firstCommand);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(verbOf(menu), c.verb);
    }
}

TEST_F(ShellContextMenu, addsNothingForDefaultOnlyOrThreeItems)
{
    ASSERT_EQ(initializeWithPaths(menu, {temp.file(L"a.txt")}), S_OK);
    HRESULT result = E_FAIL;
    // This single file gets an item under CMF_NORMAL, so the flag alone accounts for the empty
    // menu.
    EXPECT_EQ(queryMenu(menu, CMF_DEFAULTONLY, &result).count, 0u);
    EXPECT_EQ(result, 0);

    ASSERT_EQ(initializeWithPaths(
                  menu, {temp.file(L"a.txt"), temp.file(L"b.txt"), temp.file(L"folder one")}),
              S_OK);
    EXPECT_EQ(queryMenu(menu, CMF_NORMAL, &result).count, 0u);
    EXPECT_EQ(result, 0);
}

TEST_F(ShellContextMenu, initializeFromTheFolderBackground)
{
    IShellExtInit *init = nullptr;
    ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, reinterpret_cast<void **>(&init)), S_OK);
    // Neither a folder nor a data object is given, so there is no selection to take.
    EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);

    std::wstring folder = temp.file(L"folder one");
    PIDLIST_ABSOLUTE list = ILCreateFromPathW(folder.c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(init->Initialize(list, nullptr, nullptr), S_OK);
    // Freed before the menu is queried, so the object must have taken the path out of the list
    // during Initialize.
    ILFree(list);
    init->Release();
    EXPECT_EQ(queryMenu(menu).text, L"Set folder as left in Quorvane");

    // The background's path is what select-left remembers.
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof info;
    info.lpVerb = "quorvane.selectleft";
    EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
    // Copying each wide character into one byte equals the stored UTF-8 only while the path is
    // plain ASCII.
    const std::string expected(folder.begin(), folder.end());
    EXPECT_EQ(readBytes(temp.file(L"quorvane_left.txt")), expected);
}

TEST_F(ShellContextMenu, dataObjectFailuresAreReported)
{
    IShellExtInit *init = nullptr;
    ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, reinterpret_cast<void **>(&init)), S_OK);
    // GetData succeeds and serves a block with no paths in it, so the failure comes from the empty
    // list and not from a refused format.
    DropData empty({});
    EXPECT_EQ(init->Initialize(nullptr, &empty, nullptr), E_FAIL);
    init->Release();
    EXPECT_EQ(queryMenu(menu).count, 0u);
}

TEST_F(ShellContextMenu, itemBitmapIsTheTriangleInTheStateColour)
{
    struct Case
    {
        std::vector<std::wstring> paths;
        RgbColour colour;
        IconShape shape;
    };
    const Case cases[] = {
        {{temp.file(L"a.txt")}, {34, 211, 238}, IconShape::left},
        {{temp.file(L"a.txt"), temp.file(L"b.txt")}, {21, 128, 61}, IconShape::up},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(initializeWithPaths(menu, c.paths), S_OK);
        const MenuRead read = queryMenu(menu);
        ASSERT_NE(read.bitmap, nullptr);
        DIBSECTION section = {};
        // GetObjectW returns the size of a DIBSECTION only for a DIB section; another bitmap
        // yields the smaller BITMAP, without pixels to read.
        ASSERT_EQ(GetObjectW(read.bitmap, sizeof section, &section), int(sizeof section));
        const int size = GetSystemMetrics(SM_CXSMICON);
        EXPECT_EQ(section.dsBm.bmWidth, size);
        EXPECT_EQ(section.dsBm.bmHeight, size);
        EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
        // Rows of 32-bit pixels need no padding, so the pixel at x, y is element y * size + x.
        const auto *pixels = static_cast<const std::uint32_t *>(section.dsBm.bmBits);
        ASSERT_NE(pixels, nullptr);
        const std::uint32_t opaque = menuIconPixel(c.colour);
        int coloured = 0;
        for (int i = 0; i < size * size; ++i) {
            // Each pixel is either fully transparent or the full state colour, with no blended
            // edge.
            EXPECT_TRUE(pixels[i] == 0 || pixels[i] == opaque) << i << ": " << pixels[i];
            coloured += pixels[i] == opaque;
        }
        // The triangle's centroid is filled, the corners are not.
        const auto triangle = menuIconTriangle(c.shape, size);
        const int cx = (triangle[0].x + triangle[1].x + triangle[2].x) / 3;
        const int cy = (triangle[0].y + triangle[1].y + triangle[2].y) / 3;
        EXPECT_EQ(pixels[cy * size + cx], opaque);
        EXPECT_EQ(pixels[0], 0u);
        EXPECT_EQ(pixels[size * size - 1], 0u);
        // The triangle must fill more than a quarter of the square: at size 16, more than 64 of
        // 256 pixels.
        EXPECT_GT(coloured, size * size / 4);
        if (c.shape == IconShape::up) {
            // Top-down rows: the apex is in the first rows of memory.
            const auto rowCount = [&](int y) {
                int n = 0;
                for (int x = 0; x < size; ++x)
                    n += pixels[y * size + x] == opaque;
                return n;
            };
            // A triangle pointing up widens downwards. At size 16, row 2 must hold fewer filled
            // pixels than row 12; rows stored bottom-up would reverse that.
            EXPECT_LT(rowCount(2), rowCount(size - 4));
        }
    }
}

} // namespace
