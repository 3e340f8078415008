#!/usr/bin/env bash
# Times the line diff against `git diff --no-index --histogram` on generated
# input: two 200,000-line files with about 1% scattered edits (the anchored
# stretch path: diffSegment, no positional fallback), plus the 24,000-line
# cases of bench/README.md. Usage: bench/compare_line_diff.sh [build-folder]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
driver="$build/bench/bench_diff"
runs="${RUNS:-5}"
[ -x "$driver" ] || { echo "missing $driver (build target bench_diff first)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvane_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# generate LINES EDIT_PERCENT SEED LEFT RIGHT
generate() {
    python3 - "$@" <<'PY'
import random, sys
lines, percent, seed, left, right = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
rng = random.Random(seed)
words = "return value index count if else for while int auto const result left right = + ( ) { }".split()
def line(n):
    return "    line_%d %s" % (n, " ".join(rng.choice(words) for _ in range(rng.randint(3, 10))))
a = [line(i) for i in range(lines)]
b = []
for i, text in enumerate(a):
    if rng.random() >= percent / 100.0:
        b.append(text)
        continue
    kind = rng.randrange(3)
    if kind == 0:
        b.append(line(lines + i))
    elif kind == 2:
        b += [text, line(2 * lines + i)]
with open(left, "w") as f:
    f.write("\n".join(a) + "\n")
with open(right, "w") as f:
    f.write("\n".join(b) + "\n")
PY
}

# best_of COMMAND...: the fastest wall time (s) and its peak memory (KB) of $runs runs
best_of() {
    local best="" mem=""
    for _ in $(seq "$runs"); do
        /usr/bin/time -o "$work/time" -f "%e %M" "$@" >/dev/null 2>&1 || true
        local t m
        read -r t m < <(tail -1 "$work/time")
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a<b)}'; then
            best="$t"
            mem="$m"
        fi
    done
    echo "$best $mem"
}

generate 200000 1 1 "$work/a200k.txt" "$work/b200k.txt"
read -r git_t git_m < <(best_of git diff --no-index --histogram "$work/a200k.txt" "$work/b200k.txt")
read -r our_t our_m < <(best_of "$driver" --diff-files "$work/a200k.txt" "$work/b200k.txt" histogram segment)
echo "200,000 lines, 1% edits, histogram:"
echo "  git diff --no-index --histogram: ${git_t} s, ${git_m} KB peak"
echo "  diffSegment (read, decode, diff): ${our_t} s, ${our_m} KB peak"
awk -v a="$our_t" -v b="$git_t" 'BEGIN{ if (b > 0) printf "  ratio: %.2fx\n", a / b }'
"$driver" --diff-files "$work/a200k.txt" "$work/b200k.txt" histogram segment | sed 's/^/  driver: /'

generate 24000 1 2 "$work/a24k.txt" "$work/b24k.txt"
echo "24,000 lines, 1% edits, computeLineDiff with moves:"
"$driver" --diff-files "$work/a24k.txt" "$work/b24k.txt" histogram whole | sed 's/^/  driver: /'

python3 -c "
import sys
open(sys.argv[1], 'w').write(''.join('left line %d\n' % i for i in range(24000)))
open(sys.argv[2], 'w').write(''.join('right line %d\n' % i for i in range(24000)))
" "$work/l.txt" "$work/r.txt"
echo "24,000 lines each, no common line, Myers (the shared empty last line aside):"
read -r t m < <(best_of "$driver" --diff-files "$work/l.txt" "$work/r.txt" myers whole)
echo "  ${t} s, ${m} KB peak"
echo "machine: $(nproc) cores"
