#!/usr/bin/env bash
# Times the extraction of a ZIP of 20,000 small files in 200 folders (the
# trees of make_folder_trees.py, packed by `zip`) into a fresh temporary
# folder against `unzip -q` into an empty folder (removing the folders is
# not timed); best of N runs, the two taking turns.
#   bench/compare_archive.sh [build-folder] [runs]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${2:-7}
program="$build/bench/bench_archive_extract"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$here/bench/make_folder_trees.py" "$work"
(cd "$work/tree_a" && zip -qr "$work/small.zip" .)
cat "$work/small.zip" >/dev/null # warm the page cache

mkdir "$work/ours"
ours() { TMPDIR="$work/ours" "$program" --extract "$work/small.zip"; }
theirs() { unzip -q "$work/small.zip" -d "$work/unzipped"; }
best_ours="" best_theirs=""
for _ in $(seq "$runs"); do
    for which in ours theirs; do
        rm -rf "$work/ours"/* "$work/unzipped" && mkdir "$work/unzipped"
        sync
        start=$(date +%s%N)
        "$which" >/dev/null
        ms=$((($(date +%s%N) - start) / 1000000))
        if [ "$which" = ours ]; then
            if [ -z "$best_ours" ] || ((ms < best_ours)); then best_ours=$ms; fi
        elif [ -z "$best_theirs" ] || ((ms < best_theirs)); then best_theirs=$ms; fi
    done
done
echo "nproc: $(nproc)  runs: $runs  load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'extract 20,000 small files: %d ms; unzip -q %d ms; ratio %s (goal <= 1.5)\n' \
    "$best_ours" "$best_theirs" \
    "$(awk -v a="$best_ours" -v b="$best_theirs" 'BEGIN { printf "%.2f", a / b }')"
