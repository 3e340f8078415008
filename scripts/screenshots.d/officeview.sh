#!/usr/bin/env bash
# The Word and Excel screens on documents and workbooks made from texts Debian
# ships, light and dark, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target officeview_screenshots >/dev/null
inputs="$(mktemp -d "${TMPDIR:-/tmp}/quorvane_office_XXXXXX")"
trap 'rm -rf "$inputs"' EXIT
/usr/bin/python3 scripts/screenshots.d/officeview/make_inputs.py "$inputs"
xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/officeview/officeview_screenshots" docs/screenshots \
    "$inputs/left.docx" "$inputs/right.docx" "$inputs/left.xlsx" "$inputs/right.xlsx"
