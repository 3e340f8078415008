/*
 * Decides which single item the context menu shows and what it says. The path count and the
 * remembered-left flag select a state in menuStateFor, and menuItemFor fills in the verb, text,
 * colour and shape for that state. The verb strings live in menuVerb alone, and the reverse lookup
 * searches through it, so both directions agree. Nothing here keeps state between calls.
 */
#include "shell/core/menu_state.h"

namespace quorvane {

namespace {

constexpr RgbColour selectLeftColour{34, 211, 238};
constexpr RgbColour compareWithLeftColour{248, 80, 0};
constexpr RgbColour comparePairColour{21, 128, 61};

bool isNameSeparator(char16_t c)
{
    return c == u'\\' || c == u'/' || c == u':';
}

} // namespace

std::optional<MenuState> menuStateFor(std::size_t pathCount, bool leftRemembered)
{
    // Two paths win over a remembered left side, which then plays no part in the choice.
    if (pathCount == 2)
        return MenuState::comparePair;
    if (pathCount != 1)
        return std::nullopt;
    return leftRemembered ? MenuState::compareWithLeft : MenuState::selectLeft;
}

std::string_view menuVerb(MenuState state)
{
    switch (state) {
    case MenuState::selectLeft:
        return "quorvane.selectleft";
    case MenuState::compareWithLeft:
        return "quorvane.compare";
    case MenuState::comparePair:
        return "quorvane.compare2";
    }
    return {};
}

std::optional<MenuState> menuStateForVerb(std::string_view verb)
{
    // The match is exact, case included. A new state has to be added to this list as well, or its
    // verb will not be recognised.
    for (MenuState state :
         {MenuState::selectLeft, MenuState::compareWithLeft, MenuState::comparePair})
        if (verb == menuVerb(state))
            return state;
    return std::nullopt;
}

std::u16string shortenForMenu(std::u16string_view path, std::size_t maxLength)
{
    // The name starts after the last separator that is followed by more than
    // another separator, so "C:\" stays whole and "C:\docs\" names "docs\".
    std::size_t start = 0;
    // The bound leaves out the last unit, so path[i + 1] exists and a trailing separator cannot
    // produce an empty name. An empty path skips the loop and stays empty.
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        if (isNameSeparator(path[i]) && path[i + 1] != u'\\' && path[i + 1] != u'/')
            start = i + 1;
    std::u16string name(path.substr(start));
    if (name.size() > maxLength) {
        name.resize(maxLength);
        // The ellipsis comes on top of the limit: with maxLength 30, a name of 31 units or more
        // becomes 31 units.
        name += u'\u2026';
    }
    return name;
}

std::optional<MenuItem> menuItemFor(std::size_t pathCount, bool isFolder, bool leftRemembered,
                                    std::u16string_view rememberedLeft)
{
    const std::optional<MenuState> state = menuStateFor(pathCount, leftRemembered);
    if (!state)
        return std::nullopt;
    MenuItem item;
    item.state = *state;
    // The view points at a string literal, so it stays valid however long the item is kept.
    item.verb = menuVerb(*state);
    switch (*state) {
    case MenuState::selectLeft:
        item.text = isFolder ? u"Set folder as left in Quorvane" : u"Set as left in Quorvane";
        item.colour = selectLeftColour;
        item.shape = IconShape::left;
        break;
    case MenuState::compareWithLeft:
        item.text = u"Compare with \u2018" + shortenForMenu(rememberedLeft, menuNameLength) +
                    u"\u2019 in Quorvane";
        item.colour = compareWithLeftColour;
        item.shape = IconShape::right;
        break;
    case MenuState::comparePair:
        item.text = isFolder ? u"Compare folders in Quorvane" : u"Compare in Quorvane";
        item.colour = comparePairColour;
        item.shape = IconShape::up;
        break;
    }
    return item;
}

} // namespace quorvane
