#!/usr/bin/env bash
# Times the headless command line against reference tools on the same generated
# input, whole process each time (best of N runs), and prints the ratios.
#   bench/compare_cli.sh [path/to/quorvane] [runs]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/quorvane}")
runs=${2:-15}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
random.seed(7)
vocabulary = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta",
              "iota", "kappa", "lambda", "mu"]
def lines(n):
    return [f"{i:06d} " + " ".join(random.choice(vocabulary) for _ in range(8)) for i in range(n)]
def edited(base, fraction):
    out = list(base)
    for i in random.sample(range(len(base)), int(len(base) * fraction)):
        out[i] += " edited"
    return out
for n, name in ((24000, "24k"), (200000, "200k")):
    base = lines(n)
    with open(f"{work}/{name}_a.txt", "w") as f:
        f.write("\n".join(base) + "\n")
    with open(f"{work}/{name}_b.txt", "w") as f:
        f.write("\n".join(edited(base, 0.01)) + "\n")
# 20,000 files in 200 folders; 1% of the right side's files differ in content.
for side in ("a", "b"):
    for d in range(200):
        os.makedirs(f"{work}/tree_{side}/d{d:03d}")
changed = set(random.sample(range(20000), 200))
for i in range(20000):
    text = f"file {i}\n" + "payload line\n" * (i % 40)
    d = i // 100
    with open(f"{work}/tree_a/d{d:03d}/f{i:05d}.txt", "w") as f:
        f.write(text)
    with open(f"{work}/tree_b/d{d:03d}/f{i:05d}.txt", "w") as f:
        f.write(text.replace("file", "FILE") if i in changed else text)
PY

best_ms() {
    local best=999999999
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        local ms=$(( (end - start) / 1000000 ))
        (( ms < best )) && best=$ms
    done
    echo "$best"
}

report() {
    local name=$1 goal=$2 ours=$3 theirs=$4
    local ratio
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf '%-40s quorvane %5d ms  reference %5d ms  ratio %s (goal <= %s)\n' \
        "$name" "$ours" "$theirs" "$ratio" "$goal"
}

cd "$work"
# Warm the page cache once.
cat ./*.txt >/dev/null
find tree_a tree_b -type f -exec cat {} + >/dev/null

echo "nproc: $(nproc)  runs: $runs  program: $program"
ours=$(best_ms "$program" --headless compare 24k_a.txt 24k_b.txt)
theirs=$(best_ms git diff --no-index --histogram 24k_a.txt 24k_b.txt)
report "24,000 lines, 1% edits" 1.5 "$ours" "$theirs"

ours=$(best_ms "$program" --headless compare 200k_a.txt 200k_b.txt)
theirs=$(best_ms git diff --no-index --histogram 200k_a.txt 200k_b.txt)
report "200,000 lines, 1% edits (by position)" 1.0 "$ours" "$theirs"

ours=$(best_ms "$program" --headless compare tree_a tree_b)
theirs=$(best_ms diff -rq tree_a tree_b)
report "20,000-file folder pair" 2.0 "$ours" "$theirs"
