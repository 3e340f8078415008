/*
 * Holds the guided tour's content and rules as free functions without state: the cards, what a
 * command does to the sample comparison, and where the bubble goes. Steps are counted from 0, and
 * tourSampleEffect() names them by number, so reordering the list in buildTourSteps() means
 * changing it too.
 */
#include "app/ui/tour_steps.h"

#include "l10n/app_localizations.h"

#include <algorithm>

namespace quorvane {

namespace {
constexpr qreal kMargin = 12;
constexpr qreal kGapBelowTarget = 12;
constexpr qreal kBottomGap = 24;

qreal clampedLeft(qreal left, qreal windowWidth)
{
    // std::clamp needs lo <= hi; the window's minimum width keeps it so, a narrower
    // one still gets the left margin.
    return std::max(kMargin, std::min(left, windowWidth - tourBubbleWidth - kMargin));
}
} // namespace

QVector<TourStep> buildTourSteps(const AppLocalizations &l10n,
                                 std::function<void()> openDocumentation)
{
    QVector<TourStep> steps;
    // The empty target means that this card points at nothing.
    steps.append({l10n.welcomeTitle(), l10n.tourIntro(), QString(), QString(), {}});
    steps.append({l10n.openComparison(),
                  l10n.clickToCompareTextFiles(l10n.files()),
                  QLatin1String(tourTargets::filesButton),
                  QString(),
                  {}});
    steps.append({l10n.readingDiff(),
                  l10n.sampleComparisonLoaded(),
                  QLatin1String(tourTargets::mainArea),
                  QString(),
                  {}});
    steps.append({l10n.jumpBetweenChanges(),
                  l10n.pressF7ToNavigate(),
                  QLatin1String(tourTargets::changeNavigation),
                  QString(),
                  {}});
    steps.append({l10n.compareDirectories(),
                  l10n.clickToDiffDirectoryTrees(l10n.folders()) + QStringLiteral("\n\n") +
                      l10n.alsoDiffsMoreFormats(),
                  QLatin1String(tourTargets::foldersButton), l10n.readTheDocs(),
                  std::move(openDocumentation)});
    return steps;
}

TourSampleEffect tourSampleEffect(std::optional<int> step, TourCommand command)
{
    if (!step)
        return TourSampleEffect::none;
    // Step 1 is the card about opening a comparison, so the sample is there for steps 2 and 3,
    // which explain the diff and its navigation.
    if (command == TourCommand::next && *step == 1)
        return TourSampleEffect::open;
    // The two ways out of the steps that need the sample: forwards from 3 or back from 2. Moving
    // between 2 and 3 leaves it open.
    if ((command == TourCommand::next && *step == 3) ||
        (command == TourCommand::back && *step == 2))
        return TourSampleEffect::close;
    return TourSampleEffect::none;
}

QPointF tourBubblePosition(const std::optional<QRectF> &target, const QSizeF &window,
                           qreal bubbleHeight)
{
    if (!target) {
        // In a window 1000 wide this gives 500 - 170 = 330.
        const qreal left = clampedLeft(window.width() / 2 - tourBubbleWidth / 2, window.width());
        return {left, window.height() - kBottomGap - bubbleHeight};
    }
    const qreal left =
        clampedLeft(target->left() + target->width() / 2 - tourBubbleWidth / 2, window.width());
    // Uses the reckoned height, not bubbleHeight, so cards of different heights stop at the same
    // line. In a window 800 high, a target ending at 790 gives min(802, 578) = 578, and the bubble
    // then overlaps the target.
    const qreal top =
        std::max(kMargin, std::min(target->bottom() + kGapBelowTarget,
                                   window.height() - tourBubbleReckonedHeight - kMargin));
    return {left, top};
}

} // namespace quorvane
