#include "tests/views/text/test_support.h"

#include "views/text/text_compare_run.h"
#include "views/text/text_comparison_session.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

class TextComparisonSessionTest : public ::testing::Test, protected StateParts
{
protected:
    void SetUp() override
    {
        left = write("left.txt", "a\nb\nc\n");
        right = write("right.txt", "a\nB\nc\n");
        tabs->addFileComparisonTab(left, right);
        session =
            std::make_unique<TextComparisonSession>(*state, tabs->currentTab()->id, left, right);
    }

    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void compareAndWait()
    {
        session->compare(false);
        waitIdle();
    }

    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session->busy(); }, 30000));
    }

    QStringList texts(Side side) const
    {
        QStringList out;
        for (const DiffRow &row : *session->rows())
            if (const auto &text = side == Side::left ? row.leftText : row.rightText)
                out << *text;
        return out;
    }

    std::unique_ptr<TextComparisonSession> session;
    QString left, right;
};

TEST_F(TextComparisonSessionTest, APatchedRowNeverChangesTheListTheResultCacheKeeps)
{
    compareAndWait();
    const DiffRowList compared = session->rows();
    ASSERT_EQ(compared->at(1).status, DiffStatus::modified);

    QSignalSpy rows(session.get(), &TextComparisonSession::rowsChanged);
    session->applyEdit({Side::right, {"a", "b", "c", ""}, 1, true});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().first().toInt(), 1);
    EXPECT_EQ(session->rows()->at(1).status, DiffStatus::same);
    EXPECT_EQ(compared->at(1).rightText, QStringLiteral("B")) << "the compared list stays";

    // A second run of the files on disk finds the cached rows as they were compared.
    state->discardDocument(right);
    compareAndWait();
    EXPECT_EQ(texts(Side::right), QStringList({"a", "B", "c", ""}));
}

TEST_F(TextComparisonSessionTest, EditsThatChangeTheLineCountCompareAgainAndUndoRestores)
{
    compareAndWait();
    const quint64 generation = session->generation();
    QSignalSpy sideTexts(session.get(), &TextComparisonSession::sideTextChanged);
    session->applyEdit({Side::left, {"a", "b", "new", "c", ""}, std::nullopt, true});
    EXPECT_EQ(sideTexts.size(), 1);
    EXPECT_EQ(session->side(Side::left).lines, QStringList({"a", "b", "new", "c", ""}));
    waitIdle();
    EXPECT_EQ(session->generation(), generation + 1) << "one silent comparison";
    EXPECT_EQ(texts(Side::left), QStringList({"a", "b", "new", "c", ""}));
    EXPECT_EQ(state->documentLines(left), QStringList({"a", "b", "new", "c", ""}));

    session->undo();
    waitIdle();
    EXPECT_EQ(session->side(Side::left).lines, QStringList({"a", "b", "c", ""}));
    EXPECT_EQ(texts(Side::left), QStringList({"a", "b", "c", ""}));
    session->redo();
    waitIdle();
    EXPECT_EQ(texts(Side::left), QStringList({"a", "b", "new", "c", ""}));
}

TEST_F(TextComparisonSessionTest, TheSameFileOnBothSidesIsOneDocument)
{
    session->setPaths(left, left);
    waitIdle();
    struct Case
    {
        const char *name;
        SideEdit edit;
    };
    const Case cases[] = {
        {"a line edited on the right", {Side::right, {"a", "b2", "c", ""}, 1, true}},
        {"a line added on the left", {Side::left, {"a", "b2", "new", "c", ""}, std::nullopt, true}},
    };
    for (const Case &c : cases) {
        QSignalSpy sideTexts(session.get(), &TextComparisonSession::sideTextChanged);
        session->applyEdit(c.edit);
        waitIdle();
        EXPECT_EQ(sideTexts.size(), 2) << c.name;
        for (Side s : {Side::left, Side::right}) {
            EXPECT_EQ(session->side(s).lines, c.edit.lines) << c.name;
            EXPECT_EQ(texts(s), c.edit.lines) << c.name;
        }
        EXPECT_EQ(state->documentLines(left), c.edit.lines) << c.name;
    }
}

TEST_F(TextComparisonSessionTest, SwappedSidesTakeTheirChosenEncodingAlong)
{
    compareAndWait();
    session->chooseEncoding(Side::left, QStringLiteral("UTF-16 LE"));
    waitIdle();
    session->setPaths(right, left);
    waitIdle();
    EXPECT_EQ(session->path(Side::right), left);
    EXPECT_EQ(session->side(Side::right).chosenEncoding, QStringLiteral("UTF-16 LE"));
    EXPECT_EQ(session->side(Side::left).chosenEncoding, std::nullopt);
    EXPECT_EQ(session->side(Side::right).encoding, QStringLiteral("UTF-16 LE"));
    EXPECT_EQ(session->side(Side::left).encoding, QStringLiteral("UTF-8"));
}

} // namespace
