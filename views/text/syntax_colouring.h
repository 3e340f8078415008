#pragma once

#include "views/text/highlight_span.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <optional>

namespace quorvane {

using HighlightedLines = QVector<QList<HighlightSpan>>;

// The class names the colour maps know, in their order.
const QStringList &highlightClassNames();
// The colour of a class in the dark or the light map; none for a class
// outside the map.
std::optional<QColor> highlightColour(const QString &className, bool dark);
// The class of a highlighter text style (KSyntaxHighlighting::Theme::TextStyle);
// none for the styles that stay uncoloured.
std::optional<QString> highlightClassForStyle(int textStyle);
// The highlighter's definition for a language id; none for an id it has no
// definition for.
std::optional<QString> highlightDefinitionName(const QString &languageId);

// Colours the lines: one span list per input line, whose texts join to give
// the line. None for no lines, an unknown language or any failure. Runs in a
// worker: each thread keeps its own definition repository.
std::optional<HighlightedLines> highlightLines(const QStringList &lines, const QString &languageId,
                                               bool dark);

// Colours both sides of a comparison in two workers at once and hands the
// two answers over together. A newer request drops the answers of an older
// one; nothing arrives once the object is gone.
class SyntaxColouring : public QObject
{
    Q_OBJECT
public:
    explicit SyntaxColouring(QObject *parent = nullptr);

    // A side without a language gets no colours.
    void colour(const QStringList &leftLines, const std::optional<QString> &leftLanguage,
                const QStringList &rightLines, const std::optional<QString> &rightLanguage,
                bool dark);
    // The brightness of the last request, none before the first.
    std::optional<bool> brightness() const { return m_dark; }

signals:
    void coloured(quorvane::SideHighlights left, quorvane::SideHighlights right);

private:
    int m_request = 0;
    std::optional<bool> m_dark;
};

} // namespace quorvane
