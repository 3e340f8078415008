/*
 * Tests the decisions behind the shell menu as plain functions that get the selection as
 * arguments. The number of paths and whether a left path is remembered choose one of three
 * actions, and the item's text, colour, icon and verb follow from that choice. The first four
 * tests pin this in tables, from the item and its shortened name to the string and the action
 * answered for a command. The last two cover the icon: the corners of its triangle and the alpha
 * of its pixels.
 */
#include "shell/core/menu_commands.h"
#include "shell/core/menu_icon_geometry.h"
#include "shell/core/menu_state.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Serves the failure messages only: a unit outside ASCII prints as a question mark, while the
// comparison itself uses the full text.
std::string narrow(const std::u16string &text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

TEST(ShellMenuState, itemFollowsSelectionAndRememberedLeft)
{
    const RgbColour cyan{34, 211, 238}, orange{248, 80, 0}, green{21, 128, 61};
    const std::u16string compareWithX = u"Compare with \u2018x.txt\u2019 in Quorvane";
    struct Case
    {
        const char *selection;
        std::size_t paths;
        bool isFolder;
        bool remembered;
        std::u16string text; // empty: no item
        RgbColour colour;
        IconShape shape;
        std::string_view verb;
    };
    // With one path, the remembered left decides between setting the left side and comparing with
    // it. With two paths it changes nothing, so those rows come in equal pairs. Zero or three
    // paths give no item.
    const Case cases[] = {
        {"one file", 1, false, false, u"Set as left in Quorvane", cyan, IconShape::left,
         "quorvane.selectleft"},
        {"one file", 1, false, true, compareWithX, orange, IconShape::right, "quorvane.compare"},
        {"one folder", 1, true, false, u"Set folder as left in Quorvane", cyan, IconShape::left,
         "quorvane.selectleft"},
        {"one folder", 1, true, true, compareWithX, orange, IconShape::right, "quorvane.compare"},
        // A folder background is one folder path.
        {"background", 1, true, false, u"Set folder as left in Quorvane", cyan, IconShape::left,
         "quorvane.selectleft"},
        {"two files", 2, false, false, u"Compare in Quorvane", green, IconShape::up,
         "quorvane.compare2"},
        {"two files", 2, false, true, u"Compare in Quorvane", green, IconShape::up,
         "quorvane.compare2"},
        {"two folders", 2, true, false, u"Compare folders in Quorvane", green, IconShape::up,
         "quorvane.compare2"},
        {"two folders", 2, true, true, u"Compare folders in Quorvane", green, IconShape::up,
         "quorvane.compare2"},
        // isFolder follows the first path only.
        {"file then folder", 2, false, true, u"Compare in Quorvane", green, IconShape::up,
         "quorvane.compare2"},
        {"three items", 3, false, false, u"", {}, IconShape::left, ""},
        {"three items", 3, true, true, u"", {}, IconShape::left, ""},
        {"nothing", 0, false, true, u"", {}, IconShape::left, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.selection) + (c.remembered ? ", remembered" : ""));
        const auto item = menuItemFor(c.paths, c.isFolder, c.remembered, u"C:\\dir\\x.txt");
        // In rows without an item the colour, shape and verb only fill the struct and are not
        // compared.
        if (c.text.empty()) {
            EXPECT_FALSE(item.has_value());
            continue;
        }
        // Has to end the test on failure, because the lines below dereference the item.
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->text, c.text) << narrow(item->text);
        EXPECT_EQ(item->colour, c.colour);
        EXPECT_EQ(item->shape, c.shape);
        EXPECT_EQ(item->verb, c.verb);
    }
}

TEST(ShellMenuState, rememberedNameIsShortenedToThirtyUnits)
{
    const std::u16string thirty(30, u'n');
    struct Case
    {
        std::u16string path;
        std::u16string shown;
    };
    const Case cases[] = {
        {u"C:\\a\\" + thirty, thirty},
        {u"C:\\a\\" + thirty + u"x", thirty + u"\u2026"},
        {u"C:/a/b.txt", u"b.txt"},
        {u"name only", u"name only"},
        {u"C:\\", u"C:\\"},
        {u"C:\\docs\\", u"docs\\"},
        {u"D:file", u"file"},
        {u"", u""}, // unreadable remembered file: the name part is empty
        // Units, not characters: a surrogate pair counts two.
        {std::u16string(29, u'a') + u"\U0001F600", std::u16string(29, u'a') + u"\xD83D\u2026"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shortenForMenu(c.path, menuNameLength), c.shown) << narrow(c.path);
        // One path with a remembered left gives an item even when the name is empty, so the
        // optional is read without a check.
        EXPECT_EQ(menuItemFor(1, false, true, c.path)->text,
                  u"Compare with \u2018" + c.shown + u"\u2019 in Quorvane");
    }
}

TEST(ShellMenuCommands, commandStringAnswersByTypeOffsetAndBuffer)
{
    // The A types ask for 8-bit text and the W types for UTF-16; in the table below only W types
    // get text back.
    constexpr unsigned verbA = 0, helpA = 1, verbW = 4, helpW = 5;
    struct Case
    {
        std::uintptr_t offset;
        unsigned type;
        unsigned length;
        std::size_t paths;
        bool remembered;
        ShellResult result;
        std::u16string buffer;
    };
    // The validate types turn on the offset and ignore the length: 0 is ok and 1 is an invalid
    // argument. For the other types an A type, an offset of 1 or a length of 0 gives "not
    // implemented" and an empty buffer. The verb and help types of the W form both answer with the
    // verb.
    const Case cases[] = {
        {0, commandStringValidateA, 0, 1, false, shellOk, u""},
        {0, commandStringValidateW, 0, 2, false, shellOk, u""},
        {1, commandStringValidateA, 64, 1, false, shellInvalidArgument, u""},
        {1, commandStringValidateW, 64, 1, false, shellInvalidArgument, u""},
        {0, verbA, 64, 1, false, shellNotImplemented, u""},
        {0, helpA, 64, 1, false, shellNotImplemented, u""},
        {0, verbW, 0, 1, false, shellNotImplemented, u""},
        {1, verbW, 64, 1, false, shellNotImplemented, u""},
        {0, verbW, 64, 1, false, shellOk, std::u16string(u"quorvane.selectleft") + u'\0'},
        {0, verbW, 64, 1, true, shellOk, std::u16string(u"quorvane.compare") + u'\0'},
        {0, verbW, 64, 2, true, shellOk, std::u16string(u"quorvane.compare2") + u'\0'},
        {0, helpW, 64, 2, false, shellOk, std::u16string(u"quorvane.compare2") + u'\0'},
        // Cut to the buffer, always with its null.
        {0, verbW, 9, 1, false, shellOk, std::u16string(u"quorvane") + u'\0'},
        {0, verbW, 1, 1, false, shellOk, std::u16string(1, u'\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " offset " << c.offset << " length " << c.length);
        const CommandString answer =
            commandStringFor(c.offset, c.type, c.length, c.paths, c.remembered);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.buffer, c.buffer);
        // The length counts units and includes the null: 9 leaves room for the 8 units of
        // "quorvane". A longer answer would not fit the buffer that the length describes.
        EXPECT_LE(answer.buffer.size(), c.length);
    }
}

TEST(ShellMenuCommands, invokeRunsTheNamedOrCurrentAction)
{
    EXPECT_EQ(commandForVerb("quorvane.selectleft").action, MenuState::selectLeft);
    EXPECT_EQ(commandForVerb("quorvane.compare").action, MenuState::compareWithLeft);
    EXPECT_EQ(commandForVerb("quorvane.compare2").action, MenuState::comparePair);
    // Verbs are compared whole and with their case, so quorvane.compare3 is not taken for the
    // shorter quorvane.compare, nor the upper-case form for the lower-case one.
    for (const char *verb : {"quorvane.compare3", "open", "", "QUORVANE.COMPARE"}) {
        const CommandChoice choice = commandForVerb(verb);
        EXPECT_EQ(choice.result, shellInvalidArgument) << verb;
        EXPECT_FALSE(choice.action.has_value());
    }
    // "quorvane.compare2" with one path is chosen and then does nothing: S_OK.
    EXPECT_EQ(commandForVerb("quorvane.compare2").result, shellOk);

    struct Case
    {
        std::uintptr_t offset;
        std::size_t paths;
        bool remembered;
        std::optional<MenuState> action;
    };
    // The menu has a single item, so 0 is the one valid offset. The action behind it is worked out
    // from the selection and the remembered left, by the same rule as the item's text.
    const Case cases[] = {
        {0, 1, false, MenuState::selectLeft}, {0, 1, true, MenuState::compareWithLeft},
        {0, 2, true, MenuState::comparePair}, {0, 2, false, MenuState::comparePair},
        {1, 1, false, std::nullopt},          {1, 2, true, std::nullopt},
    };
    for (const Case &c : cases) {
        const CommandChoice choice = commandForOffset(c.offset, c.paths, c.remembered);
        EXPECT_EQ(choice.action, c.action) << c.offset << " " << c.paths;
        // Result and action go together: a chosen action comes with ok, an empty one with an
        // invalid argument.
        EXPECT_EQ(choice.result, c.action ? shellOk : shellInvalidArgument);
    }
}

TEST(ShellMenuIcon, trianglesAtSixteenPixels)
{
    using P = IconPoint;
    // The tip comes first, then the two corners of the base. The other shapes are this one turned
    // by a quarter: left maps (x, y) to (y, 16 - x), so (8, 1) becomes (1, 8) and (1, 13) becomes
    // (13, 15); right maps it to (16 - y, x), so (8, 1) becomes (15, 8).
    EXPECT_EQ(menuIconTriangle(IconShape::up, 16),
              (std::array<P, 3>{P{8, 1}, P{1, 13}, P{15, 13}}));
    EXPECT_EQ(menuIconTriangle(IconShape::left, 16),
              (std::array<P, 3>{P{1, 8}, P{13, 15}, P{13, 1}}));
    EXPECT_EQ(menuIconTriangle(IconShape::right, 16),
              (std::array<P, 3>{P{15, 8}, P{3, 1}, P{3, 15}}));
    // Larger icons keep every vertex inside the bitmap.
    for (int size : {20, 24, 32, 48})
        for (IconShape shape : {IconShape::up, IconShape::left, IconShape::right})
            for (const P &point : menuIconTriangle(shape, size)) {
                EXPECT_GE(point.x, 0);
                EXPECT_LE(point.x, size);
                EXPECT_GE(point.y, 0);
                EXPECT_LE(point.y, size);
            }
}

// The new alpha depends on the three colour bytes alone: FF when one of them is not zero,
// otherwise 0, whatever alpha came in. Pure black therefore counts as background and cannot be a
// visible icon colour.
TEST(ShellMenuIcon, alphaIsOpaqueExactlyWhereColourIs)
{
    EXPECT_EQ(menuIconPixelWithAlpha(0x00000000u), 0x00000000u);
    EXPECT_EQ(menuIconPixelWithAlpha(0x00000001u), 0xFF000001u); // blue
    EXPECT_EQ(menuIconPixelWithAlpha(0x00010000u), 0xFF010000u); // red
    EXPECT_EQ(menuIconPixelWithAlpha(0x0022D3EEu), 0xFF22D3EEu);
    // A stray alpha without colour does not make a pixel visible.
    EXPECT_EQ(menuIconPixelWithAlpha(0x7F000000u), 0x00000000u);
    // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7: 34, 211 and 238 are 22, D3
    // and EE in hex, below an alpha of FF.
    EXPECT_EQ(menuIconPixel({34, 211, 238}), 0xFF22D3EEu);
}

} // namespace
