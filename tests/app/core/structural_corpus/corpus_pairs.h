#pragma once

#include "engine/diff_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quorvane::corpus {

// Released JavaScript and TypeScript sources from Debian packages (see scripts/setup).
struct SourceFile
{
    QString path;
    QString language;
    QStringList lines;
};

// Two sources to compare: two releases or related files, or a file against a copy
// with seeded edits.
struct SourcePair
{
    std::string label;
    QString language;
    QStringList left;
    QStringList right;
};

// Two released versions of one file: the older on the left.
struct VersionPair
{
    QString language;
    QString older;
    QString newer;
    QStringList left;
    QStringList right;
};

// The same files in two releases of code in each language with a front end that
// Debian packages (see scripts/setup): libstdc++ and GCC's C headers of GCC 11 and
// 12, PyPy's copy of the Python 3.9 library beside Python 3.11's, the golang.org/x
// modules Go 1.19 vendors beside their packaged releases, two arrayvec crates, and
// lodash and bootstrap as above. Per language in path order.
std::vector<VersionPair> realVersionPairs();

// Every source below the package folders that decodes as UTF-8 and is small enough
// to keep the run short, in path order.
std::vector<SourceFile> corpusFiles();

// The pairs of the corpus: each file against a seeded edit of itself, neighbouring
// files of one folder, and the same module in two packagings or releases.
std::vector<SourcePair> corpusPairs(const std::vector<SourceFile> &files);

// Deleted, inserted and moved lines and top-level declarations, added and removed
// comment lines, and lines joined; the same seed gives the same edits.
QStringList seededEdit(const QStringList &lines, unsigned seed);

// What is wrong with the rows of a pair: a line missing, repeated or out of order, a
// row without the text it names, a changed row without its lines, or a same row that
// pairs a comment with a blank line or with code. Empty when all is well.
std::vector<std::string> rowFaults(const QList<DiffRow> &rows, const QStringList &left,
                                   const QStringList &right);

} // namespace quorvane::corpus
