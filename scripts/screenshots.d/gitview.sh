#!/usr/bin/env bash
# The git screen, light and dark and with a merge conflict, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target gitview_screenshots >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/gitview/gitview_screenshots" docs/screenshots
