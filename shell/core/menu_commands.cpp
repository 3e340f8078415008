/*
 * Turns the shell's offsets, type codes and verb strings into a result code plus either text for
 * its buffer or the state to run; the menu has one item, so an offset other than 0 is refused.
 */
#include "shell/core/menu_commands.h"

#include "shell/core/shell_text.h"

namespace quorvane {

MenuState currentMenuState(std::size_t pathCount, bool leftRemembered)
{
    // Any count but 2 lands in the single-path states, unlike menuStateFor, which gives none for 0
    // or 3.
    if (pathCount == 2)
        return MenuState::comparePair;
    return leftRemembered ? MenuState::compareWithLeft : MenuState::selectLeft;
}

CommandString commandStringFor(std::uintptr_t commandOffset, unsigned type, unsigned bufferLength,
                               std::size_t pathCount, bool leftRemembered)
{
    // Tested before the Unicode bit because commandStringValidateW is 6 and contains that bit (4);
    // later it would be answered with text.
    if (type == commandStringValidateA || type == commandStringValidateW)
        return {commandOffset == 0 ? shellOk : shellInvalidArgument, {}};
    if ((type & commandStringUnicode) == 0 || bufferLength == 0 || commandOffset != 0)
        return {shellNotImplemented, {}};
    // Verb and help text alike are the verb, cut to the buffer when needed.
    std::u16string text = asciiToUtf16(menuVerb(currentMenuState(pathCount, leftRemembered)));
    // One unit is kept for the null: a length of 8 leaves 7 units of verb. The zero check above
    // keeps the subtraction from wrapping.
    if (text.size() > bufferLength - 1)
        text.resize(bufferLength - 1);
    text += u'\0';
    return {shellOk, text};
}

CommandChoice commandForVerb(std::string_view verb)
{
    const std::optional<MenuState> state = menuStateForVerb(verb);
    if (!state)
        return {shellInvalidArgument, std::nullopt};
    return {shellOk, state};
}

CommandChoice commandForOffset(std::uintptr_t offset, std::size_t pathCount, bool leftRemembered)
{
    if (offset != 0)
        return {shellInvalidArgument, std::nullopt};
    return {shellOk, currentMenuState(pathCount, leftRemembered)};
}

} // namespace quorvane
