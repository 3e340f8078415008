#pragma once

#include <QString>
#include <optional>

namespace quorvane {

class AppState;

// The folder that holds the tour's sample files: "quorvane_tutorial" in the per-user
// folder of the program's own files; none when there is no such folder.
std::optional<QString> tutorialSampleFolder();

// Writes the two sample files (replacing earlier ones) and opens them as a file tab titled
// "Sample". Returns the new tab's id, or none when a file could not be written or an asset
// is missing; nothing is shown then.
std::optional<QString> openTutorialSample(AppState &state);

} // namespace quorvane
