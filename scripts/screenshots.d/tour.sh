#!/usr/bin/env bash
# The licence agreement, tour steps 0, 1 and 3 and the update dialog, light and dark,
# into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" -j3 --target tour_screenshots >/dev/null
mkdir -p docs/screenshots
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/tour/tour_screenshots" docs/screenshots
