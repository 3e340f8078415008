#!/usr/bin/env bash
# Times the whole comparison of two 4096 × 4096 PNG files (read, decode, place on the
# canvas, diff) through `bench_image --compare-files` against ImageMagick's
# `compare -metric AE` on the same files, best of RUNS wall times, and prints the ratio.
#   bench/compare_image.sh [build-folder] [runs]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${2:-5}
tool="$build/bench/bench_image"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

"$tool" --make-pngs "$work"

best() {
    local best_time="" best_mem=""
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>&1 || true
        read -r t m < <(tail -n 1 "$work/time")
        if [ -z "$best_time" ] || awk "BEGIN{exit !($t < $best_time)}"; then
            best_time=$t
            best_mem=$m
        fi
    done
    echo "$best_time $best_mem"
}

read -r ours ours_mem < <(best "$tool" --compare-files "$work/a.png" "$work/b.png")
echo "ours:        $(cat "$work/out")"
read -r theirs theirs_mem < <(best compare -metric AE "$work/a.png" "$work/b.png" null:)
echo "compare AE:  $(cat "$work/out") differing pixels of $((4096 * 4096))"
echo "bench_image --compare-files: ${ours} s, $((ours_mem / 1024)) MB peak"
echo "compare -metric AE:          ${theirs} s, $((theirs_mem / 1024)) MB peak"
awk "BEGIN{printf \"ratio: %.2fx\n\", $ours / $theirs}"
