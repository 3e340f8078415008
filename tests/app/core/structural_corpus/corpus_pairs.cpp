/*
 * Supplies real source texts in pairs for checking a structural comparison, and checks the rows
 * such a comparison returns. corpusFiles collects sources from installed packages, and corpusPairs
 * pairs each with an edited copy, with its neighbour in the folder and with files of the same
 * name. realVersionPairs works separately, matching files between an older and a newer tree.
 * rowFaults then tests rows against the two texts. Paths are sorted and a file's index is its edit
 * seed, so an unchanged set of installed files gives the same pairs on each run.
 */
#include "corpus_pairs.h"

#include "engine/language_for_path.h"
#include "engine/text_decoding.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <random>

namespace quorvane::corpus {

namespace {

// Package folders of released sources: several releases of one library (bootstrap 3
// and 4), one library in two packagings (lodash as CommonJS and as ES modules), its
// type declarations, the TypeScript library files and minified builds.
const char *const packageFolders[] = {
    "/usr/share/javascript/jquery",    "/usr/share/javascript/underscore",
    "/usr/share/javascript/bootstrap", "/usr/share/javascript/bootstrap4",
    "/usr/share/javascript/jquery-ui", "/usr/share/javascript/popper.js",
    "/usr/share/nodejs/lodash",        "/usr/share/nodejs/lodash-es",
    "/usr/share/nodejs/@types/lodash", "/usr/share/nodejs/typescript/lib",
    "/usr/share/nodejs/bootstrap",     "/usr/share/nodejs/@popperjs",
};

// Larger files add little but time: the rules that break show on small ones too.
constexpr qint64 largestFile = 320 * 1024;

// The lines of a UTF-8 source that they give back byte for byte, small enough to
// keep the run short.
std::optional<QStringList> sourceLines(const QString &path)
{
    // A missing file has size 0 and passes the first test, then fails to open.
    QFile file(path);
    if (file.size() > largestFile || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    DecodedText text = decodeTextBytes(bytes);
    // A text ending in a newline passes only if its last line is an empty one: "a\nb\n" needs the
    // lines "a", "b" and "". Line counts taken from the result include that empty line.
    if (text.encoding != QLatin1String(encodingName::utf8) ||
        text.lines.join(QLatin1Char('\n')).toUtf8() != bytes)
        return std::nullopt;
    // The lines are a member of a local, which C++ would copy on return without the move.
    return std::move(text.lines);
}

std::optional<SourceFile> readSource(const QString &path)
{
    const std::optional<QString> language = languageForPath(path);
    // Tested before the file is read, so other file types cost no reading. The dereference below
    // relies on an empty language being turned down here.
    if (!isSemanticLanguage(language))
        return std::nullopt;
    // Only sources whose lines give back their bytes: what the patch is checked
    // against is the text the comparison saw.
    std::optional<QStringList> lines = sourceLines(path);
    if (!lines)
        return std::nullopt;
    return SourceFile{path, *language, std::move(*lines)};
}

// Only "//" lines count. Block comments and "#" comments are treated as code, which limits both
// the edits and the row check to what this can tell.
bool isCommentLine(const QString &line)
{
    return line.trimmed().startsWith(QLatin1String("//"));
}

enum class Kind { blank, comment, code };

Kind kindOf(const QString &line)
{
    if (line.trimmed().isEmpty())
        return Kind::blank;
    return isCommentLine(line) ? Kind::comment : Kind::code;
}

// A top-level declaration as the edits see one: a line at column 0 that opens one, up
// to the line that closes it at column 0 (or the line itself when it ends with ";").
std::optional<std::pair<int, int>> declarationAt(const QStringList &lines, int from)
{
    // The trailing space keeps "typeof x" from matching "type " and "constant" from matching
    // "const ".
    static const char *const openers[] = {
        "function ", "async function ", "var ",       "const ",   "let ",
        "class ",    "export ",         "interface ", "declare ", "type "};
    for (int k = 0; k < lines.size(); ++k) {
        // The search wraps round: from 8 in ten lines it tries 8, 9, 0 and on to 7, so a
        // declaration anywhere can be found.
        const int i = (from + k) % int(lines.size());
        const QString &line = lines[i];
        if (!std::any_of(std::begin(openers), std::end(openers),
                         [&](const char *o) { return line.startsWith(QLatin1String(o)); }))
            continue;
        if (line.endsWith(QLatin1Char(';')))
            return std::pair{i, i};
        // Looks at most 299 lines ahead and does not wrap. If no closing line turns up, the outer
        // loop goes on to the next opener.
        for (int j = i + 1; j < lines.size() && j < i + 300; ++j) {
            const QString &end = lines[j];
            if (end == QLatin1String("}") || end == QLatin1String("};") ||
                end == QLatin1String("});"))
                return std::pair{i, j};
        }
    }
    return std::nullopt;
}

// The run must lie within the list; callers clamp the count first.
void removeRun(QStringList &lines, int at, int count)
{
    lines.erase(lines.begin() + at, lines.begin() + at + count);
}

} // namespace

namespace {

// Two folders with the same layout inside, where a file's counterpart has the same relative path.
struct VersionTree
{
    const char *language;
    const char *older;
    const char *newer;
    std::vector<const char *> suffixes;
};

// Where scripts/setup installs the npm packages of released sources.
#define NPM_SOURCES QUORVANE_SOURCE_DIR "/build/peer-npm/node_modules"

// A folder that is not installed yields no files, so its entry simply adds no pairs. The npm paths
// are built by joining adjacent string literals, which works only while QUORVANE_SOURCE_DIR is
// itself a literal.
const VersionTree versionTrees[] = {
    {"cpp", "/usr/include/c++/11", "/usr/include/c++/12", {".h", ".tcc"}},
    {"c",
     "/usr/lib/gcc/x86_64-linux-gnu/11/include",
     "/usr/lib/gcc/x86_64-linux-gnu/12/include",
     {".h"}},
    {"python", "/usr/lib/pypy3.9", "/usr/lib/python3.11", {".py"}},
    {"go",
     "/usr/share/go-1.19/src/vendor/golang.org/x",
     "/usr/share/gocode/src/golang.org/x",
     {".go"}},
    {"go",
     "/usr/share/go-1.19/src/cmd/vendor/golang.org/x",
     "/usr/share/gocode/src/golang.org/x",
     {".go"}},
    {"rust",
     "/usr/share/cargo/registry/arrayvec-0.5.2",
     "/usr/share/cargo/registry/arrayvec-0.7.2",
     {".rs"}},
    {"javascript", "/usr/share/nodejs/lodash", "/usr/share/nodejs/lodash-es", {".js"}},
    {"javascript",
     "/usr/share/javascript/bootstrap/js",
     "/usr/share/javascript/bootstrap4/js",
     {".js"}},
    {"typescript",
     "/usr/share/nodejs/typescript/lib",
     NPM_SOURCES "/typescript-5.0/lib",
     {".d.ts"}},
    {"java",
     NPM_SOURCES "/cordova-android-11/framework/src",
     NPM_SOURCES "/cordova-android-13/framework/src",
     {".java"}},
};

} // namespace

std::vector<VersionPair> realVersionPairs()
{
    std::vector<VersionPair> pairs;
    for (const VersionTree &tree : versionTrees) {
        const QString older = QString::fromLatin1(tree.older);
        QStringList paths;
        QDirIterator it(older, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            if (std::any_of(tree.suffixes.begin(), tree.suffixes.end(),
                            [&](const char *s) { return path.endsWith(QLatin1String(s)); }))
                paths.append(path);
        }
        // Directory iteration has no fixed order; sorting keeps the pairs in the same order from
        // run to run.
        paths.sort();
        for (const QString &path : paths) {
            // The rest of the path keeps its leading slash, so the folders in the table must not
            // end in one: ".../11/bits/a.h" gives "/bits/a.h" and then ".../12/bits/a.h".
            const QString newer = QString::fromLatin1(tree.newer) + path.mid(older.size());
            if (!QFileInfo(newer).isFile())
                continue;
            std::optional<QStringList> left = sourceLines(path);
            // The newer file is read only if the older one was usable, so a value in right also
            // means one in left.
            std::optional<QStringList> right = left ? sourceLines(newer) : std::nullopt;
            if (right)
                pairs.push_back({QString::fromLatin1(tree.language), path, newer, std::move(*left),
                                 std::move(*right)});
        }
    }
    return pairs;
}

std::vector<SourceFile> corpusFiles()
{
    std::vector<SourceFile> files;
    QSet<QString> seen;
    for (const char *folder : packageFolders) {
        QStringList paths;
        QDirIterator it(QString::fromLatin1(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
        paths.sort();
        for (const QString &path : paths) {
            // One file can be reached under several names through links, and it is taken once,
            // under the first. A dangling link has no canonical path and is skipped.
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (canonical.isEmpty() || seen.contains(canonical))
                continue;
            // Marked before reading, so a file that turns out unusable is not read again under
            // another name.
            seen.insert(canonical);
            if (std::optional<SourceFile> source = readSource(path))
                files.push_back(std::move(*source));
        }
    }
    return files;
}

QStringList seededEdit(const QStringList &lines, unsigned seed)
{
    // This generator treats seed 0 as 1, so without the addition files 0 and 1 would get the same
    // random sequence. Its numbers are fixed by the C++ standard, unlike those of the distribution
    // classes, so taking remainders gives the same edits with any standard library.
    std::minstd_rand random(seed + 1);
    const auto below = [&](int n) { return n > 0 ? int(random() % unsigned(n)) : 0; };
    QStringList out = lines;
    // Up to four edits build on each other, and a step may change nothing, for instance when no
    // comment is found. The size test keeps n above zero for the remainders below.
    for (int step = 0; step < 4 && out.size() >= 4; ++step) {
        const int n = int(out.size());
        const int at = below(n);
        switch (random() % 8) {
        case 0: // delete lines
            // Clamped to the end: with ten lines and at = 9 only one line can go.
            removeRun(out, at, std::min(1 + below(3), n - at));
            break;
        case 1: { // insert lines copied from elsewhere
            const int from = below(n);
            // mid() stops at the end of the list, so fewer lines than asked for may come back. The
            // copy is separate, so inserting does not shift what is being copied.
            const QStringList copied = out.mid(from, 1 + below(3));
            for (int i = 0; i < copied.size(); ++i)
                out.insert(at + i, copied[i]);
            break;
        }
        case 2: { // move a run of lines
            const QStringList run = out.mid(at, 1 + below(8));
            removeRun(out, at, int(run.size()));
            // Drawn after the removal, from the shorter list. The added 1 allows the very end:
            // with two lines left, 0, 1 and 2 are possible.
            const int to = below(int(out.size()) + 1);
            for (int i = 0; i < run.size(); ++i)
                out.insert(to + i, run[i]);
            break;
        }
        case 3:
            out.insert(at, QStringLiteral("// seeded note"));
            break;
        case 4: // delete a comment line
            // Starts at the random line and wraps round, so a comment is deleted whenever there is
            // one.
            for (int k = 0; k < n; ++k)
                if (isCommentLine(out[(at + k) % n])) {
                    out.removeAt((at + k) % n);
                    break;
                }
            break;
        case 5: // delete a declaration
            if (const auto decl = declarationAt(out, at))
                removeRun(out, decl->first, decl->second - decl->first + 1);
            break;
        case 6: // move a declaration
            if (const auto decl = declarationAt(out, at)) {
                const QStringList run = out.mid(decl->first, decl->second - decl->first + 1);
                removeRun(out, decl->first, int(run.size()));
                const int to = below(int(out.size()) + 1);
                for (int i = 0; i < run.size(); ++i)
                    out.insert(to + i, run[i]);
            }
            break;
        case 7: // join a line with the next, as minifiers do ("}" and "function f() {")
            // The last line has no successor to join.
            if (at + 1 < n) {
                out[at] += out[at + 1];
                out.removeAt(at + 1);
            }
            break;
        }
    }
    return out;
}

std::vector<SourcePair> corpusPairs(const std::vector<SourceFile> &files)
{
    std::vector<SourcePair> pairs;
    const auto add = [&](const char *what, const SourceFile &left, const SourceFile &right) {
        // A pair carries one language for both sides, so a mixed pair is dropped.
        if (left.language != right.language)
            return;
        pairs.push_back(
            {std::string(what) + " " + left.path.toStdString() + " | " + right.path.toStdString(),
             left.language, left.lines, right.lines});
    };
    std::map<QString, std::vector<size_t>> byName;
    for (size_t i = 0; i < files.size(); ++i) {
        const SourceFile &file = files[i];
        // With the index as seed, a file added early in the list changes the edits of the files
        // after it.
        pairs.push_back({"seeded " + file.path.toStdString(), file.language, file.lines,
                         seededEdit(file.lines, unsigned(i))});
        // Comparing folders keeps the last file of one from being paired with the first of the
        // next. Three files in one folder give two pairs, first with second and second with third.
        if (i > 0 && QFileInfo(files[i - 1].path).path() == QFileInfo(file.path).path())
            add("neighbours", files[i - 1], file);
        byName[QFileInfo(file.path).fileName()].push_back(i);
    }
    // Files of one name are chained, not crossed, so four of them give three pairs instead of six.
    // The map iterates by name, which keeps the order repeatable.
    for (const auto &[name, indexes] : byName)
        for (size_t k = 1; k < indexes.size(); ++k)
            add("namesakes", files[indexes[k - 1]], files[indexes[k]]);
    return pairs;
}

std::vector<std::string> rowFaults(const QList<DiffRow> &rows, const QStringList &left,
                                   const QStringList &right)
{
    std::vector<std::string> faults;
    const auto fault = [&](int row, const QString &what) {
        // Five reports are enough to show a broken result. The two end checks add theirs directly,
        // so at most seven come back.
        if (faults.size() < 5)
            faults.push_back(QStringLiteral("row %1: %2").arg(row).arg(what).toStdString());
    };
    // One side of a row: its line is the next one due and its text is that line.
    const auto side = [&](int i, const QString &name, const std::optional<int> &line,
                          const std::optional<QString> &text, const QStringList &lines, int &next) {
        if (!line)
            return;
        if (*line != next)
            fault(i, QStringLiteral("%1 line %2 where %3 is due").arg(name).arg(*line).arg(next));
        next = *line + 1;
        // The range is tested first because the index would otherwise run outside the list. A line
        // number without text also counts as a fault.
        if (*line < 1 || *line > lines.size() || text != lines[*line - 1])
            fault(i, QStringLiteral("%1 text is not %1 line %2").arg(name).arg(*line));
    };
    int nextLeft = 1;
    int nextRight = 1;
    for (int i = 0; i < int(rows.size()); ++i) {
        const DiffRow &row = rows[size_t(i)];
        // A header must carry neither lines nor text, and a row without lines must be a header.
        // Such rows leave the line counting untouched.
        if (row.isHeader || (!row.leftLine && !row.rightLine)) {
            if (!row.isHeader || row.leftLine || row.rightLine || row.leftText || row.rightText)
                fault(i, QStringLiteral("a row without lines that is not a bare header"));
            continue;
        }
        side(i, QStringLiteral("left"), row.leftLine, row.leftText, left, nextLeft);
        side(i, QStringLiteral("right"), row.rightLine, row.rightText, right, nextRight);
        const bool both = row.leftLine && row.rightLine;
        // Rows with neither side were handled above, so "not both" for a moved row means exactly
        // one. An unchanged row may have one side only. A status outside the list falls through to
        // false.
        const bool shapeOk = [&] {
            switch (row.status) {
            case DiffStatus::modified:
                return both;
            case DiffStatus::removed:
                return row.leftLine && !row.rightLine;
            case DiffStatus::added:
                return row.rightLine && !row.leftLine;
            case DiffStatus::moved:
                return !both;
            case DiffStatus::same:
                return true;
            }
            return false;
        }();
        if (!shapeOk)
            fault(i, QStringLiteral("%1 row with lines %2/%3")
                         .arg(diffStatusName(row.status))
                         .arg(row.leftLine.value_or(0))
                         .arg(row.rightLine.value_or(0)));
        if (row.status == DiffStatus::same && both) {
            const Kind l = kindOf(*row.leftText);
            const Kind r = kindOf(*row.rightText);
            // Blank against code is let through; only a comment paired with something else is a
            // fault.
            if (l != r && (l == Kind::comment || r == Kind::comment))
                fault(i, QStringLiteral("same row pairs '%1' with '%2'")
                             .arg(*row.leftText, *row.rightText));
        }
    }
    // The loop sees only rows that exist, so lines missing after the last row show up here.
    if (nextLeft - 1 != left.size())
        faults.push_back(QStringLiteral("rows end at left line %1 of %2")
                             .arg(nextLeft - 1)
                             .arg(left.size())
                             .toStdString());
    if (nextRight - 1 != right.size())
        faults.push_back(QStringLiteral("rows end at right line %1 of %2")
                             .arg(nextRight - 1)
                             .arg(right.size())
                             .toStdString());
    return faults;
}

} // namespace quorvane::corpus
