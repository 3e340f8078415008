#!/usr/bin/env bash
# Times the structural comparison on loops over released version pairs (the corpus of
# the StructuralCorpus.RealVersionPairs test: libstdc++ and GCC's C headers 11 and 12,
# PyPy's Python 3.9 library and Python 3.11's, golang.org/x as Go 1.19 vendors it and
# as packaged, arrayvec 0.5 and 0.7, lodash and bootstrap, TypeScript's library 4.8 and
# 5.0, the Java of cordova-android 11 and 13) beside text mode
# (histogram) and `git diff --no-index --histogram`, one process per pair and tool,
# and counts the changed lines of each. Then times one large C pair
# past the line diff's whole-file limit, where structural mode falls back.
#   bench/structural_real_pairs.sh [build folder]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")

python3 - "$build/quorvane" "$here" <<'PY'
import os, shutil, subprocess, sys, tempfile, time
program = sys.argv[1]
sys.path.insert(0, os.path.join(sys.argv[2], "bench"))
from structural_version_pairs import copy_version_pairs
scratch = tempfile.mkdtemp(prefix="quorvane_bench_")
pairs = {}
for _, language, _, ca, cb in copy_version_pairs(sys.argv[2], scratch):
    pairs.setdefault(language, []).append((ca, cb))

def changed(output):
    n, hunk = 0, False
    for line in output.split(b"\n"):
        if line.startswith(b"@@ "):
            hunk = True
        elif line.startswith((b"diff ", b"--- a", b"+++ b", b"--- /", b"+++ /")):
            hunk = False
        elif hunk and line[:1] in (b"+", b"-"):
            n += 1
    return n

tools = {
    "semantic": lambda a, b: [program, "--headless", "compare", a, b, "--algo", "semantic"],
    "histogram": lambda a, b: [program, "--headless", "compare", a, b, "--algo", "histogram"],
    "git": lambda a, b: ["git", "diff", "--no-index", "--histogram", a, b],
}
print(f"{'language':<11} {'pairs':>5}  {'semantic s':>10} {'text s':>7} {'git s':>6}  "
      f"{'sem/text':>8} {'sem/git':>7} {'text/git':>8}  changed lines sem / text / git")
# Each pair goes through the three tools in turn (in a rotating order), so that the
# machine's changing speed weighs on all three alike; of `rounds` loops over the pairs
# the fastest total of each tool counts.
rounds = int(os.environ.get("QUORVANE_BENCH_ROUNDS", "3"))
order = list(tools)
for language, items in pairs.items():
    seconds = {tool: float("inf") for tool in tools}
    lines = {tool: 0 for tool in tools}
    for turn in range(rounds):
        spent = {tool: 0.0 for tool in tools}
        for k, (a, b) in enumerate(items):
            shift = (k + turn) % len(order)
            for tool in order[shift:] + order[:shift]:
                start = time.perf_counter()
                output = subprocess.run(tools[tool](a, b), capture_output=True).stdout
                spent[tool] += time.perf_counter() - start
                if turn == 0:
                    lines[tool] += changed(output)
        for tool in tools:
            seconds[tool] = min(seconds[tool], spent[tool])
    print(f"{language:<11} {len(items):>5}  {seconds['semantic']:>10.2f} {seconds['histogram']:>7.2f} "
          f"{seconds['git']:>6.2f}  {seconds['semantic'] / seconds['histogram']:>8.2f} "
          f"{seconds['semantic'] / seconds['git']:>7.2f} {seconds['histogram'] / seconds['git']:>8.2f}  "
          f"{lines['semantic']} / {lines['histogram']} / {lines['git']}")

# One C file past the whole-file limit (about 270,000 lines of C headers) and an edit
# of it: structural mode builds no tree and costs what the text diff costs.
big_a, big_b = os.path.join(scratch, "big_a.c"), os.path.join(scratch, "big_b.c")
headers = sorted(os.path.join(r, f) for r, _, fs in os.walk("/usr/include") for f in fs
                 if f.endswith(".h"))
with open(big_a, "wb") as out:
    n = 0
    for h in headers:
        data = open(h, "rb").read()
        out.write(data if data.endswith(b"\n") else data + b"\n")
        n += data.count(b"\n")
        if n > 270000:
            break
lines_a = open(big_a, "rb").read().split(b"\n")
lines_b = [l for i, l in enumerate(lines_a) if i % 997 != 5]
open(big_b, "wb").write(b"\n".join(lines_b))
for tool, command in tools.items():
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        result = subprocess.run(command(big_a, big_b), capture_output=True)
        best = min(best, time.perf_counter() - start)
    print(f"large C pair ({len(lines_a)} lines), {tool}: {best:.2f} s, "
          f"{changed(result.stdout)} changed lines"
          + (" (" + result.stderr.decode().strip() + ")" if tool == "semantic" and result.stderr else ""))
shutil.rmtree(scratch)
PY
