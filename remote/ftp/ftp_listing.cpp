/*
 * Turns the text of an FTP directory listing into entries, one parser for machine-readable lines
 * and one for the Unix column format. Both take their lines from the same splitter and pass over a
 * line they cannot use, so a bad line costs one entry and not the listing. Neither reports "." or
 * "..". Only the machine format fills in a modification time; the date columns of the Unix format
 * are not read.
 */
#include "remote/ftp/ftp_listing.h"

#include <QHash>
#include <QRegularExpression>

namespace quorvane {

namespace {

QStringList listingLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines;
    for (const QString &raw : text.split(breaks)) {
        int end = raw.size();
        // Only trailing blanks go. A line of nothing but blanks is dropped, so the parsers can
        // read the first character without a length check.
        while (end > 0 && raw[end - 1].isSpace())
            --end;
        if (end > 0)
            lines.append(raw.left(end));
    }
    return lines;
}

std::optional<qint64> integerOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool isDotName(const QString &name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

} // namespace

std::optional<QDateTime> parseFtpTimestamp(const QString &text)
{
    if (text.size() < 14)
        return std::nullopt;
    int parts[6];
    // "20240131120000.123" splits into 2024, 01, 31, 12, 00, 00; the rest is never looked at.
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    int at = 0;
    for (int i = 0; i < 6; ++i) {
        const QString part = text.mid(at, widths[i]);
        // toInt alone would also take a sign or blanks, as in "+1".
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        parts[i] = part.toInt();
        at += widths[i];
    }
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    // Digits alone do not make a date: 30 February ends here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QList<FtpListEntry> parseMlsdListing(const QString &text)
{
    QList<FtpListEntry> entries;
    for (const QString &line : listingLines(text)) {
        // The first space ends the facts, so the name may hold more: "type=file;size=12; a b.txt"
        // names "a b.txt".
        const int space = line.indexOf(QLatin1Char(' '));
        if (space < 0)
            continue;
        const QString name = line.mid(space + 1);
        if (name.isEmpty() || isDotName(name))
            continue;
        QHash<QString, QString> facts;
        for (const QString &fact : line.left(space).split(QLatin1Char(';'))) {
            const int eq = fact.indexOf(QLatin1Char('='));
            // Fact names are compared in lower case. The empty piece after the closing ";" has no
            // "=" and falls out here.
            if (eq > 0)
                facts.insert(fact.left(eq).toLower(), fact.mid(eq + 1));
        }
        const QString type = facts.value(QStringLiteral("type")).toLower();
        // These two types mark the listed directory itself and its parent, under whatever name the
        // server gives them.
        if (type == QLatin1String("cdir") || type == QLatin1String("pdir"))
            continue;
        FtpListEntry entry;
        entry.name = name;
        entry.isDir = type == QLatin1String("dir");
        if (!entry.isDir && facts.contains(QStringLiteral("size")))
            entry.size = integerOf(facts.value(QStringLiteral("size")));
        if (facts.contains(QStringLiteral("modify")))
            entry.modified = parseFtpTimestamp(facts.value(QStringLiteral("modify")));
        entries.append(entry);
    }
    return entries;
}

QList<FtpListEntry> parseUnixListing(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<FtpListEntry> entries;
    for (const QString &line : listingLines(text)) {
        const QChar kind = line[0];
        // Drops the "total" line along with devices, sockets and the like.
        if (kind != QLatin1Char('d') && kind != QLatin1Char('-') && kind != QLatin1Char('l'))
            continue;
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() < 9)
            continue;
        // Eight columns precede the name: "-rw-r--r-- 1 u g 42 Jan 5 10:00 a b" gives size 42 from
        // field 4 and the name "a b".
        QString name = fields.mid(8).join(QLatin1Char(' '));
        if (kind == QLatin1Char('l')) {
            // A link is listed as "name -> target"; the target is cut off and the entry counts as
            // a file.
            const int arrow = name.indexOf(QLatin1String(" -> "));
            if (arrow >= 0)
                name.truncate(arrow);
        }
        if (name.isEmpty() || isDotName(name))
            continue;
        FtpListEntry entry;
        entry.name = name;
        entry.isDir = kind == QLatin1Char('d');
        if (!entry.isDir)
            entry.size = integerOf(fields[4]);
        entries.append(entry);
    }
    return entries;
}

} // namespace quorvane
