#!/usr/bin/env bash
# Writes the json of the structural comparison of every real version pair (those of
# bench/structural_version_pairs.py, which bench/structural_real_pairs.sh times) into
# one file a pair, for comparing the output of two builds byte for byte:
#   bench/structural_corpus_json.sh BUILD OUTPUT_FOLDER
#   diff -r OUTPUT_A OUTPUT_B
set -euo pipefail

build=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"

python3 - "$build/quorvane" "$out" "$(realpath "$0")" <<'PY'
import concurrent.futures, os, shutil, subprocess, sys, tempfile
program, out, out_script = sys.argv[1], sys.argv[2], sys.argv[3]
# The pairs are those of structural_real_pairs.sh: one list of version trees.
bench = os.path.dirname(out_script)
sys.path.insert(0, bench)
from structural_version_pairs import copy_version_pairs
scratch = tempfile.mkdtemp(prefix="quorvane_json_")
jobs = [(f"{t}_" + path.replace("/", "__"), ca, cb)
        for t, _, path, ca, cb in copy_version_pairs(os.path.dirname(bench), scratch)]

def run(job):
    key, a, b = job
    r = subprocess.run([program, "--headless", "compare", a, b, "--algo", "semantic",
                        "--format", "json"], capture_output=True)
    with open(os.path.join(out, key + ".json"), "wb") as f:
        f.write(r.stdout)
        f.write(b"\nstderr: " + r.stderr.replace(a.encode(), b"A").replace(b.encode(), b"B"))
        f.write(b"\nexit: %d\n" % r.returncode)

with concurrent.futures.ThreadPoolExecutor(4) as pool:
    list(pool.map(run, jobs))
shutil.rmtree(scratch)
print(f"{len(jobs)} pairs written to {out}")
PY
