#!/usr/bin/env bash
# Runs the corpus property test over every pair (the suite checks a sample): the
# packaged JavaScript and TypeScript of scripts/setup, compared by every algorithm,
# rows checked and each unified output applied with patch and git apply. Then counts
# the changed lines of the unified output of the lodash modules that ship both as
# CommonJS and as ES modules, beside `git diff --no-index --histogram`'s.
#   bench/structural_corpus.sh [build folder]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
QUORVANE_CORPUS_STRIDE=1 QT_QPA_PLATFORM=offscreen \
    "$build/tests/structural_corpus/structural_corpus_tests" \
    --gtest_filter='StructuralCorpus.*'

python3 - "$build/quorvane" <<'PY'
import os, subprocess, sys
program = sys.argv[1]
common, es = "/usr/share/nodejs/lodash", "/usr/share/nodejs/lodash-es"
pairs = [(f"{common}/{f}", f"{es}/{f}") for f in sorted(os.listdir(es))
         if f.endswith(".js") and os.path.isfile(f"{common}/{f}")]
def changed(command):
    out = subprocess.run(command, capture_output=True).stdout.split(b"\n")
    return sum(1 for l in out if l[:1] in (b"+", b"-") and l[:4] not in (b"+++ ", b"--- "))
totals = {"histogram": 0, "semantic": 0, "git --histogram": 0}
for a, b in pairs:
    for algo in ("histogram", "semantic"):
        totals[algo] += changed([program, "--headless", "compare", a, b, "--algo", algo])
    totals["git --histogram"] += changed(["git", "diff", "--no-index", "--histogram", a, b])
print(f"{len(pairs)} lodash module pairs, changed lines:",
      ", ".join(f"{k} {v}" for k, v in totals.items()))
PY
