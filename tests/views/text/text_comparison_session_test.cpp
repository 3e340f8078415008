/*
 * Drives a text comparison session over two small files in a temporary directory, and over
 * received bytes that have no file behind them. A test starts a comparison, an edit, an encoding
 * choice or a change of paths, waits until the session is no longer busy, and then reads the rows,
 * the side texts and the document lines held in the shared state. The waiting matters because the
 * work runs in the background: rows read too early belong to the previous comparison. The last
 * test watches the event loop itself while a large side is decoded.
 */
#include "tests/views/text/test_support.h"

#include "app/core/remote/remote_sides_of_state.h"
#include "remote/remote_source_manager.h"
#include "tests/support/in_memory_secret_store.h"
#include "views/text/text_compare_run.h"
#include "views/text/text_comparison_session.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace std::string_literals;

namespace {

// The session works on the state inherited from StateParts. As a member of the derived class it is
// destroyed before that base, so it never outlives the state it refers to.
class TextComparisonSessionTest : public ::testing::Test, protected StateParts
{
protected:
    void SetUp() override
    {
        // The sides differ only in row 1, counted from zero. The final line break yields a fourth,
        // empty line, which is why the expected lists end in "".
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
        // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
        // function that returns a path. The file is closed, and so flushed, when it goes out of
        // scope.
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
        // qWaitFor keeps the event loop running, so results from the worker can arrive. A timeout
        // fails the test but returns only from this helper.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session->busy(); }, 30000));
    }

    // Rows without text on the given side are left out, so the result is that side's lines in
    // order, without the gaps an added or removed line leaves.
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
    // Keeps hold of the list as it was compared, to tell a patched copy from a change made in
    // place.
    const DiffRowList compared = session->rows();
    ASSERT_EQ(compared->at(1).status, DiffStatus::modified);

    QSignalSpy rows(session.get(), &TextComparisonSession::rowsChanged);
    // Still four lines, so row 1 alone is patched: "B" becomes "b", equal to the left, and one
    // rowsChanged carries the index 1.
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
    // Four lines become five, so no single row index can describe the edit and nullopt is passed.
    session->applyEdit({Side::left, {"a", "b", "new", "c", ""}, std::nullopt, true});
    // Checked before waiting: the side text changes within applyEdit, while the rows follow with
    // the comparison.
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
    // The cases build on each other: the second starts from the "b2" the first one left behind, so
    // their order matters.
    const Case cases[] = {
        {"a line edited on the right", {Side::right, {"a", "b2", "c", ""}, 1, true}},
        {"a line added on the left", {Side::left, {"a", "b2", "new", "c", ""}, std::nullopt, true}},
    };
    for (const Case &c : cases) {
        // A fresh spy for each case counts from zero. Two signals are expected although the edit
        // names one side, since both sides show the document.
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
    // The file is plain ASCII without a mark, so UTF-16 LE can only come from this choice. After
    // the swap it must follow the path to the right, while the other file is still detected as
    // UTF-8.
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

// A clipboard or remote side is the bytes it came as: every encoding choice, in
// any order, decodes those bytes, never an earlier reading of them.
TEST_F(TextComparisonSessionTest, AReceivedSideDecodesItsOwnBytesUnderEveryEncodingChoice)
{
    // Code units as they are: QString::fromUtf16 would take a leading U+FEFF or
    // U+FFFE as a byte-order mark.
    const auto text = [](const std::u16string &units) {
        // The explicit length keeps embedded U+0000 units, which the Latin-1 reading of UTF-16
        // bytes contains.
        return QString(reinterpret_cast<const QChar *>(units.data()), int(units.size()));
    };
    struct Choice
    {
        // No value means that the encoding is detected.
        std::optional<QString> encoding;
        QString line;
        QString shownEncoding;
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QList<Choice> choices;
    };
    const QString utf8 = QStringLiteral("UTF-8"), le = QStringLiteral("UTF-16 LE"),
                  be = QStringLiteral("UTF-16 BE"), latin1 = QStringLiteral("Latin-1");
    // The bytes 63 61 66 E9 give the units 6163 E966 as UTF-16 LE and 6361 66E9 as BE. Detection
    // reads 0x93 as a curly quote, yet shows the label Latin-1; choosing Latin-1 gives U+0093
    // instead. A detected UTF-16 mark is dropped, but under a chosen UTF-16 LE it stays in the
    // text as U+FEFF.
    const QList<Case> cases = {
        {"Latin-1",
         QByteArray("caf\xE9"),
         {{latin1, text(u"caf\u00E9"), latin1},
          {utf8, text(u"caf\uFFFD"), utf8},
          {le, text(u"\u6163\uE966"), le},
          {be, text(u"\u6361\u66E9"), be},
          {std::nullopt, text(u"caf\u00E9"), latin1},
          {latin1, text(u"caf\u00E9"), latin1}}},
        {"windows-1252",
         QByteArray("\x93hi\x94 \x80"),
         {{std::nullopt, text(u"\u201Chi\u201D \u20AC"), latin1},
          {latin1, text(u"\u0093hi\u0094 \u0080"), latin1},
          {utf8, text(u"\uFFFDhi\uFFFD \uFFFD"), utf8},
          {le, text(u"\u6893\u9469\u8020"), le},
          {be, text(u"\u9368\u6994\u2080"), be},
          {std::nullopt, text(u"\u201Chi\u201D \u20AC"), latin1}}},
        {"UTF-16 LE",
         QByteArray("\xFF\xFE"
                    "c\0a\0f\0\xE9\0",
                    10),
         {{std::nullopt, text(u"caf\u00E9"), le},
          {latin1, text(u"\u00FF\u00FEc\0a\0f\0\u00E9\0"s), latin1},
          {be, text(u"\uFFFE\u6300\u6100\u6600\uE900"), be},
          {le, text(u"\uFEFFcaf\u00E9"), le},
          {std::nullopt, text(u"caf\u00E9"), le}}},
    };
    for (const QString &received :
         {QStringLiteral("https://host/received.txt"), QStringLiteral("__clipboard__")}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(received.toStdString() + " " + c.name);
            state->setReceivedBytes(received, c.bytes);
            session->setPaths(left, received);
            waitIdle();
            // The choices follow one another without a reset, so a decoder fed with the previous
            // text would go wrong from the second one on.
            for (const Choice &choice : c.choices) {
                SCOPED_TRACE(choice.encoding.value_or(QStringLiteral("detect")).toStdString());
                session->chooseEncoding(Side::right, choice.encoding);
                waitIdle();
                EXPECT_EQ(session->side(Side::right).lines, QStringList{choice.line});
                EXPECT_EQ(session->side(Side::right).encoding, choice.shownEncoding);
                EXPECT_EQ(session->receivedBytes(Side::right), c.bytes) << "the bytes stay";
            }
            // Back to the file on disk, so that the next case changes the path even when it reuses
            // the same received name.
            session->setPaths(left, right);
            waitIdle();
        }
    }
}

// A fetched side reaches the screen as bytes and is decoded in the worker: the
// event loop keeps running while 50 MB are decoded and compared.
TEST_F(TextComparisonSessionTest, AFiftyMegabyteFetchedSideLeavesTheEventLoopFree)
{
    InMemorySecretStore store;
    RemoteSourceManager manager(&store);
    tieRemoteSourcesToState(manager, *state);
    const QString side = QStringLiteral("https://host/large.txt");
    // Each line has 1001 bytes. The 0xE9 before the line feed is not valid UTF-8, so the side must
    // be read as Latin-1.
    QByteArray line(999, 'x');
    line += "\xE9\n";
    RemoteFetchResult fetched;
    fetched.contentType = QStringLiteral("text/plain");
    fetched.bytes.reserve(50 << 20);
    while (fetched.bytes.size() < (50 << 20))
        fetched.bytes += line;

    // Ticks while the worker reads the sides, that is while it decodes the bytes;
    // a decode on this thread would leave that phase empty.
    int ticksWhileReading = 0;
    bool comparedOnce = false;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!comparedOnce && session->busy() &&
            session->phase() == TextComparisonSession::Phase::reading)
            ++ticksWhileReading;
    });
    QObject::connect(session.get(), &TextComparisonSession::compared, [&] { comparedOnce = true; });
    timer.start();
    // Starts the work from inside the event loop that qWaitFor runs below, with the timer already
    // active.
    QTimer::singleShot(0, [&] {
        manager.storeFetchedContent(side, fetched);
        EXPECT_FALSE(state->hasDocument(side)) << "nothing decoded on arrival";
        session->setPaths(left, side);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return comparedOnce; }, 120000));
    EXPECT_GE(ticksWhileReading, 3) << "the timer stood still while the side was decoded";
    const QStringList &lines = session->side(Side::right).lines;
    // 52,377 lines of 1001 bytes are needed to reach 50 MiB; the one added is the empty line
    // behind the last break.
    ASSERT_EQ(lines.size(), fetched.bytes.size() / line.size() + 1);
    EXPECT_EQ(lines.first(), QString(999, QLatin1Char('x')) + QChar(0xE9));
}

} // namespace
