/*
 * Checks how the text of a Word document becomes lines and how two documents become rows of a
 * comparison. The tests go from the inside outwards: XML text to paragraphs, the name of the
 * archive entry that holds the main part, whole files on disk, and at last two files read and
 * compared. The error style changes on the way: the XML step throws OfficeError, reading a file
 * returns an empty optional, and the comparison returns an error name in place of rows.
 */
#include "views/documents/office/docx_reader.h"

#include "tests/views/documents/office/office_test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::office_test;

namespace {

// A fragment of body markup, which documentXml turns into a whole document, and the lines expected
// from it.
struct ParagraphCase
{
    const char *name;
    QString body;
    QStringList lines;
};

// Wraps whole paragraphs in a text box inside a run. The result belongs within a host paragraph,
// so paragraphs end up nested in a paragraph.
QString wrapInBox(const QString &inner)
{
    return QStringLiteral("<w:r><w:pict><w:txbxContent>") + inner +
           QStringLiteral("</w:txbxContent></w:pict></w:r>");
}

TEST(DocxParagraphs, LinesFollowTheParagraphs)
{
    // The cases fix the less obvious rules. References are decoded once, so &amp;lt; becomes the
    // text &lt; and not a bare bracket. A paragraph with an end tag gives a line even when empty,
    // a self-closing one gives none. In the tab case, w:br ends "Name:\tSmith" and w:cr ends
    // "Street", which leaves an empty line before the next paragraph. Text box paragraphs wait
    // until their host is complete, so "before after" stays one line.
    const QList<ParagraphCase> cases = {
        {"runs join without separators",
         QStringLiteral("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t xml:space=\"preserve\"> "
                        "b</w:t></w:r></w:p>"),
         {QStringLiteral("a b")}},
        {"references decode as XML defines",
         QStringLiteral("<w:p><w:r><w:t>x &amp;lt; y &#169; &quot;q&quot;</w:t></w:r></w:p>"),
         {QStringLiteral("x &lt; y \u00a9 \"q\"")}},
        {"empty paragraphs with end tags are empty lines",
         QStringLiteral("<w:p></w:p><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:p>"),
         {QString(), QString()}},
        {"self-closing paragraphs give no line and keep the next",
         QStringLiteral("<w:p/><w:p w:rsidR=\"00AB\"/><w:p><w:r><w:t>next</w:t></w:r></w:p>"),
         {QStringLiteral("next")}},
        {"deleted and instruction texts add nothing",
         QStringLiteral("<w:p><w:proofErr w:type=\"spellStart\"/><w:r><w:t>a</w:t>"
                        "<w:delText>gone</w:delText><w:instrText>PAGE</w:instrText>"
                        "<w:t/></w:r><w:ins><w:r><w:t>b</w:t></w:r></w:ins></w:p>"),
         {QStringLiteral("ab")}},
        {"a run's tab is a tab and its break starts a line; tab stops are no text",
         QStringLiteral("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>"
                        "</w:pPr><w:r><w:t>Name:</w:t><w:tab/><w:t>Smith</w:t><w:br/>"
                        "<w:t>Street</w:t><w:cr/></w:r></w:p><w:p><w:r><w:t>next</w:t></w:r>"
                        "</w:p>"),
         {QStringLiteral("Name:\tSmith"), QStringLiteral("Street"), QString(),
          QStringLiteral("next")}},
        {"table cell paragraphs are lines of their own",
         QStringLiteral("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>c1</w:t></w:r></w:p></w:tc><w:tc>"
                        "<w:p><w:r><w:t>c2</w:t></w:r></w:p><w:p/></w:tc></w:tr></w:tbl>"),
         {QStringLiteral("c1"), QStringLiteral("c2")}},
        {"a text box's paragraphs follow their host, which keeps the text after the box",
         QStringLiteral("<w:p><w:r><w:t>before </w:t></w:r>") +
             wrapInBox(QStringLiteral("<w:p><w:r><w:t>box 1</w:t></w:r></w:p>"
                                      "<w:p><w:r><w:t>box 2</w:t></w:r></w:p>")) +
             QStringLiteral("<w:r><w:t>after</w:t></w:r></w:p><w:p><w:r><w:t>last</w:t></w:r>"
                            "</w:p>"),
         {QStringLiteral("before after"), QStringLiteral("box 1"), QStringLiteral("box 2"),
          QStringLiteral("last")}},
        {"a markup-compatibility fallback does not repeat the box",
         QStringLiteral("<w:p><mc:AlternateContent "
                        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
                        "<mc:Choice Requires=\"wps\">") +
             wrapInBox(QStringLiteral("<w:p><w:r><w:t>inside</w:t></w:r></w:p>")) +
             QStringLiteral("</mc:Choice><mc:Fallback>") +
             wrapInBox(QStringLiteral("<w:p><w:r><w:t>inside</w:t></w:r></w:p>")) +
             QStringLiteral("</mc:Fallback></mc:AlternateContent></w:p>"),
         {QString(), QStringLiteral("inside")}},
    };
    for (const ParagraphCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extractDocxParagraphs(QString::fromUtf8(documentXml(c.body))), c.lines);
    }
}

// A document type is refused before any entity is expanded or fetched: an
// external one (reading a local file into the text) and nested ones (a few
// hundred bytes growing into gigabytes) fail as any declared one does.
TEST(DocxParagraphs, MalformedOrDoctypedXmlFails)
{
    // Elements left open are an error; the text read up to that point is not returned.
    EXPECT_THROW(extractDocxParagraphs(QStringLiteral("<w:document><w:p>")), OfficeError);
    QString laughs = QStringLiteral("<!ENTITY l0 \"lol\">");
    // Each entity refers ten times to the one before it, so &l9; would expand to 10^9 copies of
    // "lol", about three billion characters, from a short declaration.
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">")
                      .arg(i)
                      .arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
    const struct
    {
        const char *name;
        QString declarations;
        const char *reference;
    } cases[] = {
        {"an internal entity", QStringLiteral("<!ENTITY a \"aaaa\">"), "&a;"},
        {"an external entity", QStringLiteral("<!ENTITY x SYSTEM \"file:///etc/passwd\">"), "&x;"},
        {"a parameter entity", QStringLiteral("<!ENTITY % p SYSTEM \"http://127.0.0.1:9/\"> %p;"),
         ""},
        {"a billion laughs", laughs, "&l9;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Apart from the document type this is well-formed XML with a normal paragraph. The
        // parameter entity is used inside the declarations, so that case needs no reference in the
        // text.
        const QString xml = QStringLiteral("<!DOCTYPE d [") + c.declarations +
                            QStringLiteral("]><d xmlns:w=\"x\"><w:p><w:r><w:t>") +
                            QLatin1String(c.reference) + QStringLiteral("</w:t></w:r></w:p></d>");
        try {
            extractDocxParagraphs(xml);
            ADD_FAILURE() << "read";
        } catch (const OfficeError &error) {
            // The ending of the message shows that the declaration itself was refused. An unknown
            // entity or a failed fetch would also throw, but for another reason and perhaps after
            // work had been done.
            EXPECT_TRUE(error.message().endsWith(QStringLiteral(" declares a document type")))
                << error.message().toStdString();
        }
    }
}

// Case and the kind of slash are ignored, but the whole path has to match: neither the bare file
// name nor a longer name that begins the same way counts.
TEST(DocxEntries, MainPartIsFoundByNormalisedName)
{
    EXPECT_TRUE(isDocumentXmlEntry(QStringLiteral("word/document.xml")));
    EXPECT_TRUE(isDocumentXmlEntry(QStringLiteral("Word\\Document.xml")));
    EXPECT_FALSE(isDocumentXmlEntry(QStringLiteral("document.xml")));
    EXPECT_FALSE(isDocumentXmlEntry(QStringLiteral("word/document.xml.rels")));
}

// Gives each test a temporary directory of its own, since googletest builds a new fixture object
// for each test; the directory is removed with it. Files written under one name replace each
// other.
class DocxFiles : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(DocxFiles, SidesThatCannotBeReadAreAbsent)
{
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so decoding has to
    // fail and not put a replacement character into the text.
    const QByteArray badUtf8 =
        zipOf({{QStringLiteral("word/document.xml"),
                documentXml(QStringLiteral("<w:p><w:r><w:t>x</w:t></w:r></w:p>"))
                    .replace("x", "\xC3\x28")}});
    // A small file inflating far beyond what a document holds.
    const QByteArray bomb =
        zipOf({{QStringLiteral("word/document.xml"), QByteArray(300 << 20, ' ')}});
    const QList<QPair<const char *, QByteArray>> bad = {
        {"not a zip", QByteArray("plain text, no archive")},
        {"main part at the root", zipOf({{QStringLiteral("document.xml"), documentXml({})}})},
        {"malformed UTF-8", badUtf8},
        {"zip bomb", bomb},
    };
    for (const auto &[name, bytes] : bad) {
        SCOPED_TRACE(name);
        // An empty optional is expected, not an exception and not an empty list, which would look
        // like a document without text.
        EXPECT_FALSE(readDocxParagraphs(write(QStringLiteral("bad.docx"), bytes)));
    }
    // Confirms that the archive is small although its entry holds 300 MiB of spaces, so a check of
    // the file's size alone would let it pass.
    EXPECT_LT(bomb.size(), 2 << 20);
    EXPECT_FALSE(readDocxParagraphs(dir.filePath(QStringLiteral("missing.docx"))));

    const QString mixedCase =
        write(QStringLiteral("case.docx"),
              zipOf({{QStringLiteral("Word\\Document.xml"), documentXml(paragraphs({"ok"}))}}));
    // Comparing the optional with a list also fails if it is empty.
    EXPECT_EQ(readDocxParagraphs(mixedCase), QStringList{QStringLiteral("ok")});
}

TEST_F(DocxFiles, ComparisonFailsWhenEitherSideFails)
{
    const QString good = write(QStringLiteral("good.docx"), docxOf(paragraphs({"a", "b"})));
    const QString other = write(QStringLiteral("other.docx"), docxOf(paragraphs({"a", "c"})));
    // Starts with the two letters of a zip signature, but no archive follows.
    const QString bad = write(QStringLiteral("bad.docx"), QByteArray("PK but no zip"));

    // The fields are left file, options, right file. The bad file is first on the left and then on
    // the right, and both have to give the same error.
    WordCompareResult failed = readDocxAndDiff({bad, defaultDiffOptions(), good});
    EXPECT_FALSE(failed.rows);
    EXPECT_EQ(failed.error, QStringLiteral("failedToReadWordFiles"));
    EXPECT_EQ(readDocxAndDiff({good, defaultDiffOptions(), bad}).error, failed.error);

    // Only the host paragraph's text after a text box differs: still a change.
    const auto hosted = [](const char *after) {
        return docxOf(QStringLiteral("<w:p><w:r><w:t>host </w:t></w:r>") +
                      wrapInBox(QStringLiteral("<w:p><w:r><w:t>box</w:t></w:r></w:p>")) +
                      QStringLiteral("<w:r><w:t>") + QString::fromLatin1(after) +
                      QStringLiteral("</w:t></w:r></w:p>"));
    };
    const WordCompareResult boxed =
        readDocxAndDiff({write(QStringLiteral("box1.docx"), hosted("one")), defaultDiffOptions(),
                         write(QStringLiteral("box2.docx"), hosted("two"))});
    ASSERT_TRUE(boxed.rows);
    // Two lines per side make two rows: the host's line with the text from both sides of the box,
    // then the box's own line.
    ASSERT_EQ(boxed.rows->size(), 2);
    EXPECT_EQ(boxed.rows->at(0).status, DiffStatus::modified);
    EXPECT_EQ(boxed.rows->at(0).rightText, QStringLiteral("host two"));
    EXPECT_EQ(boxed.rows->at(1).status, DiffStatus::same);

    const WordCompareResult compared = readDocxAndDiff({good, defaultDiffOptions(), other});
    ASSERT_TRUE(compared.rows);
    EXPECT_FALSE(compared.error);
    // Names are compared instead of enum values so that a failure prints readable text.
    QStringList statuses;
    for (const DiffRow &row : *compared.rows)
        statuses << diffStatusName(row.status);
    // "b" against "c" is one modified row, not a removed and an added one.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("same"), QStringLiteral("modified")}));
}

} // namespace
