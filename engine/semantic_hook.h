#pragma once

#include "engine/diff_model.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace quorvane {

// The structural comparison as the line diff calls it for the `semantic`
// algorithm: rows for the two line lists, or none when it cannot compare them
// (the line diff then runs Myers). The language ids travel in the options.
using SemanticLineDiff = std::function<std::optional<QList<DiffRow>>(
    const QStringList &left, const QStringList &right, const DiffOptions &options)>;

// Installed once by the structural matcher; an empty function removes it.
// Safe to call while diffs run in other threads.
void setSemanticLineDiff(SemanticLineDiff diff);

// The installed function's answer; none when no function is installed.
std::optional<QList<DiffRow>> runSemanticLineDiff(const QStringList &left, const QStringList &right,
                                                  const DiffOptions &options);

} // namespace quorvane
