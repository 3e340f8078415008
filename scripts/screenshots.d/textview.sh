#!/usr/bin/env bash
# The text comparison screen, light and dark: at a change, with folds collapsed, with a
# selection, search hits, the bookmarks panel and a structural comparison with its block
# headers and a move link, among others, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target textview_screenshots >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/textview/textview_screenshots" docs/screenshots
