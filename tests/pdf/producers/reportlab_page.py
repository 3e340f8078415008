# A page by ReportLab (make_fixtures.sh) with an embedded TrueType subset (DejaVu Sans), whose
# only cmap is the Macintosh (1,0) table, and with the standard Helvetica.
import sys
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

pdfmetrics.registerFont(TTFont("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
c = canvas.Canvas(sys.argv[1], pagesize=(400, 200), invariant=1)
c.setFont("DejaVuSans", 14)
c.drawString(20, 160, "Set version of the package.")
c.drawString(20, 130, "Naïve straße, Øresund, café, překódování.")
c.setFont("Helvetica", 14)
c.drawString(20, 100, "The University of the standard font.")
c.showPage()
c.save()
