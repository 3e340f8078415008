#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The one item the extension adds, chosen by the selection and by whether a
// left side is remembered.
enum class MenuState { selectLeft, compareWithLeft, comparePair };

enum class IconShape { left, right, up };

struct RgbColour
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const RgbColour &) const = default;
};

struct MenuItem
{
    MenuState state = MenuState::selectLeft;
    std::u16string text;
    std::string_view verb;
    RgbColour colour;
    IconShape shape = IconShape::left;

    bool operator==(const MenuItem &) const = default;
};

inline constexpr std::size_t menuNameLength = 30;

// None unless one or two paths are selected.
std::optional<MenuState> menuStateFor(std::size_t pathCount, bool leftRemembered);

std::string_view menuVerb(MenuState state);
std::optional<MenuState> menuStateForVerb(std::string_view verb);

// The file-name part of the path (the whole path when it has none); longer
// than maxLength UTF-16 units, its first maxLength units and "…".
std::u16string shortenForMenu(std::u16string_view path, std::size_t maxLength);

// The item for the selection; rememberedLeft is the remembered path (possibly
// empty) and only read for the compare-with-left item.
std::optional<MenuItem> menuItemFor(std::size_t pathCount, bool isFolder, bool leftRemembered,
                                    std::u16string_view rememberedLeft);

} // namespace quorvane
