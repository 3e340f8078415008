#!/bin/sh
# Wall time of extracting every corpus file through the bench tool, one whole
# process per file, against pdftotext on the same files.
#   bench/pdf_extract.sh [BUILD_DIR]
set -eu
build=${1:-build}
tool="$build/bench/pdf_extract_tool"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane_pdf_extract.XXXXXX")
trap 'rm -rf "$work"' EXIT
i=0
for f in /usr/share/doc/valgrind/valgrind_manual.pdf.gz /usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz \
    /usr/share/doc/gnucobol3/gnucobol.pdf.gz /usr/share/doc/nettle-dev/nettle.pdf.gz \
    /usr/share/doc/libtasn1-doc/libtasn1.pdf /usr/share/doc/fontconfig/fontconfig-user.pdf.gz \
    /usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf /usr/share/doc/bzip2/manual.pdf.gz \
    /usr/share/doc/texlive-doc/fonts/eurosym/testeuro.pdf \
    /usr/share/doc/texlive-doc/fonts/marvosym/marvodoc.pdf \
    /usr/share/doc/texlive-doc/fonts/pxfonts/pxfontsdoc.pdf \
    /usr/share/doc/texlive-doc/fonts/txfonts/txfontsdoc.pdf \
    /usr/share/doc/texlive-doc/fonts/txfonts/txfontsdocA4.pdf \
    /usr/share/doc/texlive-doc/fonts/wasy/wasydoc.pdf /usr/share/doc/texlive-doc/latex/euro/euro.pdf \
    /usr/share/doc/texlive-doc/latex/mathpazo/pazotest.pdf /usr/share/doc/asymptote/asyRefCard.pdf \
    /usr/share/doc/asymptote/examples/pixel.pdf /usr/share/doc/gnuplot/gnuplot.pdf; do
    i=$((i + 1))
    case "$f" in
    *.gz) gzip -dc "$f" >"$work/$i.pdf" ;;
    *) cp "$f" "$work/$i.pdf" ;;
    esac
done
clock() { date +%s.%N; }
t0=$(clock)
for f in "$work"/*.pdf; do "$tool" "$f" --items >/dev/null; done
t1=$(clock)
for f in "$work"/*.pdf; do pdftotext -raw "$f" - >/dev/null; done
t2=$(clock)
echo "cores: $(nproc)"
echo "pdf_extract_tool: $(echo "$t1 - $t0" | bc) s"
echo "pdftotext -raw:   $(echo "$t2 - $t1" | bc) s"
echo "ratio:            $(echo "scale=3; ($t1 - $t0) / ($t2 - $t1)" | bc)"
