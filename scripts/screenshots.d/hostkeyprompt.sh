#!/usr/bin/env bash
# The prompt for an unknown SSH host key, light and dark, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target hostkeyprompt_screenshots >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/hostkeyprompt/hostkeyprompt_screenshots" docs/screenshots
