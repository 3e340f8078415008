/*
 * Drives a MergeViewState over real files from opening to saving: a run reads the three sides, the
 * merged rows appear, the output text is stored as a document in the app state, and resolving,
 * undoing and saving act on both. Runs answer asynchronously, so a test opens the tab, waits with
 * settle() and only then looks at rows or output. Sides also change from outside, through file
 * writes, stored documents and the remote's changed signal. The tests count runs to show which of
 * these start a new one.
 */
#include "views/text/merge_view_state.h"

#include "app/core/text_edit_history.h"
#include "app/ui/identical_notice.h"
#include "l10n/app_localizations.h"
#include "tests/views/text/merge_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::writeFile;

namespace {

// A file that cannot be opened reads as empty, so the tests compare against content that is not
// empty.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A merge state over real files in a temporary folder.
class MergeStateTest : public quorvane::testing::MergeFixture
{
protected:
    // Members of this class are destroyed before those of its base, so the merge state goes before
    // the app state and the remote it was built with.
    std::unique_ptr<MergeViewState> merge;

    // base a,b,c; left changes b; right changes b differently and adds d: one conflict.
    void writeConflict() { writeSides("a\nb\nc\n", "a\nL\nc\n", "a\nR\nc\nd\n"); }

    void open(const QString &base, const QString &left, const QString &right, const QString &output)
    {
        // The tab takes the output before the right path, unlike the parameters of this helper.
        // All four are strings, so swapping them would still compile.
        parts.tabs->addThreeWayTab(base, left, output, right);
        merge = std::make_unique<MergeViewState>(*parts.state, remote, *parts.tabs->currentTab());
        // Starting is a step of its own, which lets a test connect to signals first.
        merge->start();
    }
    void openFiles(const QString &output)
    {
        open(path("base.txt"), path("left.txt"), path("right.txt"), output);
    }

    // Waits for the running run (and any the next frame starts) to answer.
    bool settle(int timeoutMs = 30000)
    {
        // A run that is only queued does not have to show as loading yet. Without this turn of the
        // event loop the wait below could end at once, with the old rows still in place.
        QTest::qWait(0);
        return QTest::qWaitFor([this] { return !merge->loading(); }, timeoutMs);
    }

    // Reads the stored document and not the file on disk, and gives an empty list when no document
    // is stored.
    QStringList output() const
    {
        return parts.state->documentLines(merge->tab().outputPath).value_or(QStringList{});
    }
};

// Joined with newlines, the last, empty entry gives the newline after d. The line d stands outside
// the markers because only the right side added it.
const QStringList conflictOutput{"a", "<<<<<<< LEFT", "L", "=======", "R", ">>>>>>> RIGHT", "c",
                                 "d", QString()};

} // namespace

TEST_F(MergeStateTest, RunShowsProgressThenRowsAndStoresTheOutput)
{
    writeConflict();
    QStringList labels;
    // The tab is set up by hand here, since openFiles() would start the run before the listener
    // below is connected.
    parts.tabs->addThreeWayTab(path("base.txt"), path("left.txt"), path("out.txt"),
                               path("right.txt"));
    merge = std::make_unique<MergeViewState>(*parts.state, remote, *parts.tabs->currentTab());
    QObject::connect(merge.get(), &MergeViewState::changed, [&] {
        const QString label = !merge->loading()        ? QStringLiteral("done")
                              : merge->progressLabel() ? *merge->progressLabel()
                                                       : QStringLiteral("Merging\u2026");
        // The signal may come several times within one step, so a label is recorded only when it
        // differs from the last one.
        if (labels.isEmpty() || labels.last() != label)
            labels << label;
    });
    merge->start();
    ASSERT_TRUE(settle());
    EXPECT_EQ(labels, (QStringList{"Merging\u2026", "Reading files\u2026", "Computing merge\u2026",
                                   "done"}));
    // A timer still running after the answer would go on updating a progress label nobody sees.
    EXPECT_FALSE(merge->progressTimerRunning());
    EXPECT_EQ(merge->unresolvedCount(), 1);
    EXPECT_EQ(output(), conflictOutput);
    EXPECT_FALSE(merge->errorText());
}

TEST_F(MergeStateTest, WithoutAnOutputFileTheMergedTextIsNoEditOfTheEmptyPath)
{
    writeConflict();
    openFiles(QString());
    ASSERT_TRUE(settle());
    EXPECT_EQ(merge->unresolvedCount(), 1);
    // An empty side of any tab would read as edited otherwise.
    EXPECT_FALSE(parts.state->hasDocument(QString()));
    // The merged text is kept under outputKey(), which is not the empty path: that path has no
    // document while this key has one.
    EXPECT_EQ(parts.state->documentLines(merge->outputKey()), conflictOutput);
    // Resolving and undoing still go through the kept text.
    merge->applyResolution(0, AcceptMode::left);
    EXPECT_EQ(merge->unresolvedCount(), 0);
    merge->undo();
    EXPECT_EQ(merge->unresolvedCount(), 1);
    EXPECT_EQ(parts.state->documentLines(merge->outputKey()), conflictOutput);
    EXPECT_FALSE(parts.state->hasDocument(QString()));
}

TEST_F(MergeStateTest, MissingBaseFailsAndKeepsThePreviousRows)
{
    writeConflict();
    openFiles(path("out.txt"));
    ASSERT_TRUE(settle());
    const QList<MergeRow> rows = merge->rows();
    // Without this check the comparison after the failed run could pass on two empty lists.
    ASSERT_FALSE(rows.isEmpty());
    QFile::remove(path("base.txt"));
    merge->runMerge();
    ASSERT_TRUE(settle());
    EXPECT_EQ(merge->errorText(), QStringLiteral("Failed to read one or both files."));
    // A failed run reports its error but leaves the last good rows in place.
    EXPECT_EQ(merge->rows(), rows);
    EXPECT_FALSE(merge->progressTimerRunning());
}

TEST_F(MergeStateTest, EmptyPathLeavesTheScreenIdle)
{
    writeConflict();
    open(path("base.txt"), QString(), path("right.txt"), path("out.txt"));
    EXPECT_FALSE(merge->loading());
    merge->runMerge();
    // Gives a run that was wrongly queued the time to begin before the checks.
    QTest::qWait(50);
    EXPECT_FALSE(merge->loading());
    EXPECT_TRUE(merge->rows().isEmpty());
    EXPECT_FALSE(merge->errorText());
    // The number goes up with each run, so 0 shows that none was started, not even by the explicit
    // call.
    EXPECT_EQ(merge->runNumber(), 0u);
}

TEST_F(MergeStateTest, OnlyTheNewestRunIsShown)
{
    // The first run merges large files; the second, small ones, answers first.
    QByteArray big;
    for (int i = 0; i < 60000; ++i)
        big += "line " + QByteArray::number(i) + "\n";
    writeFile(path("base.txt"), big);
    writeFile(path("left.txt"), "x\n" + big);
    writeFile(path("right.txt"), big + "y\n");
    openFiles(path("out.txt"));
    QTest::qWait(0);
    // The first run must still be busy at this point, or the two runs would not overlap and the
    // test would prove nothing.
    ASSERT_TRUE(merge->loading());
    writeConflict();
    merge->runMerge();
    ASSERT_TRUE(settle());
    QTest::qWait(1500); // long enough for the first run to have answered
    // The small files give five rows: a, the conflict, c, d and the empty end. A late answer of
    // the first run would have replaced them with some 60000.
    EXPECT_EQ(merge->rows().size(), 5);
    EXPECT_EQ(output(), conflictOutput);
}

TEST_F(MergeStateTest, RemoteSideRunsOnceOnArrival)
{
    writeConflict();
    const QString remoteLeft = QStringLiteral("https://example.test/left.txt");
    open(path("base.txt"), remoteLeft, path("right.txt"), path("out.txt"));
    // Waiting for a remote side counts as loading, although no run has begun and the run number
    // stays 0.
    EXPECT_TRUE(merge->loading());
    QTest::qWait(20);
    EXPECT_EQ(remote.fetched, (QStringList{remoteLeft}));
    EXPECT_EQ(merge->runNumber(), 0u);

    // The lines have to be stored before the signal, because the signal carries no data and the
    // state looks the document up when it hears it.
    parts.state->setDocumentLines(remoteLeft, {"a", "L", "c", ""});
    emit remote.changed();
    ASSERT_TRUE(settle());
    EXPECT_EQ(merge->runNumber(), 1u);
    EXPECT_EQ(merge->unresolvedCount(), 1);
    // Nothing new is stored for these two signals, so the run number has to stay at 1.
    emit remote.changed();
    emit remote.changed();
    QTest::qWait(20);
    EXPECT_EQ(merge->runNumber(), 1u);
}

TEST_F(MergeStateTest, OutputAtTheLeftPathIsNeverReadBack)
{
    writeConflict();
    // The merged text is now stored under the left side's own path. A run that took it for the
    // left side would merge the markers in again, and the rows would differ from round to round.
    openFiles(path("left.txt"));
    ASSERT_TRUE(settle());
    const QList<MergeRow> first = merge->rows();
    const QString key = merge->lastCacheKey();
    for (int i = 0; i < 2; ++i) {
        merge->runMerge();
        ASSERT_TRUE(settle());
        EXPECT_EQ(merge->rows(), first);
    }
    // The key leaves the own output out as well; otherwise storing a result would itself look like
    // a changed side.
    EXPECT_EQ(merge->lastCacheKey(), key);
    // A notification with the own output stored does not rerun either.
    const quint64 runs = merge->runNumber();
    emit remote.changed();
    QTest::qWait(20);
    EXPECT_EQ(merge->runNumber(), runs);
}

TEST_F(MergeStateTest, CacheKeyFollowsOtherDocuments)
{
    writeConflict();
    openFiles(path("out.txt"));
    ASSERT_TRUE(settle());
    const QString local =
        path("base.txt") + "#local|" + path("left.txt") + "#local|" + path("right.txt") + "#local";
    // A side without a stored document is keyed as its path followed by #local, and the three are
    // joined in the order base, left, right.
    EXPECT_EQ(merge->cacheKey(), local);
    parts.state->setDocumentLines(path("left.txt"), {"a", "X", "c", ""});
    const QString edited = merge->cacheKey();
    EXPECT_NE(edited, local);
    // Asking twice without an edit gives the same key; a key that drifted would cause endless
    // reruns.
    EXPECT_EQ(merge->cacheKey(), edited);
    parts.state->setDocumentLines(path("left.txt"), {"a", "Y", "c", ""});
    EXPECT_NE(merge->cacheKey(), edited);
    // The run uses the stored lines and not left.txt, which still holds L, and so Y reaches the
    // output.
    emit remote.changed();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(output().contains("Y"));
}

TEST_F(MergeStateTest, BurstOfWritesRerunsOnceAfterTheLast)
{
    writeConflict();
    openFiles(path("out.txt"));
    ASSERT_TRUE(settle());
    const quint64 runs = merge->runNumber();
    QSignalSpy changes(merge.get(), &MergeViewState::changed);
    QElapsedTimer clock;
    clock.start();
    // The writes come about 10 ms apart, well within the debounce time, so each one has to restart
    // the wait.
    for (int i = 0; i < 10; ++i) {
        writeFile(path("left.txt"), "a\nL" + QByteArray::number(i) + "\nc\n");
        QTest::qWait(10);
    }
    const qint64 lastWrite = clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return merge->runNumber() > runs; }, 30000));
    // lastWrite is read after the last 10 ms wait and so lies a little later than the write
    // itself; the 20 ms of slack covers that and timer jitter.
    EXPECT_GE(clock.elapsed() - lastWrite, mergeSideDebounceMs - 20);
    ASSERT_TRUE(settle());
    // A second, unwanted rerun would show up within this time.
    QTest::qWait(600);
    EXPECT_EQ(merge->runNumber(), runs + 1);
    EXPECT_TRUE(output().contains("L9"));
}

TEST_F(MergeStateTest, DeletedSideRerunsIntoTheError)
{
    writeConflict();
    openFiles(path("out.txt"));
    ASSERT_TRUE(settle());
    QFile::remove(path("right.txt"));
    // Waits for the error itself: settle() could return at once, as nothing is loading until the
    // deletion has been noticed and the debounce has passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return merge->errorText().has_value(); }, 30000));
    EXPECT_EQ(merge->errorText(), QStringLiteral("Failed to read one or both files."));
}

TEST_F(MergeStateTest, EndDropsTheRunningResult)
{
    writeConflict();
    openFiles(path("out.txt"));
    QTest::qWait(0);
    // Ending matters here only while a run is in progress, so the test stops if the answer is
    // already in.
    ASSERT_TRUE(merge->loading());
    merge->end();
    EXPECT_FALSE(merge->progressTimerRunning());
    // The abandoned run may still finish in the background. Its result has to be dropped, leaving
    // neither rows nor a stored output.
    QTest::qWait(300);
    EXPECT_TRUE(merge->rows().isEmpty());
    EXPECT_FALSE(parts.state->hasDocument(path("out.txt")));
}

TEST_F(MergeStateTest, ChangeSidePathForgetsTheRemoteSideAndReruns)
{
    writeConflict();
    const QString remoteBase = QStringLiteral("https://example.test/base.txt");
    // With its lines stored in advance the remote base counts as arrived, and the first run can
    // start without a fetch.
    parts.state->setDocumentLines(remoteBase, {"a", "b", "c", ""});
    parts.state->setEditedBytes(remoteBase, "a\nb\nc\n");
    open(remoteBase, path("left.txt"), path("right.txt"), path("out.txt"));
    ASSERT_TRUE(settle());
    // A side passed as no value keeps its path: the rerun still finds the same single conflict
    // from left and right.
    merge->changeSidePath(path("base.txt"), std::nullopt, std::nullopt);
    EXPECT_TRUE(remote.cancelled.contains(remoteBase));
    EXPECT_FALSE(parts.state->hasDocument(remoteBase));
    EXPECT_FALSE(parts.state->hasEditedBytes(remoteBase));
    EXPECT_EQ(merge->tab().basePath, path("base.txt"));
    ASSERT_TRUE(settle());
    // One run came from opening and one from the path change; clearing the old side's document
    // must not add a third.
    EXPECT_EQ(merge->runNumber(), 2u);
    EXPECT_EQ(merge->unresolvedCount(), 1);
}

TEST_F(MergeStateTest, ResolutionUndoRedoKeepRowsAndDocumentTogether)
{
    writeConflict();
    openFiles(path("out.txt"));
    ASSERT_TRUE(settle());
    const QList<MergeRow> unresolved = merge->rows();
    // The result is dereferenced without a check, which relies on writeConflict() giving a
    // conflict row that has a chunk.
    const int chunk = *std::find_if(unresolved.begin(), unresolved.end(), [](const MergeRow &r) {
                           return r.state == ThreeWayStatus::conflict;
                       })->chunk;
    const struct
    {
        AcceptMode mode;
        QStringList lines;
    } accepts[] = {
        {AcceptMode::left, {"a", "L", "c", "d", ""}},
        {AcceptMode::right, {"a", "R", "c", "d", ""}},
        {AcceptMode::bothLeftFirst, {"a", "L", "R", "c", "d", ""}},
        {AcceptMode::bothRightFirst, {"a", "R", "L", "c", "d", ""}},
    };
    merge->applyResolution(chunk, AcceptMode::left);
    merge->undo();
    // Rows and document are compared separately, since an undo that restored only one of them
    // would show one text and save another.
    EXPECT_EQ(merge->rows(), unresolved);
    EXPECT_EQ(merge->unresolvedCount(), 1);
    EXPECT_EQ(output(), conflictOutput);
    merge->redo();
    EXPECT_EQ(merge->unresolvedCount(), 0);
    EXPECT_EQ(output(), (QStringList{"a", "L", "c", "d", ""}));
    merge->undo();
    // What Save writes is what the screen shows after the undo: the markers.
    merge->saveOutput();
    EXPECT_EQ(readBytes(path("out.txt")), "a\n<<<<<<< LEFT\nL\n=======\nR\n>>>>>>> RIGHT\nc\nd\n");
    // After a successful save the file holds the text, so the stored document is dropped and no
    // undo entry remains.
    EXPECT_FALSE(parts.state->hasDocument(path("out.txt")));
    EXPECT_FALSE(popUndo(*parts.state));

    // Each round starts from the unresolved rows that the clear of the round before left behind.
    // The first one also shows that resolving works after a save has removed the document.
    for (const auto &accept : accepts) {
        merge->applyResolution(chunk, accept.mode);
        EXPECT_EQ(merge->unresolvedCount(), 0);
        EXPECT_EQ(output(), accept.lines) << int(accept.mode);
        merge->clearResolution(chunk);
        EXPECT_EQ(merge->unresolvedCount(), 1);
        EXPECT_EQ(output(), conflictOutput);
    }
}

TEST_F(MergeStateTest, UndoLeavesOtherPathsEntriesAlone)
{
    writeConflict();
    openFiles(path("out.txt"));
    ASSERT_TRUE(settle());
    // This puts another file's edit on top of the shared history, where a plain undo would take
    // it.
    recordEdit(*parts.state, path("other.txt"), {"x"});
    merge->undo();
    EXPECT_EQ(output(), conflictOutput);
    // The entry has to be there still, so the merge's undo neither used it up nor applied it.
    const auto entry = popUndo(*parts.state);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, path("other.txt"));
}

TEST_F(MergeStateTest, SaveKeepsTheLineEndingAndIsNoOutsideChange)
{
    writeFile(path("base.txt"), "a\r\nb\r\nc\r\n");
    writeFile(path("left.txt"), "a\r\nL\r\nc\r\n");
    // Left changes b and right only adds d, so the sides merge without a conflict and can be saved
    // at once.
    writeFile(path("right.txt"), "a\r\nb\r\nc\r\nd\r\n");
    openFiles(path("left.txt"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(merge->unresolvedCount(), 0);
    const quint64 runs = merge->runNumber();
    QSignalSpy notices(merge.get(), &MergeViewState::notice);
    merge->saveOutput();
    // The text is held as lines without their endings, so the CRLF has to be put back on saving.
    // The added d gets one too.
    EXPECT_EQ(readBytes(path("left.txt")), "a\r\nL\r\nc\r\nd\r\n");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Output saved"));
    // A notice carries its text first, then a duration, then whether it is an error.
    EXPECT_FALSE(notices[0][2].toBool());
    // The own write over the left side reruns nothing.
    QTest::qWait(mergeSideDebounceMs + 300);
    // The wait is longer than the debounce, so a rerun caused by the save's own write would have
    // been counted by now.
    EXPECT_EQ(merge->runNumber(), runs);
}

namespace {

// Writes no byte-order mark; the callers put FF FE or FE FF in front themselves.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes;
    // A QChar is one UTF-16 code unit, so each gives two bytes: U+00DF becomes DF 00 in
    // little-endian order and 00 DF in big-endian order.
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        // The length of 1 is given because one of the bytes is often zero, which would end a plain
        // C string before it began.
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                              : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

} // namespace

// A new output file is written as the base is written; an output that exists keeps its
// own way (the line ending test above).
TEST_F(MergeStateTest, NewOutputTakesTheBasesEncodingMarkAndLineEnding)
{
    // The accented letters all exist in Latin-1, so no encoding loses them. In Latin-1 the é is
    // the single byte E9 followed by a space, which is not valid UTF-8, and this tells the two
    // encodings apart.
    const QString base = QStringLiteral("s\u00e9 a\nb\nc\n");
    const QString left = QStringLiteral("s\u00e9 a\nL\u00fc\nc\n");
    const QString right = QStringLiteral("s\u00e9 a\nb\nc\nd\u00df\n");
    const QString merged = QStringLiteral("s\u00e9 a\nL\u00fc\nc\nd\u00df\n");
    // The text is taken by value, so the replacement changes a copy and the shared sample strings
    // stay as they are.
    const auto crlf = [](QString text) { return text.replace(QLatin1Char('\n'), "\r\n"); };
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    const struct
    {
        const char *name;
        // The same function encodes the three inputs and the expected result, so a case passes
        // only if the save writes the text back in the same form.
        std::function<QByteArray(const QString &)> encode;
    } cases[] = {
        {"UTF-8", [](const QString &t) { return t.toUtf8(); }},
        {"UTF-8 with a byte-order mark", [&](const QString &t) { return utf8Mark + t.toUtf8(); }},
        {"Latin-1", [](const QString &t) { return t.toLatin1(); }},
        {"UTF-16 LE", [](const QString &t) { return QByteArray("\xFF\xFE") + utf16(t, true); }},
        {"UTF-16 BE", [](const QString &t) { return QByteArray("\xFE\xFF") + utf16(t, false); }},
        {"UTF-8, CRLF", [&](const QString &t) { return crlf(t).toUtf8(); }},
        {"UTF-16 LE, CRLF",
         [&](const QString &t) { return QByteArray("\xFF\xFE") + utf16(crlf(t), true); }},
    };
    int n = 0;
    for (const auto &c : cases) {
        writeSides(c.encode(base), c.encode(left), c.encode(right));
        // Each case needs a path that does not exist yet, such as out1.txt and then out2.txt,
        // because an existing output would keep its own encoding.
        const QString out = path("out") + QString::number(++n) + QStringLiteral(".txt");
        openFiles(out);
        ASSERT_TRUE(settle()) << c.name;
        ASSERT_EQ(merge->unresolvedCount(), 0) << c.name;
        merge->saveOutput();
        EXPECT_EQ(readBytes(out), c.encode(merged)) << c.name;
    }
}

TEST_F(MergeStateTest, SaveWithoutOutputPathAsksForOne)
{
    writeConflict();
    // Neither an empty path nor a web address can be written to, so both have to lead to the
    // question.
    for (const QString &output : {QString(), QStringLiteral("https://example.test/out.txt")}) {
        parts.tabs->addThreeWayTab(path("base.txt"), path("left.txt"), output, path("right.txt"));
        MergeViewState state(*parts.state, remote, *parts.tabs->currentTab());
        state.start();
        // settle() watches the fixture's merge, not this local one. The run number is checked as
        // well, since not loading could also mean that the run has not begun.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return state.runNumber() > 0 && !state.loading(); }, 30000));
        int asked = 0;
        state.askSavePath = [&]() -> std::optional<QString> {
            ++asked;
            // No value stands for a cancelled dialog: it is asked once and nothing is written, so
            // just the three side files are found below.
            return std::nullopt;
        };
        state.saveOutput();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(QDir(parts.dir.path()).entryList({"*.txt"}).size(), 3);
        state.askSavePath = [&]() -> std::optional<QString> { return path("chosen.txt"); };
        state.saveOutput();
        EXPECT_EQ(readBytes(path("chosen.txt")).count("<<<<<<< LEFT"), 1);
        // The chosen path serves this save alone, and the tab keeps the output path it had.
        EXPECT_EQ(state.tab().outputPath, output);
        // Without this removal the next round would count four text files instead of three.
        QFile::remove(path("chosen.txt"));
    }
}

TEST_F(MergeStateTest, FailedSaveShowsItsErrorAndKeepsTheOutput)
{
    writeConflict();
    // The folder "missing" does not exist, so the file cannot be created and the save fails.
    openFiles(path("missing/out.txt"));
    ASSERT_TRUE(settle());
    QSignalSpy notices(merge.get(), &MergeViewState::notice);
    merge->saveOutput();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0][2].toBool());
    EXPECT_EQ(notices[0][1].toInt(), 3000);
    // The detail depends on the system, so only the first five characters of the localized message
    // are compared.
    EXPECT_TRUE(notices[0][0].toString().startsWith(
        AppLocalizations::current().errorWithDetail(QString()).left(5)));
    // A failed save keeps the stored document, unlike a successful one, so the merged text is not
    // lost.
    EXPECT_EQ(output(), conflictOutput);
}

TEST_F(MergeStateTest, MergeModeEndsWithZeroOnlyWithoutMarkers)
{
    writeConflict();
    AppLaunch launch;
    launch.mergeMode = true;
    // The state has to be replaced before openFiles(), which builds the merge state on whatever
    // parts.state holds at that time.
    parts.state = std::make_unique<AppState>(parts.tabs.get(), parts.store.get(), launch);
    std::optional<int> exitCode;
    // The handler records the exit code instead of ending the test program.
    setProgramExitHandler([&](int code) { exitCode = code; });
    openFiles(path("out.txt"));
    ASSERT_TRUE(settle());
    merge->saveOutput();
    // With markers left the save still writes the file, but the program stays open so that the
    // conflict can be resolved.
    EXPECT_FALSE(exitCode);
    EXPECT_EQ(readBytes(path("out.txt")).count("<<<<<<< LEFT"), 1);
    // Row 0 is the unchanged a, so row 1 is the conflict; value() throws if it has no chunk.
    merge->applyResolution(merge->rows()[1].chunk.value(), AcceptMode::right);
    merge->saveOutput();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(readBytes(path("out.txt")), "a\nR\nc\nd\n");
    // The handler refers to a local variable of this test and must not outlive it.
    setProgramExitHandler({});
}
