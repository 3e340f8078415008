/*
 * Checks archive handling from the file name to the finished re-pack: which names count as
 * archives, which entry names are accepted, what extraction puts on disk, and how an edited folder
 * goes back into a ZIP. The first two tests are plain tables; the others share a fixture that
 * points TMPDIR into its own scratch folder, so a leftover extraction folder can be seen. The
 * usual path is to build an archive, extract it, compare the tree with an expected map and delete
 * the folder by hand, because a successful extraction leaves it to the caller. Re-pack tests also
 * edit the extracted folder, then inspect the result with separate programs such as zipinfo and
 * unzip.
 */
#include "app/core/path_classification.h"
#include "app/core/write_guard.h"
#include "tests/views/folder/archive/archive_fixtures.h"
#include "views/folder/archive/archive_error.h"
#include "views/folder/archive/archive_extraction.h"
#include "views/folder/archive/archive_kind.h"
#include "views/folder/archive/archive_repack.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {
namespace {

using namespace test_support;

// Turns the throw into a value that a table row can be compared with: the message of the
// ArchiveError, or nullopt when the path is accepted. An exception of another type is not caught
// here and fails the calling test.
std::optional<QString> kindError(const QString &path)
{
    try {
        archiveKindFromPath(path);
    } catch (const ArchiveError &error) {
        // A wrong error kind is recorded as a failure, but the message is still returned, so the
        // caller's comparison runs as well.
        EXPECT_EQ(error.kind(), ArchiveErrorKind::invalidArgument);
        return error.message();
    }
    return std::nullopt;
}

// The longest known ending wins: "src.tar.gz" is "tar.gz" while "log.gz" is plain "gz". Case does
// not matter, and the kind comes back in lower case. Having a kind does not mean that extraction
// works: "tar.bz2" has one here, yet extracting such a file is refused in a later test.
TEST(ArchiveKind, KindsAndErrorsAgreeWithTheShellsArchiveTest)
{
    const struct
    {
        const char *path;
        const char *kind;
        // In each row either the kind or the error is null, and that choice picks the check made
        // in the loop.
        const char *error;
    } cases[] = {
        {"/data/Backup.ZIP", "zip", nullptr},
        {"C:\\lib\\app.Jar", "jar", nullptr},
        {"src.tar.gz", "tar.gz", nullptr},
        {"log.gz", "gz", nullptr},
        {"x.TGZ", "tgz", nullptr},
        {"dir/x.tar", "tar", nullptr},
        {"old.tar.bz2", "tar.bz2", nullptr},
        {"/data/README", nullptr, "No extension found in path: /data/README"},
        {"/data/x.rar", nullptr, "Unsupported archive extension: rar"},
        {"notes.txt", nullptr, "Unsupported archive extension: txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        // If a path that should be refused is accepted, kindError gives nullopt, which differs
        // from the expected message, so the row fails instead of passing unnoticed.
        if (c.kind)
            EXPECT_EQ(archiveKindFromPath(path), QString::fromLatin1(c.kind));
        else
            EXPECT_EQ(kindError(path), QString::fromUtf8(c.error));
        // Every name that opens an archive tab has a kind, and no other.
        EXPECT_EQ(isArchivePath(path), c.kind != nullptr);
    }
}

// A ".." may cancel a part that came before it but may not climb past the start: "a/../b" ends at
// "b", while "a/b/../../.." goes down two and up three and is refused. Backslashes separate parts
// just as slashes do, and a drive prefix is refused even without a slash, as in "C:x".
TEST(ArchiveKind, EntryNamesBelowTheFolderOnly)
{
    const struct
    {
        const char *name;
        // An empty string is not a refusal: "./" stands for the folder itself and yields a present
        // but empty path.
        const char *path; // null: refused
    } cases[] = {
        {"a.txt", "a.txt"},
        {"docs/x.md", "docs/x.md"},
        {"./a//b/", "a/b"},
        {"a/../b", "b"},
        {"win\\dir\\f", "win/dir/f"},
        {"./", ""},
        {"../x", nullptr},
        {"/x", nullptr},
        {"C:/x", nullptr},
        {"C:x", nullptr},
        {"..\\x", nullptr},
        {"\\\\server\\x", nullptr},
        {"\\x", nullptr},
        {"a/../../x", nullptr},
        {"a/b/../../..", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> path = safeArchiveEntryPath(QString::fromUtf8(c.name));
        // Comparing the optional with a string also fails when it is empty, so an accepted name
        // needs no separate has_value check.
        if (c.path)
            EXPECT_EQ(path, QString::fromUtf8(c.path));
        else
            EXPECT_FALSE(path.has_value());
    }
}

// Each test gets a new instance and so a fresh scratch folder. TMPDIR belongs to the whole
// process, which is why it is saved and put back, and why two of these tests must not run at once
// in one process.
class ArchiveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        // Extraction folders go to a temporary folder of this test alone, so
        // the test sees every one that is made or left behind.
        previousTemp = qgetenv("TMPDIR");
        temp = work.path() + QStringLiteral("/tmp");
        // The folder has to exist before TMPDIR names it, since extraction folders are created
        // directly inside it.
        QDir().mkpath(temp);
        qputenv("TMPDIR", QFile::encodeName(temp));
    }
    // Runs while the scratch folder still exists; that folder goes later, when the fixture object
    // is destroyed.
    void TearDown() override { qputenv("TMPDIR", previousTemp); }

    QString path(const QString &name) const { return work.path() + QLatin1Char('/') + name; }
    // Finds extraction folders by their name prefix. An empty list after a failure or a delete is
    // the proof that nothing was left behind.
    QStringList extractionFolders() const
    {
        return QDir(temp).entryList({QStringLiteral("quorvane_archive_*")}, QDir::AllEntries);
    }
    // Runs the asynchronous extraction and blocks until it ends. Failures arrive in the result's
    // error, not as an exception. On success the caller owns the result's folder and should pass
    // it to deleteArchiveTempDir.
    ArchiveExtractionResult extract(const QString &archive, ArchiveExtractionLimits limits = {})
    {
        // No control object is passed, so nothing can abandon this extraction while it runs.
        QFuture<ArchiveExtractionResult> future = extractArchiveToTemp(archive, nullptr, limits);
        future.waitForFinished();
        return future.result();
    }

    // Removes itself with all its content on destruction, including an extraction folder that a
    // failed assertion left undeleted.
    QTemporaryDir work;
    QString temp;
    QByteArray previousTemp;
};

// "deep/er/c.bin" comes without entries for "deep/" or "deep/er/", so extraction has to make
// missing parents itself. The binary content is given with its length, 3, because it begins with a
// zero byte and would be empty if read as a C string.
const QList<FixtureEntry> sampleEntries = {
    {QStringLiteral("a.txt"), "alpha\n"},
    {QStringLiteral("docs/"), {}, FixtureEntry::folder},
    {QStringLiteral("docs/b.md"), "# b\n"},
    {QStringLiteral("empty/"), {}, FixtureEntry::folder},
    {QStringLiteral("deep/er/c.bin"), QByteArray("\0\1\2", 3)},
};

// The form listTree reports: folders end in a slash and have empty content. It has two more
// entries than sampleEntries, the implied parents "deep/" and "deep/er/".
const QMap<QString, QByteArray> sampleTree = {
    {QStringLiteral("a.txt"), "alpha\n"},
    {QStringLiteral("docs/"), {}},
    {QStringLiteral("docs/b.md"), "# b\n"},
    {QStringLiteral("empty/"), {}},
    {QStringLiteral("deep/"), {}},
    {QStringLiteral("deep/er/"), {}},
    {QStringLiteral("deep/er/c.bin"), QByteArray("\0\1\2", 3)},
};

TEST_F(ArchiveFixture, ExtractsEveryKindIntoAPrivateFolder)
{
    // The same tree packed by libarchive and by the zip and tar programs.
    const QString source = path(QStringLiteral("src"));
    // A trailing slash marks a folder. "empty/" has to be made explicitly, since no file inside it
    // would bring it into being.
    for (auto it = sampleTree.cbegin(); it != sampleTree.cend(); ++it) {
        if (it.key().endsWith(QLatin1Char('/')))
            QDir().mkpath(source + QLatin1Char('/') + it.key());
        else
            writeFile(source + QLatin1Char('/') + it.key(), it.value());
    }
    ASSERT_TRUE(
        writeFixtureArchive(path(QStringLiteral("lib.zip")), FixtureFormat::zip, sampleEntries));
    ASSERT_FALSE(
        runTool(QStringLiteral("zip"),
                {QStringLiteral("-qr"), path(QStringLiteral("a.jar")), QStringLiteral(".")}, source)
            .isNull());
    // "a.gz" is a compressed TAR like the two before it, so this also pins down that a bare .gz is
    // read as a TAR and not as a single compressed file.
    const QStringList tars = {QStringLiteral("a.tar"), QStringLiteral("a.tar.gz"),
                              QStringLiteral("a.tgz"), QStringLiteral("a.gz")};
    for (const QString &name : tars) {
        const QString flags =
            name == QLatin1String("a.tar") ? QStringLiteral("-cf") : QStringLiteral("-czf");
        // Packing "." stores names such as "./a.txt" and an entry for "./" itself. The latter
        // reduces to an empty path and must neither stop the extraction nor add anything to the
        // tree.
        ASSERT_FALSE(
            runTool(QStringLiteral("tar"), {flags, path(name), QStringLiteral(".")}, source)
                .isNull());
    }
    for (const QString &name :
         QStringList{QStringLiteral("lib.zip"), QStringLiteral("a.jar")} + tars) {
        SCOPED_TRACE(name.toStdString());
        const ArchiveExtractionResult result = extract(path(name));
        ASSERT_FALSE(result.error) << result.error->toStdString();
        EXPECT_TRUE(
            QFileInfo(result.folder).fileName().startsWith(QLatin1String("quorvane_archive_")));
        EXPECT_EQ(QFileInfo(result.folder).path(), temp);
        // Qt uses one hex digit each for owner, user, group and other. The mask drops the owner
        // digit, and 0x0700 then means that the current user may read, write and enter while group
        // and others may do nothing.
        EXPECT_EQ(QFile::permissions(result.folder) & 0x0777, 0x0700);
        EXPECT_EQ(listTree(result.folder), sampleTree);
        deleteArchiveTempDir(result.folder);
    }
    // Checked after the loop, so it covers the deletes of all the kinds at once.
    EXPECT_TRUE(extractionFolders().isEmpty());
}

// The bad name sits between two good ones. The first file shows that the extraction had begun, and
// the absence of the last shows that it stopped at the bad name instead of skipping it.
TEST_F(ArchiveFixture, UnsafeNamesStopTheExtractionWithNothingWrittenOutside)
{
    const QStringList hostile = {QStringLiteral("../x"), QStringLiteral("/x"),
                                 QStringLiteral("C:/x"), QStringLiteral("..\\x"),
                                 QStringLiteral("ok/../../x")};
    for (FixtureFormat format : {FixtureFormat::zip, FixtureFormat::tar}) {
        for (const QString &name : hostile) {
            SCOPED_TRACE(name.toStdString());
            const QString archive = path(
                QStringLiteral("hostile.") +
                (format == FixtureFormat::zip ? QStringLiteral("zip") : QStringLiteral("tar")));
            // The same archive path serves each name of a format, so the one from the previous
            // round is cleared first.
            QFile::remove(archive);
            ASSERT_TRUE(writeFixtureArchive(archive, format,
                                            {{QStringLiteral("first.txt"), "1"},
                                             {name, "escaped"},
                                             {QStringLiteral("last.txt"), "2"}}));
            // The target sits two levels down, so a climb of one or two lands in
            // folders the listing sees.
            const QString target = path(QStringLiteral("p/q/target"));
            QDir().mkpath(target);
            // Taken after the archive and the target folder exist, so any later difference comes
            // from the extraction alone.
            const QMap<QString, QByteArray> before = listTree(work.path());
            try {
                // The job is called directly instead of through extract(): this lets the test
                // choose the target folder, gives the error as an exception, and leaves what was
                // already written in place to be inspected.
                extractArchiveJob({archive, target, {}});
                ADD_FAILURE() << "extraction went on";
            } catch (const ArchiveError &error) {
                // The ZIP reader already turns "\\" into "/".
                QString slashed = name;
                slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
                EXPECT_TRUE(error.message().contains(name) || error.message().contains(slashed))
                    << error.message().toStdString();
            }
            QMap<QString, QByteArray> after = listTree(work.path());
            // take() returns the content and also removes the key, so what remains must equal the
            // earlier listing exactly. A written "last.txt" or an escaped "x" would both break
            // that equality.
            EXPECT_EQ(after.take(QStringLiteral("p/q/target/first.txt")), "1");
            EXPECT_EQ(after, before);
            // The absolute name would land outside the scratch folder, where the listing cannot
            // see it, so it is checked on its own.
            EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/x")));
            // Removes the target with its "first.txt", so the next name starts from an empty
            // folder.
            QDir(path(QStringLiteral("p"))).removeRecursively();
        }
    }
}

// Links are passed over without an error and the entries after them are still read. A hard link to
// a file already extracted shows up with that file's bytes, while one that leads outside or to a
// missing entry adds nothing.
TEST_F(ArchiveFixture, LinksAreNeverCreated)
{
    const QString archive = path(QStringLiteral("links.tar"));
    ASSERT_TRUE(writeFixtureArchive(
        archive, FixtureFormat::tar,
        {{QStringLiteral("a.txt"), "alpha"},
         // A link out of the folder, then a file written "through" it.
         {QStringLiteral("out"), {}, FixtureEntry::symlink, work.path()},
         {QStringLiteral("out/planted.txt"), "planted"},
         {QStringLiteral("rel"), {}, FixtureEntry::symlink, QStringLiteral("../../..")},
         {QStringLiteral("copy.txt"), {}, FixtureEntry::hardlink, QStringLiteral("a.txt")},
         {QStringLiteral("passwd"), {}, FixtureEntry::hardlink, QStringLiteral("../../etc/passwd")},
         {QStringLiteral("none"), {}, FixtureEntry::hardlink, QStringLiteral("missing.txt")}}));
    const ArchiveExtractionResult result = extract(archive);
    ASSERT_FALSE(result.error) << result.error->toStdString();
    // "out" appears as a real folder because "out/planted.txt" needs a parent; the link of that
    // name was not made. "rel", "passwd" and "none" are absent.
    const QMap<QString, QByteArray> expected = {
        {QStringLiteral("a.txt"), "alpha"},
        {QStringLiteral("out/"), {}},
        {QStringLiteral("out/planted.txt"), "planted"},
        {QStringLiteral("copy.txt"), "alpha"},
    };
    EXPECT_EQ(listTree(result.folder), expected);
    // This is where the planted file would be if "out" had become a link to the scratch folder and
    // had been followed.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("planted.txt"))));
    deleteArchiveTempDir(result.folder);
}

// Devices and pipes in an archive are skipped: nothing but the plain files
// lands on the disk, whoever extracts.
TEST_F(ArchiveFixture, DevicesAndPipesAreNeverCreated)
{
    // "z.txt" follows the special entries, so its presence shows that they are skipped one by one
    // and do not end the extraction.
    const QString archive = path(QStringLiteral("devices.tar"));
    ASSERT_TRUE(writeFixtureArchive(archive, FixtureFormat::tar,
                                    {{QStringLiteral("a.txt"), "alpha"},
                                     {QStringLiteral("null"), {}, FixtureEntry::characterDevice},
                                     {QStringLiteral("disk"), {}, FixtureEntry::blockDevice},
                                     {QStringLiteral("pipe"), {}, FixtureEntry::fifo},
                                     {QStringLiteral("z.txt"), "zeta"}}));
    const ArchiveExtractionResult result = extract(archive);
    ASSERT_FALSE(result.error) << result.error->toStdString();
    // Listed by type first: reading a pipe that was made would never end.
    QStringList names;
    // QDir::System is needed to list pipes and devices at all. Without it a pipe made by mistake
    // would be missing from the names and the test would pass.
    QDirIterator it(result.folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names << it.fileName() + (it.fileInfo().isFile() ? "" : " (not a file)");
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.txt", "z.txt"}));
    deleteArchiveTempDir(result.folder);
}

namespace {

// "path -> target" of every link entry of an extracted folder, as its listings give them.
QStringList listedLinks(const QString &root)
{
    QStringList out;
    // The walk starts with one empty relative path, which stands for the root. Subfolders are
    // appended and taken from the front, so it goes level by level without recursion.
    QStringList folders{QString()};
    while (!folders.isEmpty()) {
        const QString relative = folders.takeFirst();
        const QString folder = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
        for (const ListedFolderEntry &entry : listFolderEntries(QFile::encodeName(folder))) {
            const QString path = relative.isEmpty()
                                     ? entry.displayName
                                     : relative + QLatin1Char('/') + entry.displayName;
            if (entry.kind == FileKind::folder)
                folders << path;
            else if (entry.link)
                out << path + QStringLiteral(" -> ") + QString::fromUtf8(*entry.link);
        }
    }
    // The order of the walk follows the folder listings, so the result is sorted to compare with
    // lists written in sorted order.
    out.sort();
    return out;
}

} // namespace

// Archives made by the usual tools from a folder with links: every link entry is listed
// with its target as bsdtar lists it, and none is made on the disk.
TEST_F(ArchiveFixture, LinkEntriesAreListedAsBsdtarListsThem)
{
    const QString source = path(QStringLiteral("source"));
    QDir().mkpath(source + QStringLiteral("/d"));
    writeFile(source + QStringLiteral("/same.txt"), "s\n");
    // The first argument is stored as the link's text and is resolved from the link's own folder.
    // That is why "d/up" names "../same.txt", and why "dangling" can point at nothing.
    ASSERT_TRUE(QFile::link(QStringLiteral("same.txt"), source + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../same.txt"), source + QStringLiteral("/d/up")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), source + QStringLiteral("/d/abs")));
    ASSERT_TRUE(QFile::link(QStringLiteral("nowhere"), source + QStringLiteral("/dangling")));
    const struct
    {
        const char *name;
        QString program;
        // For zip the "y" in the flags matters: it stores links as links, where zip would
        // otherwise pack the files they lead to.
        QStringList arguments;
    } makers[] = {
        {"links.zip", QStringLiteral("zip"), {"-qry", path("links.zip"), "."}},
        {"links.tar", QStringLiteral("bsdtar"), {"-cf", path("links.tar"), "."}},
        {"links.tgz", QStringLiteral("bsdtar"), {"-czf", path("links.tgz"), "."}},
        {"links.tar.gz", QStringLiteral("tar"), {"-czf", path("links.tar.gz"), "."}},
    };
    const QStringList expected = {"d/abs -> /etc/passwd", "d/up -> ../same.txt",
                                  "dangling -> nowhere", "link -> same.txt"};
    for (const auto &m : makers) {
        SCOPED_TRACE(m.name);
        // A skip returns from the whole test, so the makers after a missing program are not tried
        // either.
        if (runTool(m.program, m.arguments, source).isNull())
            GTEST_SKIP() << m.program.toStdString() << " cannot make the archive";
        const QByteArray listing =
            runTool(QStringLiteral("bsdtar"), {"-tvf", path(QString::fromUtf8(m.name))}, source);
        ASSERT_FALSE(listing.isNull());
        QStringList byBsdtar;
        // Takes only the lines whose mode starts with "l", and drops a leading "./" that packing
        // "." may add. A line ending in "./d/up -> ../same.txt" gives "d/up" and "../same.txt".
        // Names with spaces would not match correctly, so the sample has none.
        static const QRegularExpression link(QStringLiteral("^l\\S+ .* (?:\\./)?(\\S+) -> (.*)$"));
        for (const QString &line : QString::fromUtf8(listing).split(QLatin1Char('\n'))) {
            if (const auto match = link.match(line); match.hasMatch())
                byBsdtar << match.captured(1) + QStringLiteral(" -> ") + match.captured(2);
        }
        byBsdtar.sort();
        // Checks the archive itself first: if this fails, the program packed something else and
        // the comparison below says nothing about extraction.
        EXPECT_EQ(byBsdtar, expected);

        const ArchiveExtractionResult result = extract(path(QString::fromUtf8(m.name)));
        ASSERT_FALSE(result.error) << result.error->toStdString();
        EXPECT_EQ(listedLinks(result.folder), expected);
        for (const QString &entry : listTree(result.folder).keys())
            EXPECT_FALSE(entry.endsWith(QStringLiteral(" ->"))) << entry.toStdString();
        EXPECT_EQ(listTree(result.folder).value(QStringLiteral("same.txt")), "s\n");
        deleteArchiveTempDir(result.folder);
        // The link entries are not on the disk, so deleting the folder must make them vanish from
        // the listing as well; otherwise a later folder at the same path could show old links.
        EXPECT_EQ(listedLinks(result.folder), QStringList());
    }
}

// The archive holds five files of 1000 bytes each. With a cap of four entries the fifth is too
// many; with a cap of 4500 bytes four files make 4000 and fit, while the fifth would bring the
// total to 5000.
TEST_F(ArchiveFixture, CapsStopTheExtractionAndRemoveTheFolder)
{
    QList<FixtureEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.append({QStringLiteral("f%1.txt").arg(i), QByteArray(1000, 'x')});
    const QString archive = path(QStringLiteral("many.zip"));
    ASSERT_TRUE(writeFixtureArchive(archive, FixtureFormat::zip, entries));
    const struct
    {
        ArchiveExtractionLimits limits;
        const char *message;
    } cases[] = {
        {{4, maxArchiveExtractedBytes}, "The archive holds more than 4 entries"},
        {{maxArchiveEntries, 4500}, "The archive expands to more than 4500 bytes"},
        // A file system with less room than the archive needs stops it the same way.
        {{maxArchiveEntries, maxArchiveExtractedBytes, 0, 4500},
         "The temporary folder has only 4500 bytes free"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const ArchiveExtractionResult result = extract(archive, c.limits);
        EXPECT_EQ(result.error, QStringLiteral("Failed to extract \"%1\": %2")
                                    .arg(archive, QString::fromLatin1(c.message)));
        // A stop halfway must also remove the files written before the limit was met.
        EXPECT_TRUE(extractionFolders().isEmpty());
    }
    // Limits equal to the exact need, five entries and 5000 bytes, are accepted, so a cap is the
    // highest allowed value and not the first refused one.
    EXPECT_FALSE(extract(archive, {5, 5000}).error);
}

TEST_F(ArchiveFixture, BrokenAndRefusedArchivesFailWithTheirCause)
{
    // Starts with the ZIP signature, so the damage shows only once the data behind it is read.
    writeFile(path(QStringLiteral("corrupt.zip")), QByteArray("PK\x03\x04", 4) + " this is no zip");
    writeFile(path(QStringLiteral("random.tgz")), QByteArray(4096, '\x5a'));
    // This is a real bzip2 TAR, made from the file just written, so its refusal comes from the
    // kind and not from broken content.
    ASSERT_FALSE(runTool(QStringLiteral("tar"),
                         {QStringLiteral("-cjf"), QStringLiteral("x.tar.bz2"),
                          QStringLiteral("corrupt.zip")},
                         work.path())
                     .isNull());
    // A .gz that holds no TAR: the TAR reader's own error.
    ASSERT_FALSE(runTool(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("echo plain text | gzip > text.gz")},
                         work.path())
                     .isNull());
    const struct
    {
        const char *name;
        const char *cause; // the end of the message, or empty for the codec's own text
    } cases[] = {
        {"corrupt.zip", ""}, {"random.tgz", ""},
        {"text.gz", ""},     {"x.tar.bz2", "Unsupported archive format: tar.bz2"},
        {"missing.zip", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = path(QString::fromLatin1(c.name));
        const ArchiveExtractionResult result = extract(archive);
        // Has to be fatal, because the lines below dereference the error.
        ASSERT_TRUE(result.error);
        const QString prefix = QStringLiteral("Failed to extract \"%1\": ").arg(archive);
        EXPECT_TRUE(result.error->startsWith(prefix)) << result.error->toStdString();
        // A row with an empty cause passes the endsWith check with any text, so this line is what
        // proves that some cause follows the prefix.
        EXPECT_GT(result.error->size(), prefix.size());
        EXPECT_TRUE(result.error->endsWith(QString::fromLatin1(c.cause)));
        EXPECT_TRUE(extractionFolders().isEmpty());
    }
}

// Covers an extraction given up at once, after 5 ms, and after it has finished (-1). In the last
// case the folder is complete but nobody has taken it, so abandon() has to lead to its removal
// too.
TEST_F(ArchiveFixture, AbandonedExtractionRemovesItsFolder)
{
    QList<FixtureEntry> entries;
    // Two thousand files, each in its own folder, make it likely that the short delays end while
    // the extraction is still running.
    for (int i = 0; i < 2000; ++i)
        entries.append({QStringLiteral("d%1/f.txt").arg(i), QByteArray(100, 'y')});
    const QString archive = path(QStringLiteral("big.zip"));
    ASSERT_TRUE(writeFixtureArchive(archive, FixtureFormat::zip, entries));
    // Abandoned while running, or before the answer is taken: no folder stays.
    for (int delayMs : {0, 5, -1}) {
        auto control = std::make_shared<ArchiveExtractionControl>();
        QFuture<ArchiveExtractionResult> future = extractArchiveToTemp(archive, control);
        if (delayMs < 0)
            future.waitForFinished();
        else
            QThread::msleep(delayMs);
        control->abandon();
        // The job may still be writing when abandon() returns, so the checks wait until it has
        // ended.
        future.waitForFinished();
        // After abandoning, no path may be handed out, since the folder it would name is gone.
        EXPECT_TRUE(control->takeFolder().isEmpty());
        EXPECT_TRUE(extractionFolders().isEmpty()) << delayMs;
    }
}

// Real archives from Debian packages and Go's archive test files (package
// golang-1.19-src): each extracts or fails with a message, nothing lands
// outside its folder, and a failure leaves no folder behind.
TEST_F(ArchiveFixture, ArchivesFromPackagesExtractOrFailCleanly)
{
    QStringList archives;
    for (const char *folder : {"/usr/share/go-1.19/src/archive/zip/testdata",
                               "/usr/share/go-1.19/src/archive/tar/testdata"}) {
        for (const QFileInfo &info : QDir(QString::fromLatin1(folder)).entryInfoList(QDir::Files))
            if (isArchivePath(info.filePath()))
                archives << info.filePath();
    }
    for (const char *file :
         {"/usr/share/java/commons-io.jar",
          "/usr/share/doc/openjdk-17-jre-headless/test-amd64/failed_tests-hotspot.tar.gz"})
        if (QFileInfo::exists(QString::fromLatin1(file)))
            archives << QString::fromLatin1(file);
    // The test depends on files installed on the machine; with fewer than three there is too
    // little to judge, so it is skipped and not failed.
    if (archives.size() < 3)
        GTEST_SKIP() << "no archives of golang-1.19-src or openjdk on this machine";
    const QMap<QString, QByteArray> outside = listTree(work.path());
    int extracted = 0;
    for (const QString &archive : archives) {
        SCOPED_TRACE(archive.toStdString());
        // Some of Go's files are sparse giants: the small cap stops them.
        const ArchiveExtractionResult result = extract(archive, {maxArchiveEntries, 64 << 20});
        if (result.error) {
            EXPECT_TRUE(result.error->startsWith(QStringLiteral("Failed to extract \"")));
        } else {
            ++extracted;
            QDirIterator it(result.folder,
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                // Links are tested separately because isDir() and isFile() look at a link's
                // target, so a link to a plain file would pass the next check.
                EXPECT_FALSE(it.fileInfo().isSymLink()) << it.filePath().toStdString();
                EXPECT_TRUE(it.fileInfo().isDir() || it.fileInfo().isFile());
            }
            deleteArchiveTempDir(result.folder);
        }
    }
    // Guards against passing because everything failed. The division rounds down: of five
    // archives, 5 / 2 is 2, so at least three have to extract.
    EXPECT_GT(extracted, archives.size() / 2);
    // The temporary folder lies inside the scratch folder, so this catches both files written
    // elsewhere in it and extraction folders that were not removed.
    EXPECT_EQ(listTree(work.path()), outside);
}

TEST_F(ArchiveFixture, JarFromAPackageMatchesUnzip)
{
    const QString jar = QStringLiteral("/usr/share/java/commons-cli.jar");
    if (!QFileInfo::exists(jar))
        GTEST_SKIP() << "no commons-cli.jar on this machine";
    const ArchiveExtractionResult result = extract(jar);
    ASSERT_FALSE(result.error);
    const QString reference = path(QStringLiteral("unzipped"));
    ASSERT_FALSE(runTool(QStringLiteral("unzip"),
                         {QStringLiteral("-q"), jar, QStringLiteral("-d"), reference})
                     .isNull());
    const QMap<QString, QByteArray> ours = listTree(result.folder);
    // Two empty listings would be equal as well, so the tree must first be shown to hold a fair
    // number of entries.
    EXPECT_GT(ours.size(), 20);
    EXPECT_EQ(ours, listTree(reference));
    deleteArchiveTempDir(result.folder);
}

// zipinfo's lines for the entries: name, then the time stamp.
QStringList zipEntriesWithTimes(const QString &archive)
{
    // The -T flag prints times as sortable digits down to the second. The lines stay in zipinfo's
    // order, which lets callers compare the order of entries and not only their set.
    const QStringList lines =
        QString::fromUtf8(runTool(QStringLiteral("zipinfo"), {QStringLiteral("-T"), archive}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &line : lines) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        // "-rw-r--r--  3.0 unx  6 tx defN 20200913.122640 a.txt"
        if (fields.size() >= 8 &&
            (line.startsWith(QLatin1Char('-')) || line.startsWith(QLatin1Char('d'))))
            out << fields.last() + QLatin1Char(' ') + fields.at(fields.size() - 2);
    }
    return out;
}

TEST_F(ArchiveFixture, RepackKeepsOrderTimesAndCommentOfWhatDidNotChange)
{
    // An archive by the zip program: an order that is not the listing's, old
    // times and a comment.
    const QString source = path(QStringLiteral("src"));
    writeFile(source + QStringLiteral("/zeta.txt"), "zeta\n");
    writeFile(source + QStringLiteral("/docs/readme.md"), "readme\n");
    writeFile(source + QStringLiteral("/alpha.txt"), "alpha\n");
    writeFile(source + QStringLiteral("/changed.txt"), "before\n");
    // Old times set the untouched entries apart from anything stamped during the test.
    ASSERT_FALSE(runTool(QStringLiteral("touch"),
                         {QStringLiteral("-d"), QStringLiteral("2019-05-04 10:20:30"),
                          QStringLiteral("zeta.txt"), QStringLiteral("docs/readme.md"),
                          QStringLiteral("alpha.txt"), QStringLiteral("changed.txt")},
                         source)
                     .isNull());
    const QString archive = path(QStringLiteral("lib.zip"));
    // With -z, zip reads the archive comment from standard input, which is the last argument of
    // this call. "docs/" is named explicitly so that the folder gets an entry of its own.
    ASSERT_FALSE(
        runTool(QStringLiteral("zip"),
                {QStringLiteral("-q"), QStringLiteral("-z"), archive, QStringLiteral("zeta.txt"),
                 QStringLiteral("docs/"), QStringLiteral("docs/readme.md"),
                 QStringLiteral("alpha.txt"), QStringLiteral("changed.txt")},
                source, "kept comment\n")
            .isNull());
    const QStringList before = zipEntriesWithTimes(archive);
    // Four files and the "docs/" folder. The size is asserted because the entries are read by
    // index further down.
    ASSERT_EQ(before.size(), 5) << before.join(QLatin1Char('|')).toStdString();
    const ArchiveExtractionResult extracted = extract(archive);
    ASSERT_FALSE(extracted.error);
    writeFile(extracted.folder + QStringLiteral("/docs/x.md"), "new\n");
    // The new text is as long as the old one, 7 bytes each, so a change cannot be noticed by size
    // alone.
    writeFile(extracted.folder + QStringLiteral("/changed.txt"), "after!\n");
    QDir().mkpath(extracted.folder + QStringLiteral("/emptied"));

    EXPECT_EQ(repackArchiveNow(extracted.folder, archive), std::nullopt);

    // Lets unzip test the data of the entries against their checksums, independently of the code
    // that wrote them.
    EXPECT_FALSE(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).isNull());
    const QStringList after = zipEntriesWithTimes(archive);
    // The five old entries plus "docs/x.md"; the new folder "emptied" holds no file and gets no
    // entry.
    ASSERT_EQ(after.size(), 6) << after.join(QLatin1Char('|')).toStdString();
    // Untouched entries in their old order with their old times; the changed
    // one in its place with a new time; the new file last; no empty folder.
    EXPECT_EQ(after.at(0), before.at(0));
    EXPECT_EQ(after.at(1), before.at(1));
    EXPECT_EQ(after.at(2), before.at(2));
    EXPECT_EQ(after.at(3), before.at(3));
    EXPECT_TRUE(after.at(4).startsWith(QStringLiteral("changed.txt ")));
    EXPECT_NE(after.at(4), before.at(4));
    EXPECT_TRUE(after.at(5).startsWith(QStringLiteral("docs/x.md ")));
    EXPECT_EQ(readZipComment(archive), "kept comment");
    const QByteArray listing = runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), archive});
    EXPECT_TRUE(listing.contains(" docs/x.md\n"));
    EXPECT_TRUE(listing.contains("kept comment"));
    EXPECT_EQ(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-p"), archive, QStringLiteral("changed.txt")}),
              "after!\n");
    deleteArchiveTempDir(extracted.folder);
}

TEST_F(ArchiveFixture, RepackOfARealJarKeepsItsEntries)
{
    const QString jar = QStringLiteral("/usr/share/java/commons-cli.jar");
    if (!QFileInfo::exists(jar))
        GTEST_SKIP() << "no commons-cli.jar on this machine";
    const QString archive = path(QStringLiteral("commons-cli.jar"));
    // The re-pack writes to the archive it is given, so it works on a copy and the installed file
    // stays as the reference.
    ASSERT_TRUE(QFile::copy(jar, archive));
    const ArchiveExtractionResult extracted = extract(archive);
    ASSERT_FALSE(extracted.error);
    EXPECT_EQ(repackArchiveNow(extracted.folder, archive), std::nullopt);
    // Nothing was edited, so names, order and times must all match the installed jar.
    EXPECT_EQ(zipEntriesWithTimes(archive), zipEntriesWithTimes(jar));
    const ArchiveExtractionResult again = extract(archive);
    ASSERT_FALSE(again.error);
    // The entry lines say nothing about content, so a second extraction compares the bytes with
    // the first.
    EXPECT_EQ(listTree(again.folder), listTree(extracted.folder));
    deleteArchiveTempDir(extracted.folder);
    deleteArchiveTempDir(again.folder);
}

// Zips with entries a re-pack could not keep as they are, made by Python's
// zipfile; "@" in a name stands for a byte patched in afterwards, so that the
// name is in a legacy code page with no UTF-8 flag.
const char *const oddZipScript = R"(
import stat, sys, zipfile
path, kind = sys.argv[1], sys.argv[2]
def info(name, mode=0o100644):
    i = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
    i.external_attr = mode << 16
    return i
with zipfile.ZipFile(path, 'w') as z:
    z.writestr(info('plain.txt'), 'plain')
    if kind == 'legacy':
        z.writestr(info('caf@1.txt'), 'one')
        z.writestr(info('caf@2.txt'), 'two')
    elif kind == 'dup':
        z.writestr(info('dup.txt'), 'first')
        z.writestr(info('dup.txt'), 'second')
    elif kind == 'dotdot':
        z.writestr(info('x/../norm.txt'), 'norm')
    elif kind == 'backslash':
        z.writestr(info('back\\slash.txt'), 'slash')
    elif kind == 'fifo':
        z.writestr(info('pipe', stat.S_IFIFO | 0o644), '')
data = open(path, 'rb').read().replace(b'caf@', b'caf\x82')
open(path, 'wb').write(data)
)";

TEST_F(ArchiveFixture, RepackKeepsEveryUntouchedEntryOrRefuses)
{
    // bsdtar serves both as listing tool and as reference below, so its absence fails the test
    // instead of skipping it.
    ASSERT_FALSE(runTool(QStringLiteral("bsdtar"), {QStringLiteral("--version")}).isNull())
        << "bsdtar (libarchive-tools) is needed";
    const struct
    {
        // Passed to the script as its second argument. "plain" matches none of its branches, so
        // that archive holds "plain.txt" alone and is the one row that must be re-packed.
        const char *kind;
        const char *reason; // empty: re-packed
    } cases[] = {
        {"plain", ""},
        {"legacy", "is not UTF-8"},
        {"dup", "two entries are named \"dup.txt\""},
        {"dotdot", "entry \"x/../norm.txt\" would be renamed"},
        {"backslash", "holds a backslash"},
        {"fifo", "entry \"pipe\" is neither a file, a folder nor a link"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString archive = path(QStringLiteral("%1.zip").arg(QLatin1String(c.kind)));
        ASSERT_FALSE(
            runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(oddZipScript),
                                                archive, QLatin1String(c.kind)})
                .isNull());
        const QStringList listing{QStringLiteral("-tvf"), archive};
        const QByteArray before = runTool(QStringLiteral("bsdtar"), listing);
        const QByteArray original = readAll(archive);
        // The user's one change: a new file beside what was extracted.
        const QString folder = path(QStringLiteral("%1-tree").arg(QLatin1String(c.kind)));
        // The folder is built by hand and holds just these two files. The odd entries exist in the
        // archive alone, so a refusal has to come from reading the archive's own entries and not
        // from what is found in the folder.
        writeFile(folder + QStringLiteral("/plain.txt"), "plain");
        writeFile(folder + QStringLiteral("/new.txt"), "new");
        const std::optional<QString> error = repackArchiveNow(folder, archive);
        if (*c.reason == 0) {
            EXPECT_EQ(error, std::nullopt);
            const QByteArray after = runTool(QStringLiteral("bsdtar"), {"-tf", archive});
            // The old entry keeps its place at the front and the new file is added behind it.
            EXPECT_EQ(after, "plain.txt\nnew.txt\n");
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QLatin1String(c.reason))) << error->toStdString();
        // Byte equality is stricter than the listing: it also rules out an archive that was
        // rewritten with the same entries.
        EXPECT_EQ(readAll(archive), original);
        EXPECT_EQ(runTool(QStringLiteral("bsdtar"), listing), before);
    }
}

// Two ways to fail are covered: a ZIP that cannot be written at that moment, and a kind that is
// refused whatever its state. In both the file must keep its exact bytes.
TEST_F(ArchiveFixture, FailedOrRefusedRepackLeavesTheArchiveAsItWas)
{
    const QString folder = path(QStringLiteral("archives"));
    QDir().mkpath(folder);
    const QString archive = folder + QStringLiteral("/lib.zip");
    ASSERT_TRUE(writeFixtureArchive(archive, FixtureFormat::zip, sampleEntries));
    const QByteArray original = readAll(archive);
    const ArchiveExtractionResult extracted = extract(archive);
    ASSERT_FALSE(extracted.error);
    writeFile(extracted.folder + QStringLiteral("/new.txt"), "new");

    // A folder nobody may write to; as root, where permissions do not hold,
    // the write guard refuses instead (another save is running).
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        // Held in an optional so that the competing save exists only when running as root, and
        // ends with this block before the later re-packs start.
        std::optional<WriteGuard::Flow> otherSave;
        if (geteuid() == 0)
            otherSave.emplace(WriteGuard::begin({path(QStringLiteral("other.txt"))}));
        const std::optional<QString> error = repackArchiveNow(extracted.folder, archive);
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->isEmpty());
    }
    // Write permission comes back here so that the scratch folder can be removed at the end;
    // deleting files needs it on the folder that holds them.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readAll(archive), original);
    // A partly written file left visible beside the archive would appear as a second name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("lib.zip")});

    // Kinds that are read but never written.
    for (const char *name : {"x.tar", "x.tgz", "x.tar.gz", "x.gz", "x.tar.bz2"}) {
        const QString target = path(QString::fromLatin1(name));
        writeFile(target, "unchanged");
        // The target holds plain text and no archive, so getting this message shows that the kind
        // is judged by name before the content matters.
        QFuture<std::optional<QString>> future = repackArchive(extracted.folder, target);
        future.waitForFinished();
        EXPECT_EQ(future.result(),
                  QStringLiteral("Re-packing is only supported for ZIP/JAR archives, got: ") +
                      archiveKindFromPath(target));
        EXPECT_EQ(readAll(target), "unchanged");
    }
    deleteArchiveTempDir(extracted.folder);
}

// An archive with a second name is re-packed in place, as a saved file is:
// both names show the new archive, with its mode, and nothing stays beside it.
TEST_F(ArchiveFixture, RepackOfAHardLinkedArchiveKeepsTheLink)
{
    const QString folder = path(QStringLiteral("linked"));
    QDir().mkpath(folder);
    const QString archive = folder + QStringLiteral("/lib.zip");
    const QString link = folder + QStringLiteral("/other-name.zip");
    ASSERT_TRUE(writeFixtureArchive(archive, FixtureFormat::zip, sampleEntries));
    ASSERT_EQ(::link(QFile::encodeName(archive).constData(), QFile::encodeName(link).constData()),
              0);
    // The mode is set explicitly so that the later comparison does not rest on the process's
    // default for new files.
    ASSERT_EQ(::chmod(QFile::encodeName(archive).constData(), 0640), 0);
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &before), 0);
    const ArchiveExtractionResult extracted = extract(archive);
    ASSERT_FALSE(extracted.error);
    writeFile(extracted.folder + QStringLiteral("/new.txt"), "new");

    EXPECT_EQ(repackArchiveNow(extracted.folder, archive), std::nullopt);

    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &after), 0);
    // The same inode means that the existing file was rewritten. Putting a new file in its place
    // by renaming would change the inode and leave the other name on the old archive.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(readAll(link), readAll(archive));
    // Reads through the second name, which shows that it leads to the new content and that this
    // content is a usable ZIP.
    EXPECT_EQ(
        runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), link, QStringLiteral("new.txt")}),
        "new");
    // Hidden files are included, so a temporary file with a leading dot would be noticed too.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("lib.zip"), QStringLiteral("other-name.zip")}));
    deleteArchiveTempDir(extracted.folder);
}

} // namespace
} // namespace quorvane
