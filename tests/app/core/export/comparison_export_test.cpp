// The patch and the report, compared byte for byte with the files in golden/.
// QUORVANE_UPDATE_GOLDEN=1 rewrites those files from the current output.
#include "app/core/html_report.h"
#include "app/core/unified_diff.h"
#include "engine/text_comparison.h"
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/diff_rows.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::diffRow;
using quorvane::testing::sameRow;

namespace {

QByteArray golden(const QString &name, const QByteArray &actual)
{
    const QString path = QStringLiteral(QUORVANE_GOLDEN_DIR "/") + name;
    QFile file(path);
    if (qEnvironmentVariableIsSet("QUORVANE_UPDATE_GOLDEN")) {
        if (file.open(QIODevice::WriteOnly))
            file.write(actual);
        return actual;
    }
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing " + path.toUtf8());
}

// The rows of two texts as the text screen compares them (histogram, moves on).
QList<DiffRow> compared(const QString &left, const QString &right, const DiffOptions &options = {},
                        const QString &name = QStringLiteral("a.txt"))
{
    TextComparisonRequest request;
    request.left = {name, name, left.split(QLatin1Char('\n')), {}};
    request.right = {name, name, right.split(QLatin1Char('\n')), {}};
    request.options = options;
    return *compareTexts(request).rows;
}

QString numbered(int count, const QList<int> &changed = {})
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("line %1%2\n").arg(i).arg(changed.contains(i) ? "x" : "");
    return text;
}

class FixedClock : public StateClock
{
public:
    QDateTime nowLocal() const override { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 41)); }
};

const QString leftLabel = QStringLiteral("a/left.txt");
const QString rightLabel = QStringLiteral("b/right.txt");

TEST(UnifiedDiffGolden, Cases)
{
    registerBuiltInFrontEnds();
    DiffOptions structural;
    structural.algorithm = DiffAlgorithm::semantic;
    const QString script = QStringLiteral("function a(x) {\n  return x + 1;\n}\n\n"
                                          "function b(y) {\n  return y * 2;\n}\n");
    const QString scriptEdited = QStringLiteral("function b(y) {\n  return y * 3;\n}\n\n"
                                                "function a(x) {\n  // one more\n"
                                                "  return x + 1;\n}\n");
    struct Case
    {
        const char *file;
        QList<DiffRow> rows;
    };
    const std::vector<Case> cases = {
        {"identical.patch", compared(numbered(5), numbered(5))},
        {"first_and_last_rows.patch", compared(numbered(12), numbered(12, {1, 12}))},
        {"six_unchanged_between.patch", compared(numbered(14), numbered(14, {3, 10}))},
        {"seven_unchanged_between.patch", compared(numbered(14), numbered(14, {3, 11}))},
        {"pure_additions.patch",
         {diffRow(DiffStatus::added, {}, 1, {}, QStringLiteral("a")),
          diffRow(DiffStatus::added, {}, 2, {}, QStringLiteral("b")),
          diffRow(DiffStatus::same, 1, 3, QString(), QString())}},
        {"modified_and_moved.patch",
         compared(QStringLiteral("alpha\nbeta\ngamma\none\ntwo\nthree\nfour\ndelta\nomega\n"),
                  QStringLiteral("alpha\nbeta 2\ngamma\ndelta\none\ntwo\nthree\nfour\nomega\n"))},
        {"structural.patch", compared(script, scriptEdited, structural, QStringLiteral("a.js"))},
    };
    for (const Case &c : cases) {
        const QByteArray patch = buildUnifiedDiff(c.rows, leftLabel, rightLabel);
        EXPECT_EQ(patch, golden(QString::fromLatin1(c.file), patch)) << c.file;
    }
}

// Header rows add no line, so each hunk's counts equal its lines.
TEST(UnifiedDiffGolden, StructuralHunkCountsEqualTheirLines)
{
    registerBuiltInFrontEnds();
    DiffOptions structural;
    structural.algorithm = DiffAlgorithm::semantic;
    const QList<DiffRow> rows =
        compared(QStringLiteral("class A {\n  f() { return 1; }\n  g() { return 2; }\n}\n"),
                 QStringLiteral("class A {\n  g() { return 2; }\n  f() { return 10; }\n}\n"),
                 structural, QStringLiteral("a.js"));
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(), [](const DiffRow &r) { return r.isHeader; }));
    const QList<QByteArray> lines = buildUnifiedDiff(rows, leftLabel, rightLabel).split('\n');
    int oldLeft = 0, newLeft = 0;
    for (const QByteArray &line : lines.mid(2)) {
        if (line.startsWith("@@")) {
            EXPECT_EQ(oldLeft, 0);
            EXPECT_EQ(newLeft, 0);
            const QList<QByteArray> parts = line.split(' ');
            oldLeft = parts[1].split(',')[1].toInt();
            newLeft = parts[2].split(',')[1].toInt();
        } else if (line.startsWith(' ')) {
            --oldLeft;
            --newLeft;
        } else if (line.startsWith('-')) {
            --oldLeft;
        } else if (line.startsWith('+')) {
            --newLeft;
        }
    }
    EXPECT_EQ(oldLeft, 0);
    EXPECT_EQ(newLeft, 0);
}

TEST(UnifiedDiffGolden, LabelsLoseTheirSecrets)
{
    const QByteArray patch = buildUnifiedDiff(compared(numbered(2), numbered(2, {1})),
                                              QStringLiteral("sftp://ann:hunter2@example.org/a"),
                                              QStringLiteral("b.txt"));
    EXPECT_TRUE(patch.startsWith("--- sftp://ann@example.org/a\n+++ b.txt\n")) << patch.data();
}

TEST(HtmlReport, EscapesInOrder)
{
    EXPECT_EQ(escapeHtml(QStringLiteral("a&b <c> \"d\" 'e' &amp;")),
              QStringLiteral("a&amp;b &lt;c&gt; &quot;d&quot; 'e' &amp;amp;"));
}

TEST(HtmlReport, Golden)
{
    registerBuiltInFrontEnds();
    DiffRow header;
    header.isHeader = true;
    header.status = DiffStatus::modified;
    header.blockId = 0;
    header.entityName = QStringLiteral("f");
    struct Case
    {
        const char *file;
        QList<DiffRow> rows;
        QString left;
        QString right;
    };
    const std::vector<Case> cases = {
        {"small.html",
         compared(QStringLiteral("alpha\nbeta\ngamma\none\ntwo\nthree\nfour\ndelta\nomega\n"),
                  QStringLiteral("alpha\nbeta 2\ngamma\ndelta\none\ntwo\nthree\nfour\nomega\n")),
         leftLabel, rightLabel},
        {"escaping.html",
         {diffRow(DiffStatus::modified, 1, 1, QStringLiteral("if (a < b && c > d) s = \"x\";"),
                  QStringLiteral("if (a<b) s = 'y';")),
          sameRow(2, 2, QStringLiteral("\t<tab> & spaces  "))},
         QStringLiteral("R&D <old>.txt"),
         QStringLiteral("\"quoted\" > new.txt")},
        {"zero_rows.html", {}, leftLabel, rightLabel},
        {"header_rows.html",
         {header,
          diffRow(DiffStatus::modified, 1, 1, QStringLiteral("f(1);"), QStringLiteral("f(2);"))},
         leftLabel,
         rightLabel},
        {"remote_label.html",
         {sameRow(1, 1, QStringLiteral("x"))},
         QStringLiteral("https://ann:hunter2@example.org/a.txt?token=abc&v=1"),
         rightLabel},
    };
    for (const Case &c : cases) {
        const QByteArray page = buildHtmlReport(c.rows, c.left, c.right, FixedClock()).toUtf8();
        EXPECT_EQ(page, golden(QString::fromLatin1(c.file), page)) << c.file;
    }
}

} // namespace
