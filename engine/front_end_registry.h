#pragma once

#include "usir_node.h"

#include <QString>
#include <functional>
#include <optional>

namespace quorvane {

// A language front end: the whole source text of one file in, a "usir.file" tree out,
// or none when the text does not parse well enough.
using FrontEndParser = std::function<std::optional<UsirNode>(const QString &source)>;

// Registers (or replaces) the front end of a language id. Normally called once per
// language at start-up; safe to call while workers parse.
void registerFrontEnd(const QString &language, FrontEndParser parser);

// Removes a language's front end (tests use it to restore the registry).
void unregisterFrontEnd(const QString &language);

bool hasFrontEnd(const QString &language);

// Parses through the registered front end. None for a language outside the structural
// set or without a front end,
// for a front end that answers none, and for one that throws (a depth limit, say):
// the caller then falls back to the plain line diff.
std::optional<UsirNode> parseSourceToUsir(const QString &language, const QString &source);

} // namespace quorvane
