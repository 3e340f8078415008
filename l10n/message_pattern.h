#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace quorvane {

// One piece of a catalogue text. A text is literal pieces and arguments
// ("{name}"); a plural argument ("{count, plural, =1{…} one{…} other{…}}")
// holds one sub-text per selector, inside which "#" stands for the count.
struct PatternPiece
{
    enum class Kind { literal, argument, count, plural };
    struct Form;

    Kind kind = Kind::literal;
    QString text; // literal text, or the argument's name
    std::vector<Form> forms;
};

struct PatternPiece::Form
{
    QString
        selector; // "=0", "=1", or a plural category ("zero", "one", "two", "few", "many", "other")
    std::vector<PatternPiece> pieces;
};

struct ParsedPattern
{
    std::vector<PatternPiece> pieces;
    QString error; // empty when the text is well formed
};

ParsedPattern parseMessagePattern(QStringView text);

// The names of every argument a parsed text refers to, each once, in order of first use.
QStringList patternArgumentNames(const std::vector<PatternPiece> &pieces);

// True for the selectors a plural argument may carry.
bool isPluralSelector(QStringView selector);

} // namespace quorvane
