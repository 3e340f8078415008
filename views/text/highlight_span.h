#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>

namespace quorvane {

// One syntax-coloured piece of a line; the pieces of a line give back its text.
struct HighlightSpan
{
    QString text;
    std::optional<QColor> colour; // none: the line's own colour
    bool bold = false;
    bool italic = false;

    friend bool operator==(const HighlightSpan &, const HighlightSpan &) = default;
};

// Per line of one side, shared so that views compare them by identity.
using SideHighlights = std::shared_ptr<const QVector<QList<HighlightSpan>>>;

} // namespace quorvane
