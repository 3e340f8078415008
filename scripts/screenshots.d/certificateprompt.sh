#!/usr/bin/env bash
# The credential dialog for an https side whose server (the nginx peer's self-signed
# port) presented a certificate nobody trusts yet, light and dark, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target certificateprompt_screenshots >/dev/null
state="$(mktemp -d /tmp/quorvane_certificate_shot.XXXXXX)"
trap 'scripts/peers.d/nginx stop "$state/nginx"; rm -rf "$state"' EXIT
scripts/peers.d/nginx start "$state/nginx" >"$state/env"
port="$(sed -n 's/^QUORVANE_PEER_NGINX_SELF_SIGNED_PORT=//p' "$state/env")"
xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb \
    "$BUILD_DIR/scripts/screenshots.d/remotesources/certificateprompt_screenshots" docs/screenshots \
    "https://127.0.0.1:$port/reports/q3.csv"
