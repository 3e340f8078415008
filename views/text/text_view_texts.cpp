#include "views/text/text_view_texts.h"

#include "l10n/app_localizations.h"

namespace quorvane::texts {

namespace {

// A key the catalogue does not hold yet falls back to its English text.
QString lookup(const char *key, const QString &english, std::initializer_list<MessageArg> args)
{
    const std::optional<MessageId> id = AppLocalizations::messageIdForKey(QLatin1String(key));
    if (!id)
        return english;
    const AppLocalizations &l10n = AppLocalizations::current();
    return args.size() == 0 ? l10n.constantText(*id) : l10n.formatMessage(*id, args);
}

} // namespace

QString diffStatsCaption()
{
    return lookup("diffStatsCaption", QString::fromUtf8("DIFF STATS"), {});
}

QString changedCount(int count)
{
    return lookup("changedCount", QString::fromUtf8("~%1 changed").arg(count), {MessageArg(count)});
}

QString movedCount(int count)
{
    return lookup("movedCount", QString::fromUtf8("⇕%1 moved").arg(count), {MessageArg(count)});
}

QString unchangedCount(int count)
{
    return lookup("unchangedCount", QString::fromUtf8("%1 unchanged").arg(count),
                  {MessageArg(count)});
}

QString totalCount(int count)
{
    return lookup("totalCount", QString::fromUtf8("%1 total").arg(count), {MessageArg(count)});
}

QString previousChangeTooltip()
{
    return lookup("previousChangeTooltip", QString::fromUtf8("Previous change (Shift+F7)"), {});
}

QString nextChangeTooltip()
{
    return lookup("nextChangeTooltip", QString::fromUtf8("Next change (F7)"), {});
}

QString expandAllFolds()
{
    return lookup("expandAllFolds", QString::fromUtf8("Expand all"), {});
}

QString collapseAllFolds()
{
    return lookup("collapseAllFolds", QString::fromUtf8("Collapse all"), {});
}

QString linesUnchanged(int count)
{
    return lookup("linesUnchanged", QString::fromUtf8("··· %1 lines unchanged ···").arg(count),
                  {MessageArg(count)});
}

QString applyBlockRight()
{
    return lookup("applyBlockRight", QString::fromUtf8("Apply block ➜"), {});
}

QString applyBlockLeft()
{
    return lookup("applyBlockLeft", QString::fromUtf8("Apply block ⬅"), {});
}

QString copyLineRight()
{
    return lookup("copyLineRight", QString::fromUtf8("Copy line ➜"), {});
}

QString copyLineLeft()
{
    return lookup("copyLineLeft", QString::fromUtf8("Copy line ⬅"), {});
}

QString applySelectionRight()
{
    return lookup("applySelectionRight", QString::fromUtf8("Apply selection ➜"), {});
}

QString applySelectionLeft()
{
    return lookup("applySelectionLeft", QString::fromUtf8("Apply selection ⬅"), {});
}

QString copyFailed(const QString &text)
{
    return lookup("copyFailed", QString::fromUtf8("Copy failed: %1").arg(text), {MessageArg(text)});
}

QString copyBlockLeftToRight()
{
    return lookup("copyBlockLeftToRight", QString::fromUtf8("Copy left ➜ right"), {});
}

QString copyBlockRightToLeft()
{
    return lookup("copyBlockRightToLeft", QString::fromUtf8("Copy right ➜ left"), {});
}

QString exportLabel()
{
    return lookup("export", QString::fromUtf8("Export"), {});
}

QString bookmarks()
{
    return lookup("bookmarks", QString::fromUtf8("Bookmarks"), {});
}

QString readingFiles()
{
    return lookup("readingFiles", QString::fromUtf8("Reading files…"), {});
}

QString computingDiff()
{
    return lookup("computingDiff", QString::fromUtf8("Computing diff…"), {});
}

QString applyingSyntaxHighlighting()
{
    return lookup("applyingSyntaxHighlighting", QString::fromUtf8("Applying syntax highlighting…"),
                  {});
}

QString comparingFiles()
{
    return lookup("comparingFiles", QString::fromUtf8("Comparing files…"), {});
}

QString failedToReadFiles()
{
    return lookup("failedToReadFiles", QString::fromUtf8("Failed to read one or both files."), {});
}

QString errorWithDetail(const QString &text)
{
    return lookup("errorWithDetail", QString::fromUtf8("Error: %1").arg(text), {MessageArg(text)});
}

QString ignoreCaseTooltip()
{
    return lookup("ignoreCaseTooltip", QString::fromUtf8("Ignore case differences"), {});
}

QString ignoreLineEndingsTooltip()
{
    return lookup("ignoreLineEndingsTooltip",
                  QString::fromUtf8("Ignore line ending differences (CR/LF)"), {});
}

QString ignoreTrailingWhitespaceTooltip()
{
    return lookup("ignoreTrailingWhitespaceTooltip",
                  QString::fromUtf8("Ignore trailing whitespace"), {});
}

QString ignoreAllWhitespaceTooltip()
{
    return lookup("ignoreAllWhitespaceTooltip",
                  QString::fromUtf8("Ignore all whitespace differences"), {});
}

QString movesChip()
{
    return lookup("movesChip", QString::fromUtf8("Moves"), {});
}

QString movesTooltip()
{
    return lookup("movesTooltip",
                  QString::fromUtf8(
                      "Detect moved blocks (lines removed from one place and added at another)"),
                  {});
}

QString clearAnchorsTooltip()
{
    return lookup("clearAnchorsTooltip", QString::fromUtf8("Clear all anchor pairs"), {});
}

QString clearAnchorsButton()
{
    return lookup("clearAnchorsButton", QString::fromUtf8("× Anchors"), {});
}

QString optionsChip()
{
    return lookup("optionsChip", QString::fromUtf8("Options"), {});
}

QString optionsChipTooltip()
{
    return lookup("optionsChipTooltip", QString::fromUtf8("View and diff display options"), {});
}

QString viewOptionsTitle()
{
    return lookup("viewOptionsTitle", QString::fromUtf8("View Options"), {});
}

QString wrapLongLines()
{
    return lookup("wrapLongLines", QString::fromUtf8("↵  Wrap long lines"), {});
}

QString showWhitespace()
{
    return lookup("showWhitespace", QString::fromUtf8("·➞ Show whitespace"), {});
}

QString patternsSection()
{
    return lookup("patternsSection", QString::fromUtf8("Patterns"), {});
}

QString patternsHint()
{
    return lookup("patternsHint",
                  QString::fromUtf8("One regex pattern per line\ne.g. ^#.*$ to ignore comments"),
                  {});
}

QString cancel()
{
    return lookup("cancel", QString::fromUtf8("Cancel"), {});
}

QString apply()
{
    return lookup("apply", QString::fromUtf8("Apply"), {});
}

QString invalidPattern(const QString &text)
{
    return lookup("invalidPattern", QString::fromUtf8("Invalid pattern: %1").arg(text),
                  {MessageArg(text)});
}

QString algorithmMyers()
{
    return lookup("algorithmMyers", QString::fromUtf8("Myers"), {});
}

QString algorithmPatience()
{
    return lookup("algorithmPatience", QString::fromUtf8("Patience"), {});
}

QString algorithmHistogram()
{
    return lookup("algorithmHistogram", QString::fromUtf8("Histogram"), {});
}

QString algorithmSemantic()
{
    return lookup("algorithmSemantic", QString::fromUtf8("Semantic"), {});
}

QString myersDescription()
{
    return lookup("myersDescription",
                  QString::fromUtf8("Guarantees the shortest possible edit script. Can be slow on "
                                    "large files with many changes."),
                  {});
}

QString patienceDescription()
{
    return lookup("patienceDescription",
                  QString::fromUtf8("Anchors on lines unique to each side. Clean diffs for code "
                                    "with distinct function or class boundaries."),
                  {});
}

QString histogramDescription()
{
    return lookup("histogramDescription",
                  QString::fromUtf8("Anchors on the rarest shared lines. Handles repeated patterns "
                                    "(imports, braces) better than Patience. Default."),
                  {});
}

QString semanticDescription()
{
    return lookup("semanticDescription",
                  QString::fromUtf8("Parses source files into abstract syntax trees and diffs at "
                                    "the AST node level, ignoring formatting-only changes."),
                  {});
}

QString semanticUnavailable()
{
    return lookup(
        "semanticUnavailable",
        QString::fromUtf8("Semantic diff is not available for this file type. Supported languages: "
                          "Dart, Python, JavaScript, TypeScript, Rust, Go, Java, C, C++."),
        {});
}

QString reinterpretEncodingTooltip()
{
    return lookup("reinterpretEncodingTooltip",
                  QString::fromUtf8("Re-interpret file with a different encoding"), {});
}

QString encodingAuto()
{
    return lookup("encodingAuto", QString::fromUtf8("Auto"), {});
}

QString discardMyChanges()
{
    return lookup("discardMyChanges", QStringLiteral("Discard my changes"), {});
}

QString statusLabel(int status)
{
    switch (status) {
    case 1:
        return lookup("statusLabelAdded", QStringLiteral("RIGHT ONLY"), {});
    case 2:
        return lookup("statusLabelRemoved", QStringLiteral("LEFT ONLY"), {});
    case 3:
        return lookup("statusLabelModified", QStringLiteral("MODIFIED"), {});
    case 4:
        return lookup("statusLabelMoved", QStringLiteral("MOVED"), {});
    default:
        return lookup("statusLabelSame", QStringLiteral("SAME"), {});
    }
}

} // namespace quorvane::texts
