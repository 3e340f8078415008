/*
 * Turns each request for interface text into one look-up in the localization catalogue and returns
 * the resulting string by value. Every call goes through l10n(), which asks for the current
 * catalogue again, and nothing is kept between calls. A widget that stores a returned string
 * therefore keeps the old wording after a language change until it asks again. Numbers and
 * inserted texts pass through unchecked, and only statusLabel chooses between several entries.
 */
#include "views/text/text_view_texts.h"

#include "l10n/app_localizations.h"

namespace quorvane::texts {

namespace {

// Fetches the catalogue on each call instead of holding it in a static: a reference kept from the
// first call could go on giving the wording of a language the user has since left.
const AppLocalizations &l10n()
{
    return AppLocalizations::current();
}

} // namespace

QString diffStatsCaption()
{
    return l10n().diffStatsCaption();
}

// The count is passed on as a number, with no check for zero or negative values, so how it is
// worded is left entirely to the catalogue entry.
QString changedCount(int count)
{
    return l10n().changedCount(count);
}

QString movedCount(int count)
{
    return l10n().movedCount(count);
}

QString unchangedCount(int count)
{
    return l10n().unchangedCount(count);
}

QString totalCount(int count)
{
    return l10n().totalCount(count);
}

QString previousChangeTooltip()
{
    return l10n().previousChangeTooltip();
}

QString nextChangeTooltip()
{
    return l10n().nextChangeTooltip();
}

QString expandAllFolds()
{
    return l10n().expandAllFolds();
}

QString collapseAllFolds()
{
    return l10n().collapseAllFolds();
}

QString linesUnchanged(int count)
{
    return l10n().linesUnchanged(count);
}

QString applyBlockRight()
{
    return l10n().applyBlockRight();
}

QString applyBlockLeft()
{
    return l10n().applyBlockLeft();
}

QString copyLineRight()
{
    return l10n().copyLineRight();
}

QString copyLineLeft()
{
    return l10n().copyLineLeft();
}

QString applySelectionRight()
{
    return l10n().applySelectionRight();
}

QString applySelectionLeft()
{
    return l10n().applySelectionLeft();
}

// The text is the detail of the failure and is handed over as it stands; the catalogue supplies
// the sentence around it, so callers should not add a prefix of their own.
QString copyFailed(const QString &text)
{
    return l10n().copyFailed(text);
}

QString copyBlockLeftToRight()
{
    return l10n().copyBlockLeftToRight();
}

QString copyBlockRightToLeft()
{
    return l10n().copyBlockRightToLeft();
}

// The catalogue's method ends in an underscore because export is a reserved word in C++; this
// wrapper spares callers that spelling.
QString exportLabel()
{
    return l10n().export_();
}

QString bookmarks()
{
    return l10n().bookmarks();
}

QString searchHint()
{
    return l10n().searchHint();
}

QString searchNoResults()
{
    return l10n().searchNoResults();
}

// Both numbers go through unchanged and in this order. Nothing here shifts the position or limits
// it to the total, so a caller holding a zero-based index must add one itself if the first hit is
// to read as 1.
QString searchHitCounter(int current, int total)
{
    return l10n().searchHitCounter(current, total);
}

QString previousMatchTooltip()
{
    return l10n().previousMatchTooltip();
}

QString nextMatchTooltip()
{
    return l10n().nextMatchTooltip();
}

QString closeSearchTooltip()
{
    return l10n().closeSearchTooltip();
}

QString readingFiles()
{
    return l10n().readingFiles();
}

QString linesPairedByPosition()
{
    return l10n().linesPairedByPosition();
}

QString structuralComparisonFellBack()
{
    return l10n().structuralComparisonFellBack();
}

QString computingDiff()
{
    return l10n().computingDiff();
}

QString applyingSyntaxHighlighting()
{
    return l10n().applyingSyntaxHighlighting();
}

QString comparingFiles()
{
    return l10n().comparingFiles();
}

QString failedToReadFiles()
{
    return l10n().failedToReadFiles();
}

QString errorWithDetail(const QString &text)
{
    return l10n().errorWithDetail(text);
}

QString ignoreCaseTooltip()
{
    return l10n().ignoreCaseTooltip();
}

QString ignoreLineEndingsTooltip()
{
    return l10n().ignoreLineEndingsTooltip();
}

QString ignoreTrailingWhitespaceTooltip()
{
    return l10n().ignoreTrailingWhitespaceTooltip();
}

QString ignoreAllWhitespaceTooltip()
{
    return l10n().ignoreAllWhitespaceTooltip();
}

QString movesChip()
{
    return l10n().movesChip();
}

QString movesTooltip()
{
    return l10n().movesTooltip();
}

QString clearAnchorsTooltip()
{
    return l10n().clearAnchorsTooltip();
}

QString clearAnchorsButton()
{
    return l10n().clearAnchorsButton();
}

QString optionsChip()
{
    return l10n().optionsChip();
}

QString optionsChipTooltip()
{
    return l10n().optionsChipTooltip();
}

QString viewOptionsTitle()
{
    return l10n().viewOptionsTitle();
}

QString wrapLongLines()
{
    return l10n().wrapLongLines();
}

QString showWhitespace()
{
    return l10n().showWhitespace();
}

QString patternsSection()
{
    return l10n().patternsSection();
}

QString patternsHint()
{
    return l10n().patternsHint();
}

QString cancel()
{
    return l10n().cancel();
}

QString apply()
{
    return l10n().apply();
}

// Only words the message: the pattern is not compiled or tested here, so the caller must already
// know that it is invalid.
QString invalidPattern(const QString &text)
{
    return l10n().invalidPattern(text);
}

QString algorithmMyers()
{
    return l10n().algorithmMyers();
}

QString algorithmPatience()
{
    return l10n().algorithmPatience();
}

QString algorithmHistogram()
{
    return l10n().algorithmHistogram();
}

QString algorithmSemantic()
{
    return l10n().algorithmSemantic();
}

QString myersDescription()
{
    return l10n().myersDescription();
}

QString patienceDescription()
{
    return l10n().patienceDescription();
}

QString histogramDescription()
{
    return l10n().histogramDescription();
}

QString semanticDescription()
{
    return l10n().semanticDescription();
}

QString semanticUnavailable()
{
    return l10n().semanticUnavailable();
}

QString reinterpretEncodingTooltip()
{
    return l10n().reinterpretEncodingTooltip();
}

QString encodingAuto()
{
    return l10n().encodingAuto();
}

QString discardMyChanges()
{
    return l10n().discardMyChanges();
}

// Picks the catalogue entry for a row's status. The switch has no default, so compilers that check
// enum switches can warn when a status is added without a label.
QString statusLabel(DiffStatus status)
{
    switch (status) {
    case DiffStatus::added:
        return l10n().statusLabelAdded();
    case DiffStatus::removed:
        return l10n().statusLabelRemoved();
    case DiffStatus::modified:
        return l10n().statusLabelModified();
    case DiffStatus::moved:
        return l10n().statusLabelMoved();
    case DiffStatus::same:
        break;
    }
    // Reached for same, and also for a value outside the listed cases, so the function returns a
    // label whatever it is given.
    return l10n().statusLabelSame();
}

// Names the action a click performs, not the present state: ScrollLockButton shows the catalogue's
// lock text while the panes are unlocked, and the unlock text while they are locked.
QString lockSyncScroll()
{
    return l10n().lockSyncScroll();
}

QString unlockSyncScroll()
{
    return l10n().unlockSyncScroll();
}

// The line number is used as given, so a zero-based row index has to be converted by the caller
// first.
QString bookmarkLineLabel(int line, const QString &text)
{
    return l10n().bookmarkLineLabel(line, text);
}

} // namespace quorvane::texts
