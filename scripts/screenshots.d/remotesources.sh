#!/usr/bin/env bash
# The credential dialog (https after an untrusted certificate, SSH, S3, FTP) and the
# remote sources settings section, light and dark, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target remotesources_screenshots >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/remotesources/remotesources_screenshots" docs/screenshots
