/*
 * Checks how a file tab picks its viewer from the two paths and how it reacts when they change
 * through swapping, typing, dropping or remote fetching. fileViewTypeFor() is tested alone on
 * facts the fixture supplies. FileTabView is tested on a real tab: actions on the view are read
 * back from the tab list, and changes to the tab or the state are read back from the view. Some
 * reactions wait for the event loop or a worker, so those tests process events or wait before they
 * check. Viewers and remote window parts are registered program-wide, so the tests that set them
 * also clear them.
 */
#include "app/ui/accent_button.h"
#include "app/ui/ellipsis_text.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/file_tab.h"
#include "app/ui/remote_window_parts.h"
#include "app/ui/source_header_bar.h"
#include "elements_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

const QString kRemoteA = QStringLiteral("https://example.com/a.txt");
const QString kRemotePdf = QStringLiteral("s3://bucket/b.pdf");

class FileTabTest : public ::testing::Test
{
protected:
    // The default content is plain text; tests pass their own bytes where the content decides the
    // viewer. The file is closed, and so written out, when f goes out of scope on return.
    QString file(const QString &name, const QByteArray &content = "text\n")
    {
        const QString path = t.path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // The lambdas read the fixture's sets when they are called, not when facts() runs, so a test
    // can change a set and ask again.
    FileSideFacts facts()
    {
        FileSideFacts f;
        f.hasDocument = [this](const QString &p) { return documents.contains(p); };
        f.hasEditedBytes = [this](const QString &p) { return bytes.contains(p); };
        f.fetchState = [this](const QString &p) { return remote.fetchStateOf(p); };
        return f;
    }

    QString openTab(const QString &left, const QString &right)
    {
        t.tabs->addTab(left, right, QStringLiteral("t"), ComparisonType::file);
        // Takes the id from the last tab, which relies on addTab() putting the new tab at the end.
        return t.tabs->tabs().back().id;
    }

    TestState t;
    FakeRemote remote;
    QSet<QString> documents;
    QSet<QString> bytes;
};

TEST_F(FileTabTest, ViewerChoiceTable)
{
    const QString txt = file(QStringLiteral("a.txt"));
    const QString docker = t.path(QStringLiteral("Dockerfile")); // never read: no file
    const QString make = t.path(QStringLiteral("Makefile"));
    const QString lock = file(QStringLiteral("Gemfile.lock"));
    // The explicit length 5 keeps the bytes after the NUL, where a plain C string would end at
    // "ab". A name without an extension is judged by its content, and the NUL makes this one
    // binary.
    const QString notesBinary = file(QStringLiteral("notes"), QByteArray("ab\0cd", 5));
    const QString notesText = file(QStringLiteral("readme"), "plain words\n");
    const QString xyz = file(QStringLiteral("data.xyz"));
    // A trailing dot is not the same as no extension: the content is plain text, yet the table
    // expects binary.
    const QString dotEnd = file(QStringLiteral("name."));
    // The capitals here and in y.PDF show that extensions are matched without regard to case.
    const QString docx1 = file(QStringLiteral("Report.DOCX"));
    const QString docx2 = file(QStringLiteral("old.docx"));
    const QString pdf1 = file(QStringLiteral("x.pdf"));
    const QString pdf2 = file(QStringLiteral("y.PDF"));
    const QString png = file(QStringLiteral("p.png"));
    const QString jpg = file(QStringLiteral("q.jpg"));
    const QString clip = clipboardPath;

    // Fetched as binary and held as bytes, so it is only being remote that keeps this side from
    // pairing with x.pdf in the PDF viewer.
    RemoteFetchState binaryFetched;
    binaryFetched.phase = RemoteFetchPhase::success;
    binaryFetched.contentKind = RemoteContentKind::binary;
    remote.states.insert(kRemotePdf, binaryFetched);
    bytes.insert(kRemotePdf);
    const QString remotePdfLocal = kRemotePdf; // fetched, held as bytes

    struct Case
    {
        QString left;
        QString right;
        FileViewType expected;
    };
    // The word, PDF and image viewers need both sides to be of that kind; docx with txt, or pdf
    // with png, falls back to binary. One binary side is enough to make the pair binary, whichever
    // side it is on. An empty path, or a remote one not fetched yet, gives the empty view even
    // when the other side is ready.
    const Case cases[] = {
        {docker, make, FileViewType::text},
        {lock, txt, FileViewType::binary},
        {txt, lock, FileViewType::binary},
        {notesBinary, txt, FileViewType::binary},
        {notesText, txt, FileViewType::text},
        {xyz, txt, FileViewType::binary},
        {dotEnd, txt, FileViewType::binary},
        {docx1, docx2, FileViewType::word},
        {docx1, txt, FileViewType::binary},
        {pdf1, pdf2, FileViewType::pdf},
        {pdf1, png, FileViewType::binary},
        {png, jpg, FileViewType::image},
        {pdf1, remotePdfLocal, FileViewType::binary}, // remote sides skip the pair rules
        {clip, txt, FileViewType::text},
        {clip, clip, FileViewType::text},
        {QString(), txt, FileViewType::empty},
        {txt, QString(), FileViewType::empty},
        {QString(), QString(), FileViewType::empty},
        {kRemoteA, txt, FileViewType::empty}, // not fetched yet
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileViewTypeFor(c.left, c.right, facts()), c.expected)
            << QFileInfo(c.left).fileName().toStdString() << " / "
            << QFileInfo(c.right).fileName().toStdString();

    // A remote side without a content kind is text when it is held as a document.
    documents.insert(kRemoteA);
    // No fetch state has been entered for this path, so only the form it is held in can decide.
    EXPECT_EQ(fileViewTypeFor(kRemoteA, txt, facts()), FileViewType::text);
    documents.remove(kRemoteA);
    bytes.insert(kRemoteA);
    EXPECT_EQ(fileViewTypeFor(kRemoteA, txt, facts()), FileViewType::binary);
    // Once fetched, the side's content kind decides, whatever form it is held in.
    RemoteFetchState textFetched;
    textFetched.phase = RemoteFetchPhase::success;
    textFetched.contentKind = RemoteContentKind::text;
    remote.states.insert(kRemoteA, textFetched);
    // The path is still in the bytes set, which alone gave binary above; the content kind now
    // overrules it.
    EXPECT_EQ(fileViewTypeFor(kRemoteA, txt, facts()), FileViewType::text);
    EXPECT_EQ(fileViewTypeFor(txt, kRemoteA, facts()), FileViewType::text);
    // Still fetching with nothing held: no viewer yet, on either side.
    bytes.remove(kRemoteA);
    RemoteFetchState fetching;
    fetching.phase = RemoteFetchPhase::fetching;
    // Replaces the finished state; with the bytes gone too, nothing is left to choose a viewer by.
    remote.states.insert(kRemoteA, fetching);
    EXPECT_EQ(fileViewTypeFor(txt, kRemoteA, facts()), FileViewType::empty);
}

TEST_F(FileTabTest, ANameWithoutExtensionIsReadInAWorkerOncePerPathChange)
{
    const QString notes = file(QStringLiteral("notes"), "plain words\n");
    const QString blob = file(QStringLiteral("blob"), QByteArray("ab\0cd", 5));
    const QString id = openTab(notes, file(QStringLiteral("a.txt")));
    FileTabView view(id, t.state.get(), &remote, nullptr);
    // Checked before the event loop runs, so the worker's result can't have arrived and the check
    // doesn't depend on timing.
    EXPECT_EQ(view.viewType(), FileViewType::empty) << "nothing is read on the event loop";
    // Runs the event loop until the viewer is chosen; the 30 seconds are an upper limit, not a
    // fixed delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.viewType() == FileViewType::text; }, 30000));

    // Later changes of the state choose again from what was read.
    QFile::remove(notes);
    // The file is gone by now, so reading it again could not give text. The bookmarks have nothing
    // to do with the viewer and only serve as a change of the state.
    t.state->setBookmarks(QStringLiteral("/elsewhere"), {});
    EXPECT_EQ(view.viewType(), FileViewType::text);

    TabChanges changes;
    changes.leftPath = blob;
    // The new path must be read afresh: the answer kept for the old one was text, while this file
    // contains a NUL.
    t.tabs->updateTab(id, changes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.viewType() == FileViewType::binary; }, 30000));
}

TEST_F(FileTabTest, SwapAndSubmitChangeTheViewerKey)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    const QString id = openTab(a, b);
    FileTabView view(id, t.state.get(), &remote, nullptr);
    EXPECT_EQ(view.viewType(), FileViewType::text);
    // The key joins the view type, the left path and the right path with underscores, so swapping
    // the sides is enough to change it.
    EXPECT_EQ(view.viewerKey(), QStringLiteral("text_") + a + QStringLiteral("_") + b);
    QWidget *before = view.viewer();

    view.swapSides();
    EXPECT_EQ(t.tabs->tabById(id)->leftPath, b);
    EXPECT_EQ(t.tabs->tabById(id)->rightPath, a);
    EXPECT_EQ(view.viewerKey(), QStringLiteral("text_") + b + QStringLiteral("_") + a);
    EXPECT_NE(view.viewer(), before) << "a new key starts the viewer afresh";
    EXPECT_EQ(view.leftBar()->path(), b);

    // Submitting an empty path clears the side, and one empty side is enough for the empty view.
    view.rightBar()->submitPath(QString());
    EXPECT_EQ(t.tabs->tabById(id)->rightPath, QString());
    EXPECT_EQ(view.viewType(), FileViewType::empty);
}

TEST_F(FileTabTest, DropsReplaceASideOrOpenANewTab)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    const QString c = file(QStringLiteral("c.txt"));
    QDir(t.dir.path()).mkdir(QStringLiteral("sub"));
    const QString id = openTab(a, b);
    FileTabView view(id, t.state.get(), &remote, nullptr);

    // The second argument is true for the left half and false for the right.
    view.dropOne(t.path(QStringLiteral("sub")), true);
    EXPECT_EQ(t.tabs->tabById(id)->leftPath, a) << "a folder dropped on a half does nothing";
    view.dropOne(c, false);
    EXPECT_EQ(t.tabs->tabById(id)->rightPath, c);
    view.dropOne(c, true);
    EXPECT_EQ(t.tabs->tabById(id)->leftPath, c);

    const int before = t.tabs->tabs().size();
    // Two paths go into a tab of their own, whatever this tab shows.
    view.dropTwo(a, b);
    EXPECT_EQ(t.tabs->tabs().size(), before + 1);
    EXPECT_EQ(t.tabs->tabById(id)->leftPath, c) << "this tab stays as it was";
}

TEST_F(FileTabTest, LocalFolderOnTheLeftBecomesAFolderComparison)
{
    QDir(t.dir.path()).mkdir(QStringLiteral("left"));
    QDir(t.dir.path()).mkdir(QStringLiteral("right"));
    const QString id = openTab(t.path(QStringLiteral("left")), t.path(QStringLiteral("right")));
    FileTabView view(id, t.state.get(), &remote, nullptr);
    // The constructor leaves the type alone; the conversion runs from the event loop, so it shows
    // only after processEvents().
    EXPECT_EQ(t.tabs->tabById(id)->type, ComparisonType::file) << "only after the first frame";
    QCoreApplication::processEvents();
    EXPECT_EQ(t.tabs->tabById(id)->type, ComparisonType::directory);
    EXPECT_EQ(t.tabs->tabById(id)->title, QStringLiteral("left \u2194 right"));

    // Equal folder names are shown once instead of joined by the arrow, and the trailing slash of
    // the second path doesn't count.
    EXPECT_EQ(folderConversionTitle(QStringLiteral("/x/same"), QStringLiteral("/y/same/")),
              QStringLiteral("same"));
}

TEST_F(FileTabTest, RemoteSidesAreFetchedOnceAndFolderSidesConvert)
{
    const QString local = file(QStringLiteral("a.txt"));
    const QString id = openTab(kRemoteA, local);
    RemoteFetchState failed;
    failed.phase = RemoteFetchPhase::error;
    failed.errorKind = RemoteFetchErrorKind::timeout;
    // Declared before the guard and the view, so it is destroyed after both and the prompt's
    // reference to it stays valid for as long as the parts are registered.
    QList<QWidget *> promptParents;
    RemoteSourceWindowParts parts;
    parts.prompt = [&promptParents](QWidget *parent) {
        promptParents << parent;
        return CredentialPrompt();
    };
    registerRemoteSourceWindowParts(std::move(parts));
    // Clears the registration when the test ends, since the prompt refers to a local list that a
    // later test would find destroyed.
    const auto unregister = qScopeGuard([] { registerRemoteSourceWindowParts({}); });
    FileTabView view(id, t.state.get(), &remote, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(remote.fetched, QStringList{kRemoteA}) << "an idle remote side is fetched";
    EXPECT_EQ(promptParents, QList<QWidget *>{&view}) << "the dialog opens over the asking screen";
    EXPECT_EQ(view.viewType(), FileViewType::empty);

    remote.set(kRemoteA, failed);
    // The swap makes the view look at its sides again, with the failed remote one now on the
    // right; the fetch count must still be 1.
    view.swapSides();
    QCoreApplication::processEvents();
    EXPECT_EQ(remote.fetched.size(), 1) << "a failed side is not fetched again here";
    EXPECT_EQ(view.viewType(), FileViewType::empty);

    // Once lines are held for the path the text viewer appears, although its fetch state is still
    // an error.
    t.state->setDocumentLines(kRemoteA, {QStringLiteral("x")});
    EXPECT_EQ(view.viewType(), FileViewType::text);
    EXPECT_FALSE(view.rightBar()->badge()->isVisibleTo(view.rightBar()))
        << "a remote side never shows the edited mark";

    // Adding to the set tells nobody, so the signal has to be emitted by hand. The remote side is
    // on the right by now, and the tab converts even though its left side is a local file.
    remote.folders.insert(kRemoteA);
    emit remote.changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(t.tabs->tabById(id)->type, ComparisonType::directory);
}

TEST_F(FileTabTest, RegisteredViewerGetsKeyAndExtra)
{
    QString seenKey;
    QVariant seenExtra;
    // Has to be registered before the view is built, because the view makes its first viewer in
    // the constructor.
    registerFileViewer(FileViewType::text, [&](const FileViewerContext &context, QWidget *parent) {
        seenKey = context.key;
        seenExtra = context.textViewerExtra;
        EXPECT_EQ(context.state, t.state.get());
        return new QWidget(parent);
    });
    const QString a = file(QStringLiteral("a.txt"));
    const QString id = openTab(a, clipboardPath);
    FileTabView view(id, t.state.get(), &remote, nullptr);
    // The clipboard's path itself starts with two underscores; with the joining one before it,
    // three stand in a row.
    EXPECT_EQ(seenKey, QStringLiteral("text_") + a + QStringLiteral("___clipboard__"));
    EXPECT_FALSE(seenExtra.isValid());
    // Set after the first viewer was made, so it is seen only by the next one, which the swap
    // brings about through its new key.
    view.setTextViewerExtra(QStringLiteral("tourAnchor"));
    view.swapSides();
    EXPECT_EQ(seenExtra.toString(), QStringLiteral("tourAnchor"));
    // The registration would outlive this test, and the factory refers to its local variables.
    registerFileViewer(FileViewType::text, nullptr);
}

TEST_F(FileTabTest, DroppedFilesReplaceTheSideUnderThePointer)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    const QString c = file(QStringLiteral("c.txt"));
    const QString d = file(QStringLiteral("d.txt"));
    QDir(t.dir.path()).mkdir(QStringLiteral("sub"));
    const QString sub = t.path(QStringLiteral("sub"));
    const QString id = openTab(a, b);
    FileTabView view(id, t.state.get(), &remote, nullptr);
    // A width of 800 puts the middle at 400, so x = 100 falls on the left half and x = 700 on the
    // right.
    view.resize(800, 400);
    view.show();
    FileDropTarget *target = view.dropTarget();
    // Over a header bar's path box as well as over the viewer.
    QWidget *rightBox = view.rightBar()->pathText()->parentWidget();

    sendFileDrop(target, QPoint(100, 200), {c});
    EXPECT_EQ(t.tabs->tabById(id)->leftPath, c);
    // The position counts from the corner of the box. Taken as a position in the target, (5, 5)
    // would lie on the left half, so the right side changes only if the point is mapped first.
    sendFileDrop(rightBox, QPoint(5, 5), {d});
    EXPECT_EQ(t.tabs->tabById(id)->rightPath, d);
    EXPECT_EQ(view.viewerKey(), QStringLiteral("text_") + c + QStringLiteral("_") + d);

    sendFileDrop(target, QPoint(700, 200), {sub});
    EXPECT_EQ(t.tabs->tabById(id)->rightPath, d) << "a folder on a half does nothing";
    // A file with a folder is refused by the drop target itself, which sets the message.
    sendFileDrop(target, QPoint(700, 200), {a, sub});
    EXPECT_EQ(target->errorMessage(), QStringLiteral("Drop two files or two folders - not mixed"));
    const int before = t.tabs->tabs().size();
    // With two files the half plays no part: they open in a new tab in the order they were
    // dropped, and this tab keeps its paths.
    sendFileDrop(target, QPoint(700, 200), {a, b});
    ASSERT_EQ(t.tabs->tabs().size(), before + 1);
    EXPECT_EQ(t.tabs->tabs().back().leftPath, a);
    EXPECT_EQ(t.tabs->tabById(id)->leftPath, c);
}

TEST_F(FileTabTest, SwapButtonEditedMarksAndTypedPaths)
{
    const QString a = file(QStringLiteral("a.txt"));
    // The .bin side makes the pair binary, so replacing it with a text file at the end must bring
    // up the text viewer.
    const QString b = file(QStringLiteral("b.bin"));
    const QString id = openTab(a, b);
    FileTabView view(id, t.state.get(), &remote, nullptr);
    view.resize(900, 300);
    view.show();
    // Keyboard focus belongs to the active window; without this the path field might not get the
    // focus that editing needs.
    QApplication::setActiveWindow(&view);
    EXPECT_EQ(view.viewType(), FileViewType::binary);
    EXPECT_EQ(view.leftBar()->width(), view.rightBar()->width()) << "the bars share the width";

    // The mark belongs to the path with the edited lines, not to a bar, so it is on the left here
    // and on the right after the swap.
    t.state->setDocumentLines(a, {QStringLiteral("edited")});
    EXPECT_FALSE(view.leftBar()->badge()->isHidden()) << "unsaved edits are marked";
    EXPECT_TRUE(view.rightBar()->badge()->isHidden());

    QTest::mouseClick(view.swapButton(), Qt::LeftButton);
    EXPECT_EQ(t.tabs->tabById(id)->leftPath, b);
    EXPECT_EQ(t.tabs->tabById(id)->rightPath, a);
    EXPECT_TRUE(view.leftBar()->badge()->isHidden());
    EXPECT_FALSE(view.rightBar()->badge()->isHidden()) << "the mark moves with its side";

    const QString c = file(QStringLiteral("c.txt"));
    view.leftBar()->startEditing();
    // Lets the change to editing finish before the field is used. The old path is then selected,
    // so that the typed one replaces it instead of being added to it.
    QCoreApplication::processEvents();
    view.leftBar()->pathField()->selectAll();
    QTest::keyClicks(view.leftBar()->pathField(), c);
    QTest::keyClick(view.leftBar()->pathField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.tabs->tabById(id)->leftPath, c);
    EXPECT_EQ(view.viewType(), FileViewType::text);
    // The submitted path must be first in the history. value(0) gives an empty string for an empty
    // list, so a missing entry fails the check instead of crashing.
    EXPECT_EQ(t.state->pathHistory().value(0), c);
}

} // namespace
} // namespace quorvane
