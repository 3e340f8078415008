#!/bin/sh
# Makes the producer fixtures of the PDF tests from the sources beside this
# script, with the producers installed here (groff with gropdf, Ghostscript's
# ps2pdf, qpdf, pdfTeX from texlive-latex-base, python3-reportlab); the PDFs are kept in the repository so that the tests need none
# of them. Run from anywhere:
#   tests/pdf/producers/make_fixtures.sh
set -eu
cd "$(dirname "$0")"
# One document by three producer runs: gropdf, groff's PostScript through
# Ghostscript, and gropdf's file rewritten by qpdf into object streams.
groff -ms -Tpdf -k document.ms >groff.pdf
groff -ms -Tps -k document.ms | ps2pdf - groff-gs.pdf
qpdf --object-streams=generate groff.pdf groff-qpdf.pdf
# A separation colour (red ink through DeviceCMYK by a calculator function) at
# full and half tint.
ps2pdf separation.ps separation.pdf
# Right-to-left runs, their glyphs standing left to right or in reading order.
ps2pdf rtl.ps rtl.pdf
# Kerned words, accents and ligatures by pdfTeX; a TrueType subset whose only
# cmap is the Macintosh table by ReportLab.
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane_fixtures.XXXXXX")
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH=0 FORCE_SOURCE_DATE=1 pdflatex -interaction=batchmode \
    -output-directory "$work" latex.tex >/dev/null
cp "$work/latex.pdf" pdflatex.pdf
/usr/bin/python3 reportlab_page.py reportlab.pdf
ls -l ./*.pdf
