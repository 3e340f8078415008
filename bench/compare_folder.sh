#!/usr/bin/env bash
# Times the folder comparison against the system's tools on generated trees:
# the scan and deep comparison of two 20,000-file trees (1% of the files
# changed, half of those at their old length) against `diff -rq`, best of N
# runs, the two taking turns; the peak memory of comparing two equal 2 GiB
# files; and the painting of the tree list while scrolling.
#   bench/compare_folder.sh [build-folder] [runs]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${2:-7}
program="$build/bench/bench_folder_compare"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$here/bench/make_folder_trees.py" "$work" --half-other-length
cd "$work"
find tree_a tree_b -type f -exec cat {} + >/dev/null # warm the page cache

ours() { "$program" --deep-compare tree_a tree_b; }
theirs() { diff -rq tree_a tree_b; }
best_ours="" best_theirs=""
for _ in $(seq "$runs"); do
    for which in ours theirs; do
        start=$(date +%s%N)
        "$which" >/dev/null 2>&1 || true
        ms=$((($(date +%s%N) - start) / 1000000))
        if [ "$which" = ours ]; then
            if [ -z "$best_ours" ] || ((ms < best_ours)); then best_ours=$ms; fi
        elif [ -z "$best_theirs" ] || ((ms < best_theirs)); then best_theirs=$ms; fi
    done
done
echo "nproc: $(nproc)  runs: $runs  load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "found: $(ours || true); diff -rq lines: $(theirs | wc -l || true)"
printf 'scan + deep comparison, 20,000 files: %d ms; diff -rq %d ms; ratio %s (goal <= 2.0)\n' \
    "$best_ours" "$best_theirs" \
    "$(awk -v a="$best_ours" -v b="$best_theirs" 'BEGIN { printf "%.2f", a / b }')"

# Two equal 2 GiB files with real bytes (not sparse), compared once.
head -c $((2 * 1024 * 1024 * 1024)) /dev/urandom >big_a.bin
cp big_a.bin big_b.bin
/usr/bin/time -f '%e s %M KB' -o big.time "$program" --identical big_a.bin big_b.bin
/usr/bin/time -f '%e s %M KB' -o cmp.time cmp big_a.bin big_b.bin
echo "two equal 2 GiB files: $(cat big.time) peak (goal under 200 MB); cmp: $(cat cmp.time)"
rm -f big_a.bin big_b.bin

"$program" --benchmark_filter=ScrollPaint
