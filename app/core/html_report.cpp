/*
 * Builds a complete HTML page that shows a line diff as a table with four columns: number and text
 * of the left side, then of the right. The row code is a template over a sink and runs twice,
 * first into a Counter for the length, then into a Writer that fills a string of exactly that
 * length. Both passes must produce the same characters, as the Writer checks no bounds. Labels are
 * stripped of secrets and escaped once, before they enter the page head.
 */
#include "app/core/html_report.h"

#include "remote/base/location_secrets.h"

#include <algorithm>
#include <array>

namespace quorvane {

namespace {

// The tr classes have to match the names statusClass() writes, and ln and ct the cells in
// putRows(), or the styles no longer apply. The text is later read as Latin-1, so it should stay
// ASCII.
const char styleSheet[] =
    "*{box-sizing:border-box;margin:0;padding:0}\n"
    "body{font-family:system-ui,sans-serif;font-size:13px;background:#EDEEF1;color:#2C2D3A}\n"
    "h1{font-size:14px;font-weight:600;padding:12px 16px;background:#fff;border-bottom:1px solid "
    "#D1D1D8}\n"
    ".meta{font-size:11px;color:#6C6E7E;padding:6px 16px 10px;background:#fff;border-bottom:1px "
    "solid #D1D1D8}\n"
    "table{width:100%;border-collapse:collapse;font-family:monospace;font-size:12px}\n"
    "td{padding:1px 6px;vertical-align:top;white-space:pre-wrap;word-break:break-all}\n"
    "td.ln{width:48px;text-align:right;color:#A0A3B1;background:#E4E5E9;user-select:none;border-"
    "right:1px solid #D1D1D8;white-space:nowrap}\n"
    "tr.same td.ct{background:#fff}\n"
    "tr.modified td.ct,tr.added td.ct,tr.removed td.ct{background:#FEF3C7;color:#B45309}\n"
    "tr.moved td.ct{background:#E2E8F0;color:#334155}\n"
    ".footer{font-size:10px;color:#A0A3B1;text-align:right;padding:8px 16px;border-top:1px solid "
    "#D1D1D8;background:#fff}\n";

// The page is written in two passes over one writer: the first only counts,
// so the second copies into a text of the exact size (a report holds every
// line of both files, tens of megabytes for a large pair).
class Counter
{
public:
    // Same signature as Writer::put, so that the templates below take either; the characters
    // themselves are ignored.
    void put(const QChar *, qsizetype n) { m_size += n; }
    qsizetype size() const { return m_size; }

private:
    qsizetype m_size = 0;
};

class Writer
{
public:
    // The caller must provide room for everything that will be put, as counted beforehand.
    explicit Writer(QChar *at)
        : m_at(at)
    {
    }
    void put(const QChar *text, qsizetype n)
    {
        std::copy(text, text + n, m_at);
        m_at += n;
    }

private:
    QChar *m_at;
};

template <typename Sink> void put(Sink &sink, const QString &text)
{
    sink.put(text.constData(), text.size());
}

// The characters that are written as entities, as bits of their code.
constexpr quint64 escapedBelow64 =
    (quint64(1) << '&') | (quint64(1) << '<') | (quint64(1) << '>') | (quint64(1) << '"');

// Plain stretches are passed on whole and only the special characters are replaced: a<b puts "a",
// "&lt;" and "b". Single quotes stay as they are, so the result belongs in element text or
// double-quoted attributes.
template <typename Sink> void putEscaped(Sink &sink, const QString &text)
{
    static const QString amp = QStringLiteral("&amp;");
    static const QString lt = QStringLiteral("&lt;");
    static const QString gt = QStringLiteral("&gt;");
    static const QString quot = QStringLiteral("&quot;");
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *plain = begin;
    for (const QChar *c = begin; c != end; ++c) {
        const char16_t u = c->unicode();
        // The test against 64 must come first, because shifting a 64-bit value by 64 or more is
        // undefined.
        if (u >= 64 || !((escapedBelow64 >> u) & 1))
            continue;
        sink.put(plain, c - plain);
        put(sink, u == u'&' ? amp : u == u'<' ? lt : u == u'>' ? gt : quot);
        plain = c + 1;
    }
    // The stretch after the last special character, or the whole text if there was none.
    sink.put(plain, end - plain);
}

// A missing number leaves the cell empty. The line must not be negative, since it is converted to
// unsigned.
template <typename Sink> void putLine(Sink &sink, const std::optional<int> &line)
{
    if (!line)
        return;
    char16_t digits[12];
    int at = 12;
    unsigned value = unsigned(*line);
    // Fills the array from its end, lowest digit first: 120 leaves at = 9, and 12 - 9 = 3 digits
    // are put. The loop body runs at least once, so 0 prints as "0". Twelve places are enough for
    // the ten digits of a 32-bit number.
    do {
        digits[--at] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    sink.put(reinterpret_cast<const QChar *>(digits + at), 12 - at);
}

// Digits of the C locale, whatever the user's.
QString timeStamp(const QDateTime &at)
{
    const QDate date = at.date();
    const QTime time = at.time();
    return QString::asprintf("%d-%02d-%02d %02d:%02d", date.year(), date.month(), date.day(),
                             time.hour(), time.minute());
}

const QString &statusClass(DiffStatus status)
{
    // Made once, since every row asks for a name in both passes. The status serves as an unchecked
    // index from 0 to 4.
    static const std::array<QString, 5> names = [] {
        std::array<QString, 5> table;
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = diffStatusName(DiffStatus(i));
        return table;
    }();
    return names[size_t(status)];
}

template <typename Sink> void putRows(Sink &sink, const QList<DiffRow> &rows)
{
    static const QString rowStart = QStringLiteral("<tr class=\"");
    static const QString afterClass = QStringLiteral("\"><td class=\"ln\">");
    static const QString beforeText = QStringLiteral("</td><td class=\"ct\">");
    static const QString beforeNumber = QStringLiteral("</td><td class=\"ln\">");
    static const QString rowEnd = QStringLiteral("</td></tr>\n");
    for (const DiffRow &row : rows) {
        put(sink, rowStart);
        put(sink, statusClass(row.status));
        put(sink, afterClass);
        putLine(sink, row.leftLine);
        put(sink, beforeText);
        // A side without a line keeps its empty cell, so that the row still has four columns.
        if (row.leftText)
            putEscaped(sink, *row.leftText);
        put(sink, beforeNumber);
        putLine(sink, row.rightLine);
        put(sink, beforeText);
        if (row.rightText)
            putEscaped(sink, *row.rightText);
        put(sink, rowEnd);
    }
}

} // namespace

QString escapeHtml(const QString &text)
{
    Counter counter;
    putEscaped(counter, text);
    // Left uninitialized because the second pass writes every character of it.
    QString out(counter.size(), Qt::Uninitialized);
    Writer writer(out.data());
    putEscaped(writer, text);
    return out;
}

QString buildHtmlReport(const QList<DiffRow> &rows, const QString &leftLabel,
                        const QString &rightLabel, const StateClock &clock)
{
    // Secrets are removed from the raw label; after escaping, that step would see entities in
    // place of the label's own characters.
    const QString left = escapeHtml(withoutLocationSecrets(leftLabel));
    const QString right = escapeHtml(withoutLocationSecrets(rightLabel));

    QString head;
    head += QLatin1String("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
                          "charset=\"utf-8\">\n<title>Diff: ");
    head += left;
    // The arrow lies outside Latin-1, so this piece can't be a QLatin1String like its neighbours.
    head += QStringLiteral(" \u2194 ");
    head += right;
    head += QLatin1String("</title>\n<style>\n");
    head += QLatin1String(styleSheet);
    head += QLatin1String("</style>\n</head>\n<body>\n<h1>Diff Report</h1>\n<div "
                          "class=\"meta\">Left: ");
    head += left;
    head += QLatin1String("<br>Right: ");
    head += right;
    head += QLatin1String("</div>\n<table>\n<colgroup><col style=\"width:48px\"><col><col "
                          "style=\"width:48px\"><col></colgroup>\n<tbody>\n");
    // Built before the size is computed, so the clock is read once and the length can't change
    // afterwards.
    const QString tail = QLatin1String("</tbody>\n</table>\n<div class=\"footer\">Generated ") +
                         timeStamp(clock.nowLocal()) +
                         QLatin1String(" by Quorvane</div>\n</body>\n</html>\n");

    // Only the rows need counting; head and tail are finished strings whose sizes are known.
    Counter counter;
    putRows(counter, rows);
    QString out(head.size() + counter.size() + tail.size(), Qt::Uninitialized);
    Writer writer(out.data());
    // The Writer only moves forward, so the three parts must be put in page order, and together
    // they fill the text exactly.
    put(writer, head);
    putRows(writer, rows);
    put(writer, tail);
    return out;
}

} // namespace quorvane
