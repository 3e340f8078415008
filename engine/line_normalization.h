#pragma once

#include "engine/diff_model.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace quorvane {

using IgnorePatternList = QList<QRegularExpression>;

// The comparison key shared by every line that an ignore pattern matches.
const QString &ignoredLineKey();

// The key under which a raw line is compared; the raw line itself when no
// option applies.
QString normalizeLineForCompare(const QString &line, const DiffOptions &options);
// The same with the pattern list already looked up, for loops over many lines.
QString normalizeLineForCompare(const QString &line, const DiffOptions &options,
                                const IgnorePatternList &patterns);

// The compiled list of a pattern text from this thread's cache (compiled on first
// use; invalid lines are therefore reported once per distinct text and thread).
const IgnorePatternList &ignorePatternsFor(const QString &patternText);

// One pattern per non-blank line; lines that do not compile are logged as
// warnings and skipped.
IgnorePatternList compileIgnorePatterns(const QString &patternText);

// The white-space tests of the normaliser, shared with other text levelling.
bool isPatternWhitespace(QChar c); // the regular-expression class \s
bool isTrimWhitespace(QChar c);    // what trimming removes at the ends

} // namespace quorvane
