#pragma once

namespace quorvane {

// Test builds only (QUORVANE_TEST_HOOKS): with QUORVANE_TEST_DRIVER=stdin in the
// environment, the windowed program reads commands for its merge screen from standard
// input, one a line, so that a test process can drive the real program offscreen:
//   wait [N]                  nothing but the wait for a loaded merge screen (and for
//                             N merge screens in all)
//   resolve left|right|both   settle every unresolved conflict of the shown merge
//   key SEQUENCE              a key press on the merge screen ("key Ctrl+S")
//   close                     close the window, as the user would
//   answer discard|save       press "Discard all" or "Save all" in the open prompt
// Each command waits for a merge screen that has finished loading (close does not;
// answer waits for its prompt instead), then runs and answers "done COMMAND" on
// standard output. Elsewhere a no-op.
void startMergeTestDriver();

} // namespace quorvane
