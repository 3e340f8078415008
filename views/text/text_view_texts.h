/*
 * Gives the text views one plain function for each piece of interface text, so that callers need
 * neither the catalogue class nor its header. Results are independent QString values in the
 * language current at the time of the call; they do not follow a later language change. The engine
 * header is included for DiffStatus alone, which statusLabel maps to a word.
 */
#pragma once

#include "engine/diff_model.h"

#include <QString>

namespace quorvane::texts {

// Catalogue look-ups of the text screens, in the user's language.
QString diffStatsCaption();
QString changedCount(int count);
QString movedCount(int count);
QString unchangedCount(int count);
QString totalCount(int count);
QString previousChangeTooltip();
QString nextChangeTooltip();
QString expandAllFolds();
QString collapseAllFolds();
QString linesUnchanged(int count);
QString applyBlockRight();
QString applyBlockLeft();
QString copyLineRight();
QString copyLineLeft();
QString applySelectionRight();
QString applySelectionLeft();
// Takes the failure's detail only; the surrounding sentence comes from the catalogue.
QString copyFailed(const QString &error);
QString copyBlockLeftToRight();
QString copyBlockRightToLeft();
QString exportLabel();
QString bookmarks();
QString searchHint();
QString searchNoResults();
// Expects the position before the total; two ints swapped by mistake would still compile.
QString searchHitCounter(int current, int total);
QString previousMatchTooltip();
QString nextMatchTooltip();
QString closeSearchTooltip();

QString readingFiles();
QString computingDiff();
QString applyingSyntaxHighlighting();
QString comparingFiles();
QString failedToReadFiles();
QString linesPairedByPosition();
QString structuralComparisonFellBack();
QString errorWithDetail(const QString &error);
QString ignoreCaseTooltip();
QString ignoreLineEndingsTooltip();
QString ignoreTrailingWhitespaceTooltip();
QString ignoreAllWhitespaceTooltip();
QString movesChip();
QString movesTooltip();
QString clearAnchorsTooltip();
QString clearAnchorsButton();
QString optionsChip();
QString optionsChipTooltip();
QString viewOptionsTitle();
QString wrapLongLines();
QString showWhitespace();
QString patternsSection();
QString patternsHint();
QString cancel();
QString apply();
QString invalidPattern(const QString &pattern);
QString algorithmMyers();
QString algorithmPatience();
QString algorithmHistogram();
QString algorithmSemantic();
QString myersDescription();
QString patienceDescription();
QString histogramDescription();
QString semanticDescription();
QString semanticUnavailable();
QString reinterpretEncodingTooltip();
QString encodingAuto();
QString discardMyChanges();
// Accepts every DiffStatus, including same, so callers need no special case for unchanged rows.
QString statusLabel(DiffStatus status);
QString lockSyncScroll();
QString unlockSyncScroll();
// Takes the number to display, not a row index.
QString bookmarkLineLabel(int line, const QString &text);

} // namespace quorvane::texts
