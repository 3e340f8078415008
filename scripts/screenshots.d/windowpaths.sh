#!/usr/bin/env bash
# The window on an 800 x 600 screen and on the same screen at twice the scale,
# light and dark: the folder screen with a row's menu open, an error notice, a
# diff tab after a language switch and the settings page after a theme switch,
# into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target windowpaths_screenshots >/dev/null
program="$BUILD_DIR/scripts/screenshots.d/windowpaths/windowpaths_screenshots"
mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 800x600x24" env QT_QPA_PLATFORM=xcb \
    "$program" docs/screenshots 800x600
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 \
    "$program" docs/screenshots 800x600_2x
