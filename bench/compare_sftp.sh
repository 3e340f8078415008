#!/usr/bin/env bash
# Fetching a 50 MB file from the loopback sshd peer with aes256-gcm@openssh.com (the peer's
# variant that offers only that cipher, so both clients use it): bench_sftp_fetch against
# OpenSSH's `sftp -b` getting the same file into a temporary folder. Connection set-up
# counts for both. Usage: bench/compare_sftp.sh [build-folder]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
RUNS="${RUNS:-5}"
work="$(mktemp -d /tmp/quorvane_sftp_bench.XXXXXX)"
trap '"$ROOT/scripts/peers.d/sshd" stop "$work/sshd"; rm -rf "$work"' EXIT
"$ROOT/scripts/peers.d/sshd" start "$work/sshd" >"$work/env"
set -a
. "$work/env"
set +a
chmod 755 "$work"
head -c 50000000 /dev/urandom >"$work/file.bin"
port="$QUORVANE_PEER_SSHD_PORT_AES256_GCM"

sftp_run() {
    mkdir -p "$work/get"
    echo "get $work/file.bin $work/get/file.bin" >"$work/batch"
    sftp -q -b "$work/batch" -P "$port" -i "$QUORVANE_PEER_SSHD_CLIENT_KEY" \
        -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -c aes256-gcm@openssh.com "$QUORVANE_PEER_SSHD_USER@127.0.0.1" >/dev/null
    rm -f "$work/get/file.bin"
}
best=""
for _ in $(seq 1 "$RUNS"); do
    start=$(date +%s.%N)
    sftp_run
    t=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best="$t"; fi
done
echo "sftp -b: best of $RUNS: ${best} s"

QUORVANE_BENCH_SFTP_PORT="$port" QUORVANE_BENCH_SFTP_USER="$QUORVANE_PEER_SSHD_USER" \
    QUORVANE_BENCH_SFTP_KEY="$QUORVANE_PEER_SSHD_CLIENT_KEY" \
    QUORVANE_BENCH_SFTP_FILE="$work/file.bin" \
    "$BUILD/bench/bench_sftp_fetch" --benchmark_repetitions="$RUNS" \
    --benchmark_report_aggregates_only=false
echo "nproc: $(nproc)"
