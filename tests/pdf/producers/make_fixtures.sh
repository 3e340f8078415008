#!/bin/sh
# Makes the producer fixtures of the PDF tests from the sources beside this
# script, with the producers installed here (groff with gropdf, Ghostscript's
# ps2pdf, qpdf); the PDFs are kept in the repository so that the tests need none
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
ls -l ./*.pdf
