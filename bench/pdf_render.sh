#!/bin/sh
# Wall time of rendering every page of every corpus file at 72 dpi through the
# bench tool (interpretation, images, the page's drawing drawn into an image),
# one whole process per file, against pdftoppm -r 72 on the same files.
#   bench/pdf_render.sh [BUILD_DIR] [JOBS]
set -eu
here=$(dirname "$0")
build=${1:-build}
jobs=${2:-1}
tool="$build/bench/pdf_render_tool"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane_pdf_render.XXXXXX")
trap 'rm -rf "$work"' EXIT
i=0
grep -v '^#' "$here/pdf_corpus_files.txt" | while read -r f; do
    i=$((i + 1))
    case "$f" in
    *.gz) gzip -dc "$f" >"$work/$i.pdf" ;;
    *) cp "$f" "$work/$i.pdf" ;;
    esac
done
clock() { date +%s.%N; }
t0=$(clock)
for f in "$work"/*.pdf; do "$tool" "$f" --jobs "$jobs" >/dev/null; done
t1=$(clock)
for f in "$work"/*.pdf; do pdftoppm -r 72 "$f" "$work/ref" && rm -f "$work"/ref*; done
t2=$(clock)
echo "cores: $(nproc)"
echo "pdf_render_tool (--jobs $jobs): $(echo "$t1 - $t0" | bc) s"
echo "pdftoppm -r 72:                 $(echo "$t2 - $t1" | bc) s"
echo "ratio:                          $(echo "scale=3; ($t1 - $t0) / ($t2 - $t1)" | bc)"
