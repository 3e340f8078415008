#!/usr/bin/env bash
# The archive screen over a released JAR and an edited copy of it, light and
# dark, and its error state, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target archiveview_screenshots >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/archiveview/archiveview_screenshots" docs/screenshots
