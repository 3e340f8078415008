#!/usr/bin/env bash
# The folder screen over two versions of released header folders, light and dark,
# filtered, and while a copy runs, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target folderview_screenshots >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/folderview/folderview_screenshots" docs/screenshots
