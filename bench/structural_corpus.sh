#!/usr/bin/env bash
# Runs the corpus property test over every pair (the suite checks a sample): the
# packaged JavaScript and TypeScript of scripts/setup, compared by every algorithm,
# rows checked and each unified output applied with patch and git apply.
#   bench/structural_corpus.sh [build folder]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
QUORVANE_CORPUS_STRIDE=1 QT_QPA_PLATFORM=offscreen \
    "$build/tests/structural_corpus/structural_corpus_tests" \
    --gtest_filter='StructuralCorpus.*'
