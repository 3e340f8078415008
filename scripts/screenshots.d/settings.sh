#!/usr/bin/env bash
# The settings page at its top and at the About block, and the profile editor, light
# and dark, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" -j3 --target settings_screenshots >/dev/null
mkdir -p docs/screenshots
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/settings/settings_screenshots" docs/screenshots
