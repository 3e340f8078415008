"""Writes Word documents and workbooks with python-docx, openpyxl and
xlsxwriter into a folder and prints, as JSON, what python-docx and openpyxl
read back from them: the paragraph texts (a tab kept, a break starting a line) and the
cell values in the text forms the comparison uses."""

import datetime
import json
import os
import shutil
import sys

import docx
import openpyxl
import xlsxwriter
from docx.oxml.ns import qn

out = sys.argv[1]
result = {"docx": {}, "xlsx": {}}


def paragraph_lines(paragraph):
    return paragraph.text.split("\n")


def document_lines(path):
    document = docx.Document(path)
    lines = []
    body = document.element.body
    for child in body.iterchildren():
        if child.tag == qn("w:p"):
            # A paragraph written as one self-closing element is no line for
            # the comparison (python-docx writes one for an empty paragraph).
            if len(child) == 0 and child.text is None:
                continue
            lines.extend(paragraph_lines(docx.text.paragraph.Paragraph(child, document)))
        elif child.tag == qn("w:tbl"):
            table = docx.table.Table(child, document)
            for row in table.rows:
                for cell in row.cells:
                    for paragraph in cell.paragraphs:
                        lines.extend(paragraph_lines(paragraph))
    return lines


# The template the word processor wrote, as python-docx ships it.
template = os.path.join(os.path.dirname(docx.__file__), "templates", "default.docx")
shutil.copy(template, os.path.join(out, "template.docx"))

d = docx.Document()
d.add_heading("Quarterly report", 0)
p = d.add_paragraph("Plain text with ")
p.add_run("bold").bold = True
p.add_run(" and ")
p.add_run("italic").italic = True
p.add_run(" runs & <escapes> \"quoted\" 'single'.")
d.add_paragraph("")
p = d.add_paragraph("before tab")
p.add_run().add_tab()
p.add_run("after tab")
p.add_run().add_break()
p.add_run("after break")
d.add_paragraph("Ünïcödé — 日本語 — emoji \U0001F600", style="List Bullet")
table = d.add_table(rows=2, cols=2)
for r in range(2):
    for c in range(2):
        table.cell(r, c).text = "cell %d,%d" % (r, c)
d.add_paragraph("last paragraph")
d.save(os.path.join(out, "written.docx"))

for name in ("template.docx", "written.docx"):
    result["docx"][name] = document_lines(os.path.join(out, name))

# openpyxl: numbers, booleans, texts, dates, times and formulas on two sheets.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Numbers"
ws["A1"] = 42
ws["B1"] = -7
ws["C1"] = 2.5
ws["D1"] = 0.1
ws["E1"] = 123456.789
ws["A2"] = True
ws["B2"] = False
ws["C2"] = "text & <more>"
ws["D2"] = "=SUM(A1:C1)"
ws["A3"] = datetime.date(2024, 1, 31)
ws["A3"].number_format = "yyyy-mm-dd"
ws["B3"] = datetime.datetime(2024, 1, 31, 12, 30, 15, 123000)
ws["B3"].number_format = "yyyy-mm-dd hh:mm:ss.000"
ws["C3"] = datetime.time(18, 5, 9)
ws["C3"].number_format = "hh:mm:ss"
ws["E5"] = 5.0
other = wb.create_sheet("Other sheet")
other["B2"] = "second"
other["C4"] = 3
wb.save(os.path.join(out, "openpyxl.xlsx"))

# xlsxwriter: shared and rich strings, formats, formulas with cached results.
book = xlsxwriter.Workbook(os.path.join(out, "xlsxwriter.xlsx"))
sheet = book.add_worksheet("Data")
bold = book.add_format({"bold": True})
date_format = book.add_format({"num_format": "d mmmm yyyy"})
time_format = book.add_format({"num_format": "h:mm AM/PM"})
money = book.add_format({"num_format": "[Red]#,##0.00 \"EUR\""})
sheet.write_string(0, 0, "Name", bold)
sheet.write_string(0, 1, "Name")
sheet.write_number(1, 0, 3.25, money)
sheet.write_number(1, 1, 1000)
sheet.write_boolean(1, 2, True)
sheet.write_datetime(2, 0, datetime.datetime(2023, 12, 25), date_format)
sheet.write_datetime(2, 1, datetime.datetime(1899, 12, 31, 6, 30), time_format)
sheet.write_formula(3, 0, "=A2*2", None, 6.5)
sheet.write_rich_string(3, 1, "rich ", bold, "text", " end")
sheet.write_string(10, 5, "far")
book.add_worksheet("Empty")
book.close()


def cell_text(cell):
    value = cell.value
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return str(int(value)) if value.is_integer() else repr(value)
    if isinstance(value, datetime.datetime):
        fmt = cell.number_format.lower()
        if "h" in fmt or "s" in fmt:
            text = value.strftime("%Y-%m-%dT%H:%M:%S.") + "%03d" % (value.microsecond // 1000)
            if value.microsecond % 1000:
                text += "%03d" % (value.microsecond % 1000)
            return text + "Z"
        return value.strftime("%Y-%m-%dT00:00:00.000Z")
    if isinstance(value, datetime.time):
        return value.strftime("%H:%M:%S")
    return str(value)


for name in ("openpyxl.xlsx", "xlsxwriter.xlsx"):
    loaded = openpyxl.load_workbook(os.path.join(out, name))
    sheets = []
    for ws in loaded.worksheets:
        cells = []
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None:
                    cells.append([cell.row - 1, cell.column - 1, cell_text(cell)])
        sheets.append([ws.title, cells])
    result["xlsx"][name] = sheets

json.dump(result, sys.stdout, ensure_ascii=False)
