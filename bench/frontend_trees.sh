#!/usr/bin/env bash
# Prints every front end's tree of each file of the real version pairs (both sides)
# and of the test fixtures, for checking that a change of a front end keeps every tree:
#   bench/frontend_trees.sh BUILD > before.txt; ...; bench/frontend_trees.sh BUILD | cmp before.txt
# TREE_TOOL names another build's printer.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
# The Java sample: java.util of the JDK's sources.
java=$(mktemp -d /tmp/quorvane_java_XXXXXX)
trap 'rm -rf "$java"' EXIT
bsdtar -xf /usr/lib/jvm/openjdk-17/lib/src.zip -C "$java" 'java.base/java/util/*'

python3 - "$here" "$java" <<'PY' | "${TREE_TOOL:-$build/bench/frontend_tree_tool}" | sed "s#$java#JAVA#"
import os, sys
here = sys.argv[1]
trees = [
    ("cpp", "/usr/include/c++/11", (".h", ".tcc")), ("cpp", "/usr/include/c++/12", (".h", ".tcc")),
    ("c", "/usr/lib/gcc/x86_64-linux-gnu/11/include", (".h",)),
    ("c", "/usr/lib/gcc/x86_64-linux-gnu/12/include", (".h",)),
    ("python", "/usr/lib/pypy3.9", (".py",)), ("python", "/usr/lib/python3.11", (".py",)),
    ("go", "/usr/share/go-1.19/src/vendor/golang.org/x", (".go",)),
    ("go", "/usr/share/go-1.19/src/cmd/vendor/golang.org/x", (".go",)),
    ("go", "/usr/share/gocode/src/golang.org/x", (".go",)),
    ("rust", "/usr/share/cargo/registry", (".rs",)),
    ("c", "/usr/include/x86_64-linux-gnu/sys", (".h",)), ("c", "/usr/include/linux", (".h",)),
    ("cpp", "/usr/include/x86_64-linux-gnu/qt5/QtCore", (".h",)),
    ("go", "/usr/share/go-1.19/src/net", (".go",)), ("go", "/usr/share/go-1.19/src/go", (".go",)),
    ("javascript", "/usr/share/nodejs/lodash", (".js",)),
    ("javascript", "/usr/share/nodejs/lodash-es", (".js",)),
    ("javascript", "/usr/share/javascript/bootstrap/js", (".js",)),
    ("javascript", "/usr/share/javascript/bootstrap4/js", (".js",)),
    ("typescript", "/usr/share/nodejs/typescript/lib", (".d.ts",)),
    ("typescript", "/usr/share/nodejs/@types/lodash", (".d.ts",)),
    ("java", sys.argv[2], (".java",)),
    ("dart", os.path.join(here, "tests/frontends/dart"), (".dart",)),
]
for language, folder, suffixes in trees:
    for root, dirs, files in os.walk(folder, followlinks=True):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            if name.endswith(suffixes) and os.path.getsize(path) <= 320 * 1024:
                print(language, path)
PY
