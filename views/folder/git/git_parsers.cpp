/*
 * Turns the bytes git prints into commit, branch and file change records, without running git or
 * reading files. Most output is first cut at separator bytes and then decoded piece by piece; the
 * branch list is decoded whole and cut into lines. commitOf() serves both the log and the detail
 * query and relies on the field order of the two format strings, so formats and indices must
 * change together. Malformed pieces are left out instead of reported, which makes a list shorter
 * but does not stop the parsing.
 */
#include "views/folder/git/git_parsers.h"

#include <QTimeZone>

namespace quorvane {

// commitOf() reads the fields by position: hash, short hash, subject, author name, author email,
// date, refs. Git writes %x1f and %x1e as the bytes of gitFieldSeparator and gitRecordSeparator.
const char *const gitLogFormat = "%H%x1f%h%x1f%s%x1f%an%x1f%ae%x1f%ai%x1f%D%x1e";
// The body is last so that everything after the seventh field can be taken as body, whatever it
// holds. One commit needs no record separator.
const char *const gitDetailFormat = "%H%x1f%h%x1f%s%x1f%an%x1f%ae%x1f%ai%x1f%D%x1f%b";

namespace {

QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// The seven commit fields of a record split at the field separator, or none.
// A subject that holds a separator keeps it: the fields after the subject are
// counted from the end.
std::optional<GitCommit> commitOf(const QList<QByteArray> &fields, const QDateTime &badDate)
{
    if (fields.size() < 7)
        return std::nullopt;
    // Seven fields give last = 6 and the loop does not run. With two separators inside the subject
    // there are nine fields and last = 8: fields 3 and 4 go back to the subject, and the author,
    // email, date and refs are fields 5 to 8.
    const int last = static_cast<int>(fields.size()) - 1;
    QByteArray subject = fields[2];
    for (int i = 3; i <= last - 4; ++i)
        subject += gitFieldSeparator + fields[i];
    GitCommit commit;
    commit.hash = text(fields[0]).trimmed();
    commit.shortHash = text(fields[1]).trimmed();
    commit.subject = text(subject).trimmed();
    commit.authorName = text(fields[last - 3]).trimmed();
    commit.authorEmail = text(fields[last - 2]).trimmed();
    commit.date = parseGitDate(text(fields[last - 1]).trimmed()).value_or(badDate);
    commit.refs = parseGitRefs(text(fields[last]).trimmed());
    return commit;
}

// Only one empty part at the end is dropped; empty parts in between stay. Empty output splits into
// a single empty part and so gives no tokens.
QList<QByteArray> tokens(const QByteArray &output, char separator)
{
    QList<QByteArray> parts = output.split(separator);
    // The output ends with a separator: its last, empty part is no token.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

} // namespace

QStringList parseGitRefs(const QString &refText)
{
    QStringList refs;
    for (const QString &part : refText.split(QLatin1Char(','))) {
        const QString ref = part.trimmed();
        if (!ref.isEmpty())
            refs << ref;
    }
    return refs;
}

std::optional<QDateTime> parseGitDate(const QString &dateText)
{
    const QString s = dateText.trimmed();
    // The date and time without the zone take exactly 19 characters.
    if (s.size() < 19)
        return std::nullopt;
    QDateTime local = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!local.isValid())
        return std::nullopt;
    // A text that ends after the time keeps offset 0 and is read as UTC.
    int offsetSeconds = 0;
    const QString zone = s.mid(19).trimmed();
    if (!zone.isEmpty()) {
        // Only a sign and four digits fit, as in "+0200"; a zone written "+02:00" has six
        // characters and is refused.
        if (zone.size() != 5 || (zone[0] != QLatin1Char('+') && zone[0] != QLatin1Char('-')))
            return std::nullopt;
        bool hoursOk = false;
        bool minutesOk = false;
        const int hours = zone.mid(1, 2).toInt(&hoursOk);
        const int minutes = zone.mid(3, 2).toInt(&minutesOk);
        if (!hoursOk || !minutesOk || minutes >= 60)
            return std::nullopt;
        // "+0200" gives (2 * 60 + 0) * 60 = 7200 seconds, "-0330" gives -12600.
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone[0] == QLatin1Char('-') ? -1 : 1);
    }
    // This keeps the clock reading and only changes the zone it belongs to; toUTC() then does the
    // shift. 12:34:56 at +0200 becomes 10:34:56 UTC.
    local.setTimeZone(QTimeZone(offsetSeconds));
    return local.toUTC();
}

QList<GitCommit> parseGitLog(const QByteArray &output)
{
    QList<GitCommit> commits;
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    for (QByteArray record : tokens(output, gitRecordSeparator)) {
        // Records after the first follow the line break git puts between them.
        if (record.startsWith('\n'))
            record.remove(0, 1);
        if (record.trimmed().isEmpty())
            continue;
        // A record with too few fields is skipped, and the ones after it are still read.
        if (const std::optional<GitCommit> commit =
                commitOf(record.split(gitFieldSeparator), epoch))
            commits << *commit;
    }
    return commits;
}

std::optional<GitCommitDetail> parseGitCommitDetail(const QByteArray &output, const QDateTime &now)
{
    const QList<QByteArray> fields = output.split(gitFieldSeparator);
    if (fields.size() < 7)
        return std::nullopt;
    // The body is the eighth field on; the seven before it are the commit's.
    QList<QByteArray> head = fields.mid(0, 7);
    const std::optional<GitCommit> commit = commitOf(head, now);
    if (!commit)
        return std::nullopt;
    GitCommitDetail detail{*commit, {}};
    if (fields.size() > 7) {
        // Puts a body that itself holds field separators together again: with nine fields, fields
        // 7 and 8 are joined by one separator.
        QByteArray body = fields[7];
        for (int i = 8; i < fields.size(); ++i)
            body += gitFieldSeparator + fields[i];
        for (const QString &line : text(body).split(QLatin1Char('\n'))) {
            if (!line.isEmpty())
                detail.bodyLines << line;
        }
    }
    return detail;
}

QList<GitBranch> parseGitBranches(const QByteArray &output)
{
    QList<GitBranch> branches;
    for (const QString &rawLine : text(output).split(QLatin1Char('\n'))) {
        QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        GitBranch branch;
        // The mark goes first because a detached HEAD line carries it too, and the test below
        // looks at the start of the line. "* main" gives the current branch "main".
        if (line.startsWith(QLatin1String("* "))) {
            branch.isCurrent = true;
            line = line.mid(2).trimmed();
        }
        if (line.startsWith(QLatin1String("(HEAD detached")) ||
            line.contains(QLatin1String(" -> ")))
            continue;
        if (line.startsWith(QLatin1String("remotes/"))) {
            branch.isRemote = true;
            // Cuts the eight characters of "remotes/": "remotes/origin/dev" becomes "origin/dev".
            line = line.mid(8);
        }
        branch.name = line;
        branches << branch;
    }
    return branches;
}

QList<GitFileChange> parseGitNameStatus(const QByteArray &output)
{
    QList<GitFileChange> changes;
    const QList<QByteArray> parts = tokens(output, '\0');
    // The index is moved by hand because records take two or three tokens. For "M", "a.c", "R100",
    // "old.c", "new.c" the first record ends at index 2 and the second at 5.
    for (int i = 0; i < parts.size();) {
        const QString status = text(parts[i]).trimmed();
        ++i;
        if (status.isEmpty())
            continue;
        const bool twoPaths =
            status.startsWith(QLatin1Char('R')) || status.startsWith(QLatin1Char('C'));
        const int needed = twoPaths ? 2 : 1;
        if (i + needed > parts.size())
            break; // a cut-off record
        GitFileChange change;
        // Drops the similarity score behind the letter: "R100" becomes "R".
        change.status = status.left(1);
        if (twoPaths) {
            change.oldPath = text(parts[i]);
            change.path = text(parts[i + 1]);
        } else {
            change.path = text(parts[i]);
        }
        i += needed;
        changes << change;
    }
    return changes;
}

QString porcelainStatusLetter(QChar x, QChar y)
{
    if (x == QLatin1Char('?') && y == QLatin1Char('?'))
        return QStringLiteral("?");
    // Must be tested before the single letters, or "AA" and "DD" would pass for a plain addition
    // and deletion.
    static const QStringList unmerged{
        QStringLiteral("UU"), QStringLiteral("AA"), QStringLiteral("DD"), QStringLiteral("AU"),
        QStringLiteral("UA"), QStringLiteral("DU"), QStringLiteral("UD")};
    if (unmerged.contains(QString(x) + y))
        return QStringLiteral("U");
    // The index letter goes before the working tree letter: "AM" gives "A", while " M" falls
    // through to the second letter, "M".
    if (x != QLatin1Char(' ') && x != QLatin1Char('?'))
        return QString(x);
    return QString(y);
}

QList<GitFileChange> parseGitPorcelain(const QByteArray &output)
{
    QList<GitFileChange> changes;
    const QList<QByteArray> parts = tokens(output, '\0');
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray &entry = parts[i];
        // Two letters, a space and a path of at least one character make four bytes. In " M
        // src/a.c" the path starts at index 3.
        if (entry.size() < 4)
            continue;
        const QChar x = QLatin1Char(entry[0]);
        const QChar y = QLatin1Char(entry[1]);
        GitFileChange change;
        change.status = porcelainStatusLetter(x, y);
        change.path = text(entry.mid(3));
        // A rename or copy names its old path in the next token.
        const bool moved = x == QLatin1Char('R') || x == QLatin1Char('C') ||
                           y == QLatin1Char('R') || y == QLatin1Char('C');
        // Here the new path comes first, the reverse of the name-status output. Moving i past the
        // old path keeps the loop from reading it as an entry of its own.
        if (moved && i + 1 < parts.size())
            change.oldPath = text(parts[++i]);
        changes << change;
    }
    return changes;
}

} // namespace quorvane
