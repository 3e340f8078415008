#!/usr/bin/env bash
# The binary compare screen on two released executables, light and dark, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target hexview_screenshots >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/hexview/hexview_screenshots" docs/screenshots \
    /usr/bin/md5sum /usr/bin/sha1sum
