"""The released version pairs of the structural benchmarks (the corpus of the
StructuralCorpus.RealVersionPairs test), one list for every script that walks them."""
import os
import shutil


def version_trees(source):
    """(language, older tree, newer tree, file suffixes, suffix of the copies)."""
    npm = os.path.join(source, "build/peer-npm/node_modules")
    return [
        ("cpp", "/usr/include/c++/11", "/usr/include/c++/12", (".h", ".tcc"), ".hpp"),
        ("c", "/usr/lib/gcc/x86_64-linux-gnu/11/include", "/usr/lib/gcc/x86_64-linux-gnu/12/include", (".h",), ".h"),
        ("python", "/usr/lib/pypy3.9", "/usr/lib/python3.11", (".py",), ".py"),
        ("go", "/usr/share/go-1.19/src/vendor/golang.org/x", "/usr/share/gocode/src/golang.org/x", (".go",), ".go"),
        ("go", "/usr/share/go-1.19/src/cmd/vendor/golang.org/x", "/usr/share/gocode/src/golang.org/x", (".go",), ".go"),
        ("rust", "/usr/share/cargo/registry/arrayvec-0.5.2", "/usr/share/cargo/registry/arrayvec-0.7.2", (".rs",), ".rs"),
        ("javascript", "/usr/share/nodejs/lodash", "/usr/share/nodejs/lodash-es", (".js",), ".js"),
        ("javascript", "/usr/share/javascript/bootstrap/js", "/usr/share/javascript/bootstrap4/js", (".js",), ".js"),
        ("typescript", "/usr/share/nodejs/typescript/lib", f"{npm}/typescript-5.0/lib", (".d.ts",), ".ts"),
        ("java", f"{npm}/cordova-android-11/framework/src", f"{npm}/cordova-android-13/framework/src", (".java",), ".java"),
    ]


def copy_version_pairs(source, scratch):
    """Yields (tree index, language, path in the tree, copy of older, copy of newer) for
    every file both trees hold, up to 320 KiB a side. The copies are named for their
    language (libstdc++ headers are C++ whatever their suffix), links resolved."""
    k = 0
    for t, (language, older, newer, suffixes, ext) in enumerate(version_trees(source)):
        for root, _, files in os.walk(older, followlinks=True):
            for name in sorted(files):
                a = os.path.join(root, name)
                b = os.path.join(newer, os.path.relpath(a, older))
                if not name.endswith(suffixes) or not os.path.isfile(b):
                    continue
                if max(os.path.getsize(a), os.path.getsize(b)) > 320 * 1024:
                    continue
                ca, cb = (os.path.join(scratch, f"{k}{side}{ext}") for side in "ab")
                shutil.copyfile(a, ca)
                shutil.copyfile(b, cb)
                k += 1
                yield t, language, os.path.relpath(a, older), ca, cb
