#!/usr/bin/env bash
# The rendered PDF pane at 100 % on pages of packaged manuals, beside pdftoppm -r 72
# renderings of the same pages, and a pane with changed text boxed and a selection,
# into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target pdfview_screenshots >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/pdfview/pdfview_screenshots" docs/screenshots
