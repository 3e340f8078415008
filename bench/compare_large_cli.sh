#!/usr/bin/env bash
# Peak memory and time of the headless command line on large inputs, against
# cmp and GNU diff on the same generated files (best of N runs, page cache warm).
#   bench/compare_large_cli.sh [path/to/quorvane] [runs]
# Needs about 2.7 GB in the temporary folder; the inputs are removed at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/quorvane}")
runs=${2:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Two random binary files of the given size that differ in their last 16 bytes
# only, so that cmp reads both to the end.
binary_pair() {
    local name=$1 bytes=$2
    head -c "$bytes" /dev/urandom >"${name}_a.bin"
    cp "${name}_a.bin" "${name}_b.bin"
    head -c 16 /dev/urandom | dd of="${name}_b.bin" bs=1 seek=$((bytes - 16)) conv=notrunc \
        status=none
}
binary_pair 1g $((1 << 30))
binary_pair 200m $((200 << 20))
python3 - <<'PY'
import random
random.seed(11)
words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta"]
with open("2m_a.txt", "w") as a, open("2m_b.txt", "w") as b:
    for i in range(2_000_000):
        line = f"{i:07d} {random.choice(words)} {random.choice(words)}\n"
        a.write(line)
        b.write(line.replace("a", "A") if i % 100 == 0 else line)
PY
cat ./* >/dev/null

# Best wall time (s) and the peak memory (MB) of that run.
measure() {
    local best=""
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null 2>&1 || true
        read -r seconds kb < <(tail -n 1 time.txt)
        if [ -z "$best" ] || awk -v a="$seconds" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then
            best="$seconds $((kb / 1024))"
        fi
    done
    echo "$best"
}

report() {
    local name=$1 ours=$2 theirs=$3
    read -r our_s our_mb <<<"$ours"
    read -r their_s their_mb <<<"$theirs"
    local ratio
    ratio=$(awk -v a="$our_s" -v b="$their_s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf '%-44s quorvane %6.2f s %5d MB   reference %6.2f s %5d MB   ratio %s\n' \
        "$name" "$our_s" "$our_mb" "$their_s" "$their_mb" "$ratio"
}

echo "nproc: $(nproc)  runs: $runs  program: $program"
q=("$program" --headless compare)
report "1 GiB binary pair, summary, vs cmp" "$(measure "${q[@]}" 1g_a.bin 1g_b.bin -f summary)" \
    "$(measure cmp 1g_a.bin 1g_b.bin)"
report "200 MB binary pair, summary, vs cmp" "$(measure "${q[@]}" 200m_a.bin 200m_b.bin -f summary)" \
    "$(measure cmp 200m_a.bin 200m_b.bin)"
report "200 MB binary pair, json, vs cmp" "$(measure "${q[@]}" 200m_a.bin 200m_b.bin -f json)" \
    "$(measure cmp 200m_a.bin 200m_b.bin)"
report "2,000,000 lines, 1% edits, json, vs diff" "$(measure "${q[@]}" 2m_a.txt 2m_b.txt -f json)" \
    "$(measure diff 2m_a.txt 2m_b.txt)"
report "2,000,000 lines, 1% edits, summary, vs diff" \
    "$(measure "${q[@]}" 2m_a.txt 2m_b.txt -f summary)" "$(measure diff 2m_a.txt 2m_b.txt)"
