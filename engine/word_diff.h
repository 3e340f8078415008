#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvane {

struct WordDiffToken
{
    QString text;
    bool changed = false;

    friend bool operator==(const WordDiffToken &, const WordDiffToken &) = default;
};

// Above this many cells of the token table a line pair is not aligned: every
// token of the requested side counts as changed.
inline constexpr long long maxWordDiffCells = 4'000'000;

// Runs of ASCII word characters, and every other character (a surrogate pair
// counts as one) on its own; the tokens concatenate to the line.
QStringList tokenizeWords(const QString &line);

// The tokens of one side (left when `leftSide`), in reading order, flagged
// where they are not part of a longest common token sequence. No options apply.
QList<WordDiffToken> computeWordDiff(const QString &left, const QString &right, bool leftSide);

} // namespace quorvane
