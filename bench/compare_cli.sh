#!/usr/bin/env bash
# Times the headless command line against reference tools on the same generated
# input, whole process each time (best of N runs), and prints the ratios: the
# two large pairs against git's histogram diff and GNU diff -u (with the peak
# memory of the 200,000-line pair), a one-line pair and 200 small pairs against
# git. The floor beside those is a program that only starts Qt Core (built here
# when a compiler and Qt's pkg-config file are at hand).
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
with open(f"{work}/one_a.txt", "w") as f:
    f.write("hello\n")
with open(f"{work}/one_b.txt", "w") as f:
    f.write("world\n")
# 200 small pairs (10 to 200 lines), one line changed in each.
os.makedirs(f"{work}/small")
for p in range(200):
    base = lines(random.randint(10, 200))
    with open(f"{work}/small/{p:03d}_a.txt", "w") as f:
        f.write("\n".join(base) + "\n")
    base[random.randrange(len(base))] += " edited"
    with open(f"{work}/small/{p:03d}_b.txt", "w") as f:
        f.write("\n".join(base) + "\n")
PY
python3 "$here/bench/make_folder_trees.py" "$work"

# Times each given command (a function name) once per round, the commands
# taking turns so that the load of other processes on the machine falls on all
# of them alike; prints the best time of each in milliseconds.
best_ms() {
    local -a best
    local i
    for _ in $(seq "$runs"); do
        for i in $(seq 0 $(($# - 1))); do
            local command=${*:$((i + 1)):1}
            local start end
            start=$(date +%s%N)
            "$command" >/dev/null 2>&1 || true
            end=$(date +%s%N)
            local ms=$(((end - start) / 1000000))
            if [ -z "${best[$i]:-}" ] || ((ms < best[i])); then best[i]=$ms; fi
        done
    done
    echo "${best[@]}"
}

report() {
    local name=$1 goal=$2 ours=$3 theirs=$4
    local ratio
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf '%-40s quorvane %5d ms  reference %5d ms  ratio %s (goal <= %s)\n' \
        "$name" "$ours" "$theirs" "$ratio" "$goal"
}

floor=""
if command -v c++ >/dev/null && pkg-config --exists Qt5Core 2>/dev/null; then
    cat >"$work/floor.cpp" <<'CPP'
#include <QCoreApplication>
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return app.arguments().isEmpty() ? 1 : 0;
}
CPP
    # shellcheck disable=SC2046
    if c++ -O2 -fPIC "$work/floor.cpp" -o "$work/floor" $(pkg-config --cflags --libs Qt5Core); then
        floor="$work/floor"
    fi
fi

# Runs one command per small pair: "$@" left right.
each_small_pair() {
    for left in small/*_a.txt; do
        "$@" "$left" "${left%_a.txt}_b.txt" >/dev/null 2>&1 || true
    done
}

# The one-line pair, 50 processes in a row (one alone is below the clock's grain).
fifty() { for _ in $(seq 50); do "$@" one_a.txt one_b.txt >/dev/null 2>&1 || true; done; }

ours_24k() { "$program" --headless compare 24k_a.txt 24k_b.txt; }
git_24k() { git diff --no-index --histogram 24k_a.txt 24k_b.txt; }
diff_24k() { diff -u 24k_a.txt 24k_b.txt; }
ours_200k() { "$program" --headless compare 200k_a.txt 200k_b.txt; }
git_200k() { git diff --no-index --histogram 200k_a.txt 200k_b.txt; }
diff_200k() { diff -u 200k_a.txt 200k_b.txt; }
ours_one() { fifty "$program" --headless compare; }
git_one() { fifty git diff --no-index --histogram; }
floor_one() { if [ -n "$floor" ]; then fifty "$floor"; fi; }
ours_small() { each_small_pair "$program" --headless compare; }
git_small() { each_small_pair git diff --no-index --histogram; }
floor_small() { if [ -n "$floor" ]; then each_small_pair "$floor"; fi; }
ours_tree() { "$program" --headless compare tree_a tree_b; }
diff_tree() { diff -rq tree_a tree_b; }

cd "$work"
# Warm the page cache once.
cat ./*.txt small/*.txt >/dev/null
find tree_a tree_b -type f -exec cat {} + >/dev/null

# Peak resident memory in KB, the least of three runs.
peak_kb() {
    local best="" kb
    for _ in 1 2 3; do
        /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>&1 || true
        kb=$(tail -n 1 peak.txt)
        if [ -z "$best" ] || ((kb < best)); then best=$kb; fi
    done
    echo "$best"
}

# The hunks must be git's, line for line (git's header has two lines more).
same_hunks() {
    if cmp -s <("$program" --headless compare "$1" "$2" | tail -n +3) \
        <(git diff --no-index --histogram "$1" "$2" | tail -n +5); then
        echo "same hunks as git --histogram: $1 $2"
    else
        echo "HUNKS DIFFER from git --histogram: $1 $2"
    fi
}

echo "nproc: $(nproc)  runs: $runs  program: $program  load: $(cut -d' ' -f1-3 /proc/loadavg)"
same_hunks 24k_a.txt 24k_b.txt
same_hunks 200k_a.txt 200k_b.txt
read -r ours theirs diffs <<<"$(best_ms ours_24k git_24k diff_24k)"
report "24,000 lines, 1% edits, vs git" 1.0 "$ours" "$theirs"
report "24,000 lines, 1% edits, vs diff -u" 1.5 "$ours" "$diffs"

read -r ours theirs diffs <<<"$(best_ms ours_200k git_200k diff_200k)"
report "200,000 lines, 1% edits, vs git" 1.5 "$ours" "$theirs"
report "200,000 lines, 1% edits, vs diff -u" 1.5 "$ours" "$diffs"
ours_kb=$(peak_kb "$program" --headless compare 200k_a.txt 200k_b.txt)
git_kb=$(peak_kb git diff --no-index --histogram 200k_a.txt 200k_b.txt)
diff_kb=$(peak_kb diff -u 200k_a.txt 200k_b.txt)
printf '%-40s quorvane %5d KB  git %5d KB  diff %5d KB  ratio to git %s (goal <= 1.25)\n' \
    "200,000 lines, peak memory" "$ours_kb" "$git_kb" "$diff_kb" \
    "$(awk -v a="$ours_kb" -v b="$git_kb" 'BEGIN { printf "%.2f", a / b }')"

read -r ours theirs floored <<<"$(best_ms ours_one git_one floor_one)"
report "one-line pair, 50 processes" 1.5 "$ours" "$theirs"
if [ -n "$floor" ]; then
    printf '%-40s floor    %5d ms  ratio %s (a program that only starts Qt Core)\n' "" \
        "$floored" "$(awk -v a="$floored" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
fi

read -r ours theirs floored <<<"$(best_ms ours_small git_small floor_small)"
report "200 small pairs, one process each" 2.5 "$ours" "$theirs"
if [ -n "$floor" ]; then
    printf '%-40s floor    %5d ms  ratio %s (a program that only starts Qt Core)\n' "" \
        "$floored" "$(awk -v a="$floored" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
fi

read -r ours theirs <<<"$(best_ms ours_tree diff_tree)"
report "20,000-file folder pair" 2.0 "$ours" "$theirs"
