/*
 * Checks that a front end's structural comparison reports real edits and ignores layout.
 * tokenMutations turns the tokens of a source into small single edits, everyNth thins them out,
 * and expectMutationsReported compares the source with each edited copy and expects a difference.
 * The opposite check takes a reformatted copy, such as reformatWithComments makes, and expects
 * none. A third check covers sources that should be compared by lines instead.
 */
#include "front_end_fidelity.h"

#include "engine/line_diff.h"
#include "engine/structural_matcher.h"
#include "engine/text_comparison.h"

#include <QHash>
#include <gtest/gtest.h>

namespace quorvane::fidelity {

namespace {

// Maps an operator to a different one, mostly its counterpart, so the edit changes meaning at a
// single token. Operators outside the table become +, so = turns into +.
QString mutatedOperator(const QString &op)
{
    static const QHash<QString, QString> swaps = {
        {"+", "-"},   {"-", "+"},   {"*", "%"},     {"<", ">"},     {">", "<"},
        {"<=", ">="}, {">=", "<="}, {"===", "!=="}, {"!==", "==="}, {"+=", "-="},
        {"-=", "+="}, {"++", "--"}, {"--", "++"},   {"&&", "||"},   {"||", "&&"},
        {"??", "||"}, {"|", "&"},   {"&", "|"},     {">>", "<<"},   {"?.", "."},
        {"...", ""},  {"=>", ">="}, {"%", "*"},     {"==", "!="},   {"!=", "=="}};
    return swaps.value(op, QStringLiteral("+"));
}

// Gives text that differs from the token's: foo becomes fooQ and 12 becomes 127. A string or regex
// gets a z after its first character, which keeps the opening delimiter, so 'ab' becomes 'zab'.
// Other kinds return a null string, meaning no mutation.
QString replacementFor(const SourceToken &t)
{
    switch (t.kind) {
    case TokKind::ident:
        return t.text + QStringLiteral("Q");
    case TokKind::number:
        return t.text + QStringLiteral("7");
    case TokKind::string:
    case TokKind::regex:
        return t.text.left(1) + QStringLiteral("z") + t.text.mid(1);
    case TokKind::op:
    case TokKind::arrow:
        return mutatedOperator(t.text);
    default:
        return QString();
    }
}

// The index after the white space and comments from i on.
int skipLayout(const QString &source, int i, const CommentSyntax &comments)
{
    const QStringView text(source);
    while (i < source.size()) {
        if (source.at(i).isSpace()) {
            ++i;
        } else if (source.at(i) == QLatin1Char('\\') && i + 1 < source.size() &&
                   source.at(i + 1) == QLatin1Char('\n')) {
            i += 2; // a line continuation
        } else if (!comments.line.isEmpty() && text.mid(i).startsWith(comments.line)) {
            // Stops on the line feed, which the white space branch then takes. With // as marker,
            // two spaces, "// a", a line feed and x move i from 0 to 2, 6 and 7. A comment that is
            // not closed runs to the end of the source.
            const int end = source.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? static_cast<int>(source.size()) : end;
        } else if (!comments.blockOpen.isEmpty() && text.mid(i).startsWith(comments.blockOpen)) {
            const int end = source.indexOf(comments.blockClose, i + comments.blockOpen.size());
            i = end < 0 ? static_cast<int>(source.size())
                        : end + static_cast<int>(comments.blockClose.size());
        } else {
            break;
        }
    }
    return i;
}

} // namespace

// The offset counts in the unedited source, so each mutation is applied to that source alone and
// not on top of another.
QString Mutation::applyTo(const QString &source) const
{
    QString changed = source;
    changed.replace(offset, before.size(), after);
    return changed;
}

// Finds each token's offset by walking the source in step with the tokens. For "a = 1", read as
// identifier, operator and number, the edits are aQ at 0, + at 2 and 17 at 4.
std::vector<Mutation> tokenMutations(const QString &source, const TokenList &tokens,
                                     const CommentSyntax &comments)
{
    std::vector<Mutation> out;
    int cursor = 0;
    for (const SourceToken &t : tokens) {
        if (t.text.isEmpty())
            continue;
        const int at = skipLayout(source, cursor, comments);
        // The cursor stays put here, so the next token is looked for at the same place.
        if (!QStringView(source).mid(at).startsWith(t.text))
            continue; // inserted by the tokenizer
        cursor = at + static_cast<int>(t.text.size());
        const QString replacement = replacementFor(t);
        // Null means no mutation, while an empty string that is not null would count as deleting
        // the token.
        if (!replacement.isNull() && replacement != t.text)
            out.push_back(Mutation{at, t.text, replacement});
    }
    return out;
}

std::vector<Mutation> everyNth(const std::vector<Mutation> &all, size_t step)
{
    std::vector<Mutation> out;
    // A step of 0 is taken as 1, as the loop would otherwise not advance. Five entries with step 2
    // give those at 0, 2 and 4.
    for (size_t i = 0; i < all.size(); i += std::max<size_t>(step, 1))
        out.push_back(all[i]);
    return out;
}

std::optional<QList<DiffRow>> compareStructurally(const QString &left, const QString &right,
                                                  const QString &language)
{
    DiffOptions options;
    options.algorithm = DiffAlgorithm::semantic;
    options.semanticLanguage = language;
    return computeSemanticDiff(left.split(QLatin1Char('\n')), right.split(QLatin1Char('\n')),
                               language, options);
}

bool anyChange(const QList<DiffRow> &rows)
{
    for (const DiffRow &row : rows)
        if (row.status != DiffStatus::same)
            return true;
    return false;
}

// Starts each row on a new line so the result can follow a failure message directly; a side
// without text shows as a dash.
std::string changedRows(const QList<DiffRow> &rows)
{
    std::string out;
    for (const DiffRow &row : rows)
        if (row.status != DiffStatus::same)
            out += "\n  " + row.leftText.value_or(QStringLiteral("-")).toStdString() + " | " +
                   row.rightText.value_or(QStringLiteral("-")).toStdString();
    return out;
}

void expectMutationsReported(const QString &source, const QString &language,
                             const std::vector<Mutation> &mutations)
{
    int missed = 0;
    for (const Mutation &m : mutations) {
        const std::optional<QList<DiffRow>> rows =
            compareStructurally(source, m.applyTo(source), language);
        // An edit for which no structural comparison came back is passed over, not counted as
        // missed.
        if (rows && !anyChange(*rows)) {
            const int line = static_cast<int>(source.left(m.offset).count(QLatin1Char('\n')));
            ADD_FAILURE() << language.toStdString() << ": unreported: line " << line + 1
                          << " offset " << m.offset << " '" << m.before.toStdString() << "' -> '"
                          << m.after.toStdString() << "'";
            // Returns at the eleventh miss, so one broad failure does not flood the output.
            if (++missed > 10)
                return;
        }
    }
}

// Needs a language with line comments: with an empty marker the added words would become code.
// With //, the line f(a,b) becomes "f( a ," and "b)" on two lines, the second ending in a note,
// followed by a blank line and a comment line.
QString reformatWithComments(const QString &source, const CommentSyntax &comments)
{
    const QString note = QLatin1Char(' ') + comments.line + QLatin1Char(' ');
    QString out;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        QString l = line;
        // Template literals keep their text: their layout is content.
        if (!l.contains(QLatin1Char('`'))) {
            l.replace(QStringLiteral("("), QStringLiteral("( "));
            l.replace(QStringLiteral(","), QStringLiteral(" ,\n        "));
            // The line feed ends the added comment, which would otherwise swallow the rest of the
            // line.
            l.replace(QStringLiteral("{"),
                      QStringLiteral("{ ") + note + QStringLiteral("open\n   "));
        }
        out += QStringLiteral("    ") + l + QStringLiteral("  ") + note + QStringLiteral("note\n");
        out += QStringLiteral("\n ") + note + QStringLiteral("between\n");
    }
    // Drops the line feed added after the last line.
    out.chop(1);
    return out;
}

void expectReformatNotReported(const QString &source, const QString &reformatted,
                               const QString &language)
{
    const std::optional<QList<DiffRow>> rows = compareStructurally(source, reformatted, language);
    // The next line dereferences rows, so this has to stop the function when there is no result.
    // It leaves this function but not the calling test.
    ASSERT_TRUE(rows) << language.toStdString();
    EXPECT_FALSE(anyChange(*rows)) << language.toStdString() << changedRows(*rows);
}

// Asks for the semantic algorithm but expects the result of a line diff, so the source has to be
// one the structural comparison does not handle. The extra line goes at the end, which makes the
// last row the one to check.
void expectLineDiffFallback(const QString &source, const QString &language,
                            const QString &addedLine)
{
    DiffOptions options;
    options.algorithm = DiffAlgorithm::semantic;
    options.semanticLanguage = language;
    const QStringList left = source.split(QLatin1Char('\n'));
    QStringList right = left;
    right.append(addedLine);
    const DiffRowList rows = compareTextLines(left, right, options, DiffAlgorithm::myers);
    ASSERT_FALSE(rows->empty());
    EXPECT_EQ(rows->back().status, DiffStatus::added);
    EXPECT_FALSE(rows->back().blockId.has_value()); // a line diff, not a structural one
}

QString repeated(const QString &unit, int times)
{
    QString out;
    // Reserves the full length at once, so building large inputs does not reallocate repeatedly.
    out.reserve(unit.size() * times);
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace quorvane::fidelity
