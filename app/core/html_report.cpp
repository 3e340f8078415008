#include "app/core/html_report.h"

#include "app/core/location_secrets.h"

#include <array>

namespace quorvane {

namespace {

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

bool needsEscape(QChar c)
{
    return c == u'&' || c == u'<' || c == u'>' || c == u'"';
}

// Appends the escaped text without building it apart first: a report holds
// every line of both files.
void appendEscaped(QString &out, const QString &text)
{
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *plain = begin;
    for (const QChar *c = begin; c != end; ++c) {
        if (!needsEscape(*c))
            continue;
        out.append(plain, int(c - plain));
        switch (c->unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += QLatin1String("&quot;");
        }
        plain = c + 1;
    }
    out.append(plain, int(end - plain));
}

void appendLine(QString &out, const std::optional<int> &line)
{
    if (line)
        out += QString::number(*line);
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
    static const std::array<QString, 5> names = [] {
        std::array<QString, 5> table;
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = diffStatusName(DiffStatus(i));
        return table;
    }();
    return names[size_t(status)];
}

} // namespace

QString escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

QString buildHtmlReport(const QList<DiffRow> &rows, const QString &leftLabel,
                        const QString &rightLabel, const StateClock &clock)
{
    const QString left = escapeHtml(withoutLocationSecrets(leftLabel));
    const QString right = escapeHtml(withoutLocationSecrets(rightLabel));

    QString out;
    qsizetype textSize = 0;
    for (const DiffRow &row : rows)
        textSize +=
            row.leftText.value_or(QString()).size() + row.rightText.value_or(QString()).size();
    out.reserve(textSize + rows.size() * 128 + 4096);

    out += QLatin1String("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
                         "charset=\"utf-8\">\n<title>Diff: ");
    out += left;
    out += QStringLiteral(" \u2194 ");
    out += right;
    out += QLatin1String("</title>\n<style>\n");
    out += QLatin1String(styleSheet);
    out += QLatin1String("</style>\n</head>\n<body>\n<h1>Diff Report</h1>\n<div "
                         "class=\"meta\">Left: ");
    out += left;
    out += QLatin1String("<br>Right: ");
    out += right;
    out += QLatin1String("</div>\n<table>\n<colgroup><col style=\"width:48px\"><col><col "
                         "style=\"width:48px\"><col></colgroup>\n<tbody>\n");
    for (const DiffRow &row : rows) {
        out += QLatin1String("<tr class=\"");
        out += statusClass(row.status);
        out += QLatin1String("\"><td class=\"ln\">");
        appendLine(out, row.leftLine);
        out += QLatin1String("</td><td class=\"ct\">");
        if (row.leftText)
            appendEscaped(out, *row.leftText);
        out += QLatin1String("</td><td class=\"ln\">");
        appendLine(out, row.rightLine);
        out += QLatin1String("</td><td class=\"ct\">");
        if (row.rightText)
            appendEscaped(out, *row.rightText);
        out += QLatin1String("</td></tr>\n");
    }
    out += QLatin1String("</tbody>\n</table>\n<div class=\"footer\">Generated ");
    out += timeStamp(clock.nowLocal());
    out += QLatin1String(" by Quorvane</div>\n</body>\n</html>\n");
    return out;
}

} // namespace quorvane
