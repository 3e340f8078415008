#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

namespace quorvane {

class AppLocalizations;

// The keys of the four elements of the home window that the tour points at.
namespace tourTargets {
inline constexpr const char *filesButton = "tourFilesButton";
inline constexpr const char *foldersButton = "tourFoldersButton";
inline constexpr const char *mainArea = "tourMainArea";
// Handed to the current file tab, which gives it to its diff view's change-navigation row.
inline constexpr const char *changeNavigation = "tourChangeNavigation";
} // namespace tourTargets

inline constexpr int tourStepCount = 5;

// One card of the guided tour.
struct TourStep
{
    QString title;
    QString body;
    // The key of the element the step explains; empty for none.
    QString target;
    // A link under the body, present exactly when the label is not empty.
    QString actionLabel;
    std::function<void()> action;
};

// The five steps in the current language; `openDocumentation` is the last step's link.
QVector<TourStep> buildTourSteps(const AppLocalizations &l10n,
                                 std::function<void()> openDocumentation);

// What the sample comparison does when the user leaves a step by Next or Back: Next on
// step 1 opens it, Next on step 3 and Back on step 2 close it, everything else leaves it.
enum class TourCommand { next, back, skip };
enum class TourSampleEffect { none, open, close };
TourSampleEffect tourSampleEffect(std::optional<int> step, TourCommand command);

inline constexpr qreal tourBubbleWidth = 340;
// The height the placement reckons with above the bottom edge.
inline constexpr qreal tourBubbleReckonedHeight = 210;

// The top-left corner of the bubble in a window of `window` size: centred 12 pixels below
// its target and kept 12 pixels inside the window, or, without a target, centred with its
// bottom edge 24 pixels above the window's (its own height `bubbleHeight` counts then).
QPointF tourBubblePosition(const std::optional<QRectF> &target, const QSizeF &window,
                           qreal bubbleHeight);

} // namespace quorvane
