#!/usr/bin/env bash
# Runs a Windows program of the extension's tests under wine, in a private
# prefix made once (wineboot -i) under the temporary folder, without dialogs,
# debug output or add-on downloads. Exits 77 (a skipped test) when wine cannot
# start.
#   wine_run.sh PROGRAM [ARGS...]   run it
#   wine_run.sh --prefix            make the prefix if needed, print its path
set -uo pipefail

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${QUORVANE_WINEPREFIX:-${TMPDIR:-/tmp}/quorvane_wine_$(id -u)}"
unset DISPLAY WAYLAND_DISPLAY

skip() {
    echo "wine_run: skipped: $*" >&2
    exit 77
}

WINE="$(command -v wine || true)"
[ -n "$WINE" ] || skip "wine is not installed (scripts/setup installs it)"
command -v wineboot >/dev/null || skip "wineboot is not installed"

make_prefix() {
    if [ -e "$WINEPREFIX" ] && [ "$(stat -c %u "$WINEPREFIX")" != "$(id -u)" ]; then
        skip "$WINEPREFIX belongs to another user"
    fi
    if [ -f "$WINEPREFIX/.quorvane_ready" ]; then return 0; fi
    mkdir -p "$WINEPREFIX" && chmod 700 "$WINEPREFIX" || skip "cannot make $WINEPREFIX"
    (
        # Parallel tests make it once, one after the other.
        flock 9
        if [ ! -f "$WINEPREFIX/.quorvane_ready" ]; then
            wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1
            wineserver -w
            if [ -d "$WINEPREFIX/drive_c/windows/system32" ]; then
                touch "$WINEPREFIX/.quorvane_ready"
            fi
        fi
    ) 9>"$WINEPREFIX/.lock"
    [ -f "$WINEPREFIX/.quorvane_ready" ] || skip "wineboot could not make the prefix (see $WINEPREFIX/wineboot.log)"
}

make_prefix
if [ "${1:-}" = "--prefix" ]; then
    echo "$WINEPREFIX"
    exit 0
fi
[ $# -ge 1 ] || { echo "usage: wine_run.sh PROGRAM [ARGS...]" >&2; exit 2; }
exec "$WINE" "$@"
