#!/usr/bin/env bash
# The PDF screen, light and dark: the rendered pages with the changed words boxed
# and the bookmarks shown, the text body with its banner for a file that cannot
# be opened, and the unreadable-text warning, into docs/screenshots/. The inputs
# are a manual Debian ships and copies of it made with qpdf.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target pdfscreen_screenshots >/dev/null
inputs="$(mktemp -d "${TMPDIR:-/tmp}/quorvane_pdfscreen_XXXXXX")"
trap 'rm -rf "$inputs"' EXIT
zcat /usr/share/doc/fontconfig/fontconfig-user.pdf.gz >"$inputs/fontconfig-user.pdf"
# The same manual with three words changed in its first pages.
qpdf --qdf --object-streams=disable "$inputs/fontconfig-user.pdf" "$inputs/qdf.pdf"
sed -e 's/(essential)/(important)/' -e 's/(builds)/(creates)/' -e 's/(datatype,)/(structure,)/' \
    "$inputs/qdf.pdf" | fix-qdf >"$inputs/fontconfig-user-edited.pdf"
qpdf --encrypt user owner 256 -- "$inputs/fontconfig-user.pdf" "$inputs/locked.pdf"
xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/pdfscreen/pdfscreen_screenshots" docs/screenshots \
    "$inputs/fontconfig-user.pdf" "$inputs/fontconfig-user-edited.pdf" "$inputs/locked.pdf" \
    "$inputs/bad.pdf"
