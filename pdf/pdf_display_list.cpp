#include "pdf/pdf_display_list.h"

namespace quorvane {

void PdfGlyphRun::append(const PdfPlacedGlyph &glyph)
{
    const PdfMatrix &m = glyph.matrix;
    if (m_entries.isEmpty()) {
        m_a = m.a;
        m_b = m.b;
        m_c = m.c;
        m_d = m.d;
    }
    // A glyph of another linear part would take the run's (bad data only: the
    // glyphs of one operator share it, NaN from infinite matrices aside).
    Entry entry;
    entry.e = m.e;
    entry.f = m.f;
    entry.box = glyph.bounds;
    entry.glyphId = glyph.glyphId;
    entry.textStart = int(m_text.size());
    m_text += glyph.text;
    m_entries.append(entry);
}

void PdfGlyphRun::insertSpaceBeforeLast()
{
    Entry &last = m_entries.last();
    m_text.insert(last.textStart, QLatin1Char(' '));
    ++last.textStart;
}

PdfMatrix PdfGlyphRun::matrix(qsizetype i) const
{
    return {m_a, m_b, m_c, m_d, m_entries[i].e, m_entries[i].f};
}

PdfRect PdfGlyphRun::bounds(qsizetype i) const
{
    return m_entries[i].box;
}

QStringView PdfGlyphRun::text(qsizetype i) const
{
    const qsizetype start = m_entries[i].textStart;
    const qsizetype end = i + 1 < m_entries.size() ? m_entries[i + 1].textStart : m_text.size();
    return QStringView(m_text).mid(start, end - start);
}

PdfPlacedGlyph PdfGlyphRun::at(qsizetype i) const
{
    return {m_entries[i].glyphId, bounds(i), matrix(i), text(i).toString()};
}

} // namespace quorvane
