"""Writes the document and workbook pairs the Office screenshots show, from
text and tables that Debian ships: a README's paragraphs and the time-zone
table, each with a few edits on the right."""

import csv
import os
import sys

import docx
import openpyxl

out = sys.argv[1]

# The paragraphs of a packaged README.
source = "/usr/share/doc/python3-docx/copyright"
for candidate in ("/usr/share/common-licenses/Apache-2.0", "/usr/share/common-licenses/BSD"):
    if os.path.exists(candidate):
        source = candidate
        break
with open(source, encoding="utf-8", errors="replace") as f:
    paragraphs = [" ".join(block.split()) for block in f.read().split("\n\n") if block.strip()]
paragraphs = paragraphs[:14]

left = docx.Document()
left.add_heading("Licence terms", 1)
for text in paragraphs:
    left.add_paragraph(text)
left.save(os.path.join(out, "left.docx"))

edited = list(paragraphs)
if len(edited) > 3:
    edited[2] = edited[2].replace("the", "this", 2)
    del edited[4]
    edited.insert(6, "A paragraph the reviewer added.")
right = docx.Document()
right.add_heading("Licence terms (revised)", 1)
for text in edited:
    right.add_paragraph(text)
right.save(os.path.join(out, "right.docx"))

# The time-zone table: country code, coordinates, zone, comment.
rows = []
with open("/usr/share/zoneinfo/zone.tab", encoding="utf-8") as f:
    for line in f:
        if not line.startswith("#"):
            rows.append((line.rstrip("\n").split("\t") + [""] * 4)[:4])
rows = rows[:80]


def workbook(path, data, extra):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Zones"
    ws.append(["Country", "Coordinates", "Zone", "Comment", "Offset"])
    for i, r in enumerate(data):
        ws.append(r + [i * 0.25])
    summary = wb.create_sheet("Summary")
    summary["A1"] = "Zones"
    summary["B1"] = "=COUNTA(Zones!C2:C200)"
    summary["A2"] = "Countries"
    summary["B2"] = len({r[0] for r in data})
    if extra:
        notes = wb.create_sheet("Notes")
        notes["A1"] = "Reviewed"
        notes["B1"] = True
    wb.save(path)


workbook(os.path.join(out, "left.xlsx"), rows, False)
changed = [list(r) for r in rows]
changed[3][3] = "Edited comment"
changed[10][2] = changed[10][2].upper()
changed[20][1] = "+0000+00000"
changed = changed + [["ZZ", "+0100+01000", "Etc/Example", "Added row"]]
workbook(os.path.join(out, "right.xlsx"), changed, True)
