#!/usr/bin/env bash
# The home window with the start screen and with open tabs, light and dark,
# into docs/screenshots/ (grabbed by the window tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" -j3 --target app_ui_window_tests >/dev/null
mkdir -p docs/screenshots
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    QUORVANE_SCREENSHOT_DIR="$PWD/docs/screenshots" \
    "$BUILD_DIR/tests/app/ui/window/app_ui_window_tests" \
    --gtest_filter='ThemeTest.ThemeModePaintsTheBarsFromTheMatchingPalette:ThemeTest.DialogsAndMenusDrawTheirCardOnTheSurface'
