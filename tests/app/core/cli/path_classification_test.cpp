/*
 * Checks the functions that judge a path by its text: last component, remote or local, kind by
 * extension, tab label, and text or not. The larger tests walk a table of inputs and expected
 * results and stream the input on failure, so a bad row is named and the rows after it still run.
 * Only the last test creates files, because there the bytes of a file can decide the answer.
 */
#include "app/core/path_classification.h"
#include "cli_test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

TEST(PathClassification, BaseNameIgnoresSeparatorsAtTheEnd)
{
    // Both slashes separate, even mixed in one path, and a whole run of them at the end is dropped
    // before the last component is taken: "a//b//" gives "b".
    const std::vector<std::pair<const char *, const char *>> cases = {{"D:\\a\\b\\", "b"},
                                                                      {"/a/b", "b"},
                                                                      {"D:/a\\b.txt", "b.txt"},
                                                                      {"name", "name"},
                                                                      {"a//b//", "b"}};
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(pathBaseName(QString::fromLatin1(path)), QString::fromLatin1(expected)) << path;
}

TEST(PathClassification, RemoteLocations)
{
    // Schemes match in any case, and spaces around the text are ignored. Without a scheme, a
    // location needs a non-empty user and host without spaces inside, and a colon; a slash before
    // the "@" makes it a local path, as in "a/b@host:x". What stands in square brackets is not
    // checked, so "user@[zz]:x" and "user@[]:x" still count as remote.
    const std::vector<std::pair<const char *, bool>> cases = {{"HTTPS://host/x", true},
                                                              {"http://h/a", true},
                                                              {"s3://bucket/key", true},
                                                              {"az://acc/c/b", true},
                                                              {"gs://b/o", true},
                                                              {"ftps://h/f", true},
                                                              {"scp://h/f", true},
                                                              {"user@host:/path", true},
                                                              {"  user@host:x  ", true},
                                                              {"user@[::1]:/p", true},
                                                              {"C:\\x", false},
                                                              {"D:/y", false},
                                                              {"   ", false},
                                                              {"", false},
                                                              {"ssh://h/f", true},
                                                              {"file:///x", false},
                                                              {"a/b@host:x", false},
                                                              {"user@[zz]:x", true},
                                                              {"user@[::1]", true},
                                                              {"user@[]:x", true},
                                                              {"user@host", false},
                                                              {"us er@host:x", false},
                                                              {"user@ho st:x", false},
                                                              {"@host:x", false},
                                                              {"user@:x", false},
                                                              {"u@h@x:y", true},
                                                              {"ftp:/x", false},
                                                              {"httpx://h", false},
                                                              {"Gs://b/o", true}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(isRemoteLocation(QString::fromLatin1(text)), expected) << text;
}

TEST(PathClassification, KindsByExtension)
{
    EXPECT_TRUE(isDocxPath(QStringLiteral("Report.DOCX")));
    EXPECT_TRUE(isArchivePath(QStringLiteral("a.zip")));
    EXPECT_TRUE(isArchivePath(QStringLiteral("b.TAR.GZ")));
    EXPECT_TRUE(isArchivePath(QStringLiteral("dir/c.tar.bz2")));
    EXPECT_FALSE(isArchivePath(QString()));
    // A bare "bz2" has no dot, so it is a name and not an extension.
    EXPECT_FALSE(isArchivePath(QStringLiteral("bz2")));
    EXPECT_TRUE(isXlsxPath(QStringLiteral("report.XLSX")));
    EXPECT_TRUE(isPdfPath(QStringLiteral("x/y.Pdf")));
    EXPECT_TRUE(isImagePath(QStringLiteral("photo.JPEG")));
    EXPECT_FALSE(isImagePath(QStringLiteral("png")));
}

TEST(PathClassification, TabLabels)
{
    EXPECT_EQ(tabLabelForPath(QString()), QString());
    EXPECT_EQ(tabLabelForPath(QStringLiteral("C:\\work\\a.txt")), QStringLiteral("a.txt"));
    EXPECT_EQ(tabLabelForPath(QStringLiteral("https://host/dir/report.txt")),
              QStringLiteral("report.txt"));
    // With nothing after the host, the host itself is the last component and becomes the label.
    EXPECT_EQ(tabLabelForPath(QStringLiteral("https://example.org")),
              QStringLiteral("example.org"));
    // The user@host form is kept whole, not cut down to "y".
    EXPECT_EQ(tabLabelForPath(QStringLiteral("user@host:/x/y")), QStringLiteral("user@host:/x/y"));
}

TEST(PathClassification, TextByNameAndOnlyWithoutExtensionByContent)
{
    QTemporaryDir dir;
    using cli_test::writeFile;
    // Built by appending, since a literal with a NUL inside would end there when converted. The
    // NUL is what makes content binary: "notes" holds one and is refused, "plain" holds none and
    // is text.
    const QByteArray withNul = QByteArray("abc") + '\0' + "def";
    struct Case
    {
        const char *name;
        QByteArray content;
        bool text;
    };
    // A known extension wins over binary content, as with "Main.CPP". An unknown one loses even
    // with plain text inside, and the lone dot at the end of "ends." is enough to keep the content
    // from deciding.
    const std::vector<Case> cases = {
        {"Dockerfile", withNul, true}, // whole names are text without reading
        {"Makefile", withNul, true},   {"Gemfile.lock", "gem", false}, {"notes", withNul, false},
        {"plain", "just text", true},  {"data.xyz", "text", false},    {"ends.", "text", false},
        {"Main.CPP", withNul, true},
    };
    for (const Case &c : cases) {
        const QString path = writeFile(dir.path(), QString::fromLatin1(c.name), c.content);
        EXPECT_EQ(isTextPath(path), c.text) << c.name;
    }
    // A missing file without an extension has no content to judge, so the answer is false.
    EXPECT_FALSE(isTextPath(dir.path() + QStringLiteral("/missing")));
}

} // namespace
