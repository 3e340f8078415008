/*
 * Drives the Word comparison screen from end to end: it writes two small .docx files, opens a real
 * window on a file tab for them and waits until loading stops. Tests then read the view's rows,
 * error and diff view, and the tab's identical flag. Save dialogs are replaced by an object with a
 * prepared answer, so an export runs without a user. Loading and export finish through the event
 * loop, so results are polled for up to 30 seconds.
 */
#include "views/documents/office/word_compare_view.h"

#include "app/ui/progress_panel.h"
#include "app/ui/snack_bar.h"
#include "l10n/app_localizations.h"
#include "tests/app/ui/elements/elements_test_support.h"
#include "tests/views/documents/office/office_test_files.h"
#include "views/text/comparison_export.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_toolbar.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::office_test;

namespace {

class AnswerWith : public SaveFileDialog
{
public:
    // Stays unset until a test fills it; choose() then hands back nullopt instead of a path.
    std::optional<QString> answer;
    QString suggestedName;
    std::optional<QString> choose(QWidget *, const QString &name, const QString &) override
    {
        suggestedName = name;
        return answer;
    }
};

struct WordScreen
{
    WordScreen(const QByteArray &left, const QByteArray &right)
    {
        leftPath = t.path(QStringLiteral("left.docx"));
        rightPath = t.path(QStringLiteral("right.docx"));
        EXPECT_TRUE(writeFile(leftPath, left));
        EXPECT_TRUE(writeFile(rightPath, right));
        // The tab has to exist before the view is built, because tab() takes the last one in the
        // list.
        t.tabs->addTab(leftPath, rightPath, QStringLiteral("t"), ComparisonType::file);
        view = std::make_unique<WordCompareView>(t.state.get(), nullptr, tab());
        dialog = std::make_shared<AnswerWith>();
        view->saveFileDialog = dialog;
        view->resize(900, 500);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view->loading(); }, 30000));
    }
    // Fetched anew on each call, so flags such as identical are read as they stand after the
    // comparison.
    ComparisonTab tab() const { return t.tabs->tabs().last(); }
    QString notice() const
    {
        SnackBar *bar = currentSnackBar(view.get());
        return bar ? bar->text() : QString();
    }

    // Declared before the view so that it is destroyed after it: the view holds the raw state
    // pointer taken from here.
    TestState t;
    QString leftPath;
    QString rightPath;
    std::unique_ptr<WordCompareView> view;
    std::shared_ptr<AnswerWith> dialog;
};

TEST(WordCompareView, IdenticalDocumentsMarkTheTab)
{
    // The third paragraph is split into two runs, "a" and " b". They must come out as one row, "a
    // b", with the leading space that xml:space="preserve" keeps.
    const QByteArray doc = docxOf(paragraphs({"Hello", "World"}) +
                                  QStringLiteral("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t "
                                                 "xml:space=\"preserve\"> b</w:t></w:r></w:p>"));
    WordScreen s(doc, doc);
    ASSERT_FALSE(s.view->error());
    ASSERT_EQ(s.view->rows()->size(), 3);
    EXPECT_EQ(s.view->rows()->at(2).leftText, QStringLiteral("a b"));
    EXPECT_TRUE(s.tab().identical);
    EXPECT_EQ(s.notice(), AppLocalizations::current().filesIdenticalNotice());
    EXPECT_TRUE(s.view->diffView()->isVisible());
}

TEST(WordCompareView, ChangedParagraphExportsAsPatch)
{
    WordScreen s(docxOf(paragraphs({"same", "old text", "end"})),
                 docxOf(paragraphs({"same", "new text", "end"})));
    EXPECT_FALSE(s.tab().identical);
    EXPECT_TRUE(s.view->diffView()->toolbar()->exportButton());
    const QString target = s.t.path(QStringLiteral("out.patch"));
    s.dialog->answer = target;
    s.view->exportReport(QStringLiteral("patch"));
    EXPECT_EQ(s.dialog->suggestedName, QStringLiteral("comparison.patch"));
    // The export ends later than the call, so the success notice is awaited before the file is
    // read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return s.view->diffView()->noticeText() ==
                   AppLocalizations::current().exportedSuccessfully();
        },
        30000));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray patch = file.readAll();
    EXPECT_TRUE(patch.contains("-old text\n")) << patch.constData();
    EXPECT_TRUE(patch.contains("+new text\n"));
    EXPECT_TRUE(patch.contains("@@ "));
}

TEST(WordCompareView, UnreadableDocumentShowsTheCatalogueError)
{
    // One bad side is enough: the right document is valid, yet the screen shows the error and
    // leaves the tab unmarked.
    WordScreen s(QByteArray("not a document"), docxOf(paragraphs({"x"})));
    EXPECT_EQ(s.view->error(), AppLocalizations::current().failedToReadFiles());
    EXPECT_TRUE(s.view->errorLabel()->isVisible());
    EXPECT_EQ(s.view->errorLabel()->text(), QStringLiteral("Failed to read one or both files."));
    EXPECT_FALSE(s.tab().identical);
    EXPECT_TRUE(s.notice().isEmpty());
    // F5 with a repaired side compares again.
    ASSERT_TRUE(writeFile(s.leftPath, docxOf(paragraphs({"x"}))));
    QTest::keyClick(s.view.get(), Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.view->loading(); }, 30000));
    EXPECT_FALSE(s.view->error());
    EXPECT_TRUE(s.tab().identical);
}

} // namespace
