#!/usr/bin/env bash
# Writes the json of the structural comparison of every real version pair (the pairs
# of bench/structural_real_pairs.sh) into one file a pair, for comparing the output of
# two builds byte for byte:
#   bench/structural_corpus_json.sh BUILD OUTPUT_FOLDER
#   diff -r OUTPUT_A OUTPUT_B
set -euo pipefail

build=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"

python3 - "$build/quorvane" "$out" "$(realpath "$0")" <<'PY'
import concurrent.futures, os, shutil, subprocess, sys, tempfile
program, out, out_script = sys.argv[1], sys.argv[2], sys.argv[3]
# The pairs are those of structural_real_pairs.sh: its list of version trees.
with open(os.path.join(os.path.dirname(out_script), "structural_real_pairs.sh")) as f:
    text = f.read()
start = text.index("trees = [")
# The list names the npm trees through `npm`, the source tree's npm packages.
npm = os.path.join(os.path.dirname(os.path.dirname(out_script)), "build/peer-npm/node_modules")
trees = eval(text[text.index("[", start):text.index("]\n", start) + 1], {"npm": npm})
scratch = tempfile.mkdtemp(prefix="quorvane_json_")
jobs = []
for t, (language, older, newer, suffixes, ext) in enumerate(trees):
    for root, _, files in os.walk(older, followlinks=True):
        for name in sorted(files):
            a = os.path.join(root, name)
            b = os.path.join(newer, os.path.relpath(a, older))
            if not name.endswith(suffixes) or not os.path.isfile(b):
                continue
            if max(os.path.getsize(a), os.path.getsize(b)) > 320 * 1024:
                continue
            # Copies named for their language: libstdc++ headers are C++ whatever
            # their suffix.
            k = len(jobs)
            ca, cb = (os.path.join(scratch, f"{k}{side}{ext}") for side in "ab")
            shutil.copyfile(a, ca)
            shutil.copyfile(b, cb)
            key = f"{t}_" + os.path.relpath(a, older).replace("/", "__")
            jobs.append((key, ca, cb))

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
