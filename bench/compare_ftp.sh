#!/usr/bin/env bash
# Fetching a 50 MB file over plain FTP from the loopback vsftpd peer: bench_ftp_fetch
# against curl fetching the same file from the same server into /dev/null (the ratio), and
# into a file in the work folder (for comparison: it has to keep the bytes, as we do).
# Connection set-up and the anonymous login count for all. Usage:
# bench/compare_ftp.sh [build-folder]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
RUNS="${RUNS:-15}"
work="$(mktemp -d /tmp/quorvane_ftp_bench.XXXXXX)"
trap '"$ROOT/scripts/peers.d/ftp" stop "$work/ftp"; rm -rf "$work"' EXIT
QUORVANE_FTP_PEER_PLAIN_ONLY=1 "$ROOT/scripts/peers.d/ftp" start "$work/ftp" >"$work/env"
set -a
. "$work/env"
set +a
chmod 755 "$work"
head -c 50000000 /dev/urandom >"$QUORVANE_PEER_FTP_ROOT/pub/file.bin"
chmod 644 "$QUORVANE_PEER_FTP_ROOT/pub/file.bin"
url="ftp://127.0.0.1:$QUORVANE_PEER_FTP_PORT${QUORVANE_PEER_FTP_ANON_PREFIX:-}/pub/file.bin"

export QUORVANE_BENCH_FTP_PORT="$QUORVANE_PEER_FTP_PORT"
export QUORVANE_BENCH_FTP_PATH="${QUORVANE_PEER_FTP_ANON_PREFIX:-}/pub/file.bin"
# The two clients take turns, so that both see the same load on the machine. curl's own
# total time leaves its process start out; the bench times the fetch alone as well.
: >"$work/curl.txt"
: >"$work/curl_file.txt"
: >"$work/ours.txt"
for _ in $(seq 1 "$RUNS"); do
    curl -sS -o /dev/null -w '%{time_total}\n' "$url" >>"$work/curl.txt"
    curl -sS -o "$work/out.bin" -w '%{time_total}\n' "$url" >>"$work/curl_file.txt"
    rm -f "$work/out.bin"
    "$BUILD/bench/bench_ftp_fetch" --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_FtpFetch/ { printf "%.4f\n", $3 / 1000 }' >>"$work/ours.txt"
done

summary() {
    sort -n "$1" | awk -v name="$2" '{ t[NR] = $1 }
        END { printf "%-16s best %.3f s, median %.3f s (%d runs), %.0f MB/s at the median\n",
              name, t[1], t[int((NR + 1) / 2)], NR, 50 / t[int((NR + 1) / 2)] }'
}
summary "$work/curl.txt" "curl"
summary "$work/curl_file.txt" "curl into a file"
summary "$work/ours.txt" "bench_ftp_fetch"
median() { sort -n "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
awk -v c="$(median "$work/curl.txt")" -v o="$(median "$work/ours.txt")" \
    'BEGIN { printf "throughput of ours / curl into /dev/null at the median: %.2f\n", c / o }'
echo "nproc: $(nproc), load average: $(cut -d" " -f1-3 /proc/loadavg)"
