/*
 * Runs a comparison from the command line without a window: it parses the arguments against one
 * option table, fetches remote sides into temporary copies, checks what each path is and prints a
 * folder or file comparison. The outer runHeadlessCommand binds the standard streams and calls the
 * inner one, which does the work and turns failures into exit code 2. A file comparison tries
 * cheap routes first: equal bytes, then raw UTF-8 lines, then full text rows; pairs that are not
 * both text are streamed as binary. Results and usage go to out, notes and errors to err.
 */
#include "app/core/headless_command.h"

#include "app/core/file_bytes.h"
#include "app/core/headless_error.h"
#include "app/core/headless_folder_walk.h"
#include "app/core/headless_options.h"
#include "app/core/path_classification.h"
#include "engine/background_work.h"
#include "engine/hex_diff_rows.h"
#include "engine/line_diff_bytes.h"
#include "engine/text_comparison.h"
#include "engine/text_decoding.h"
#include "remote/base/location_secrets.h"

#include "platform/directory_listing.h"
#include "platform/large_buffer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <new>

namespace quorvane {

namespace {

void write(QIODevice &device, const QString &text)
{
    device.write(encodeUtf8(text));
}

CliOption flagOption(const char *name, const char *help, QChar abbreviation = QChar())
{
    CliOption option;
    option.name = QString::fromLatin1(name);
    option.abbreviation = abbreviation;
    option.help = QString::fromUtf8(help);
    return option;
}

CliOption valueOption(const char *name, const char *valueName, const char *help)
{
    CliOption option;
    option.name = QString::fromLatin1(name);
    option.kind = CliOptionKind::single;
    option.valueName = QString::fromUtf8(valueName);
    option.help = QString::fromUtf8(help);
    return option;
}

// A value option holding a secret, which may also come from the environment:
// "ssh-password" from QUORVANE_SSH_PASSWORD.
CliOption secretOption(const char *name, const char *valueName, const char *help)
{
    CliOption option = valueOption(name, valueName, help);
    option.environmentVariable = QStringLiteral("QUORVANE_") +
                                 option.name.toUpper().replace(QLatin1Char('-'), QLatin1Char('_'));
    return option;
}

// The largest text file compared: its text must fit in one string.
constexpr qint64 maxTextFileBytes = (qint64(1) << 30) - 64;

// How the patch writes a side back: its detected encoding and the marks the
// decoder dropped from the file's first bytes.
PatchSideEncoding patchEncodingOf(const QString &path, const TextSide &text)
{
    PatchSideEncoding side;
    if (!text.encoding)
        return side;
    side.encoding = *text.encoding;
    // The file is opened again because the decoded text no longer holds these bytes. If that
    // fails, the side keeps its encoding and has no leading bytes recorded.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        side.leadingBytes = droppedLeadingBytes(file.read(6), side.encoding);
    return side;
}

// The program's own run ends the process right after printing: the large inputs
// and results are then left to the operating system.
template <typename T> void finishWith(T &value)
{
    // The value moves into a heap object that is never deleted, which skips the cost of its
    // destructor. The caller's variable is then moved-from and must not be read again. With the
    // switch off nothing moves and the value is destroyed as usual.
    if (leaveResultsToProcessExit())
        new T(std::move(value)); // released by the process's end
}

QString cannotRead(const QString &path)
{
    return QStringLiteral("cannot read ") + path;
}

} // namespace

// The one table serves both the parser and the printed help, so the two agree on names, defaults
// and allowed values. runHeadlessCommand looks the options up by the same names as plain strings,
// so a rename has to be made there too.
QList<CliOption> headlessOptionTable()
{
    QList<CliOption> table;
    // The user types --headless and headlessArgumentsOf passes it on, so the parser has to accept
    // it although nothing here reads it.
    CliOption headless = flagOption("headless", "");
    headless.hidden = true;
    table << headless;
    table << flagOption("help", "Print this help message.", QLatin1Char('h'));
    table << flagOption("exit-code", "Exit 0 = identical, 1 = different, 2 = error.");

    CliOption format = valueOption("format", "", "Output format.");
    format.abbreviation = QLatin1Char('f');
    format.defaultValue = QStringLiteral("unified");
    format.allowed = {
        {QStringLiteral("unified"), QStringLiteral("Standard unified diff output (default).")},
        {QStringLiteral("json"), QStringLiteral("JSON array of diff objects.")},
        {QStringLiteral("summary"), QStringLiteral("Single-line counts (+N -N ~N =N).")}};
    table << format;

    CliOption algo = valueOption("algo", "", "Diff algorithm (text files only).");
    algo.defaultValue = QStringLiteral("histogram");
    // Each name must be one that diffAlgorithmFromName knows; otherwise the run would quietly use
    // the fallback in runHeadlessCommand.
    algo.allowed = {
        {QStringLiteral("myers"), QStringLiteral("Myers O(ND).")},
        {QStringLiteral("patience"), QStringLiteral("Patience diff.")},
        {QStringLiteral("histogram"), QStringLiteral("Histogram diff (default).")},
        {QStringLiteral("semantic"),
         QStringLiteral("AST-based semantic diff (falls back to histogram if unsupported).")}};
    table << algo;

    table << flagOption("ignore-case", "Ignore case differences.");
    table << flagOption("ignore-whitespace", "Ignore all whitespace differences.");
    table << flagOption("ignore-trailing-whitespace", "Ignore trailing whitespace.");
    table << flagOption("ignore-line-endings", "Normalise CR/LF line endings.");

    CliOption authHeader =
        secretOption("auth-header", "Header: Value",
                     "HTTP header for remote (http/https) paths, e.g.\n--auth-header "
                     "\"Authorization: Bearer <token>\". Repeatable.");
    authHeader.kind = CliOptionKind::multiple;
    authHeader.splitCommas = true;
    table << authHeader;

    // Passwords, tokens and secret keys are secret options, so they can stay out of the process
    // list by coming from the environment: azure-sas is read from QUORVANE_AZURE_SAS. Key IDs,
    // account names and file paths are plain value options and have to be typed.
    table << secretOption("ssh-password", "password", "Password for ssh:// / scp:// remote paths.");
    table << valueOption("ssh-key", "path",
                         "Path to an OpenSSH ed25519 private key for ssh/scp paths.");
    table << secretOption("ssh-passphrase", "passphrase",
                          "Passphrase for an encrypted --ssh-key (if any).");
    table << valueOption("aws-access-key", "key-id", "AWS access key ID for s3:// paths.");
    table << secretOption("aws-secret-key", "secret", "AWS secret access key for s3:// paths.");
    table << valueOption("aws-region", "region",
                         "AWS region for s3:// paths (default: us-east-1).");
    table << valueOption("aws-endpoint", "url",
                         "Custom S3-compatible endpoint (MinIO/R2/Wasabi) for s3:// paths.");
    table << valueOption("azure-account", "account", "Azure storage account name for az:// paths.");
    table << secretOption("azure-key", "base64-key",
                          "Azure storage account shared key for az:// paths.");
    table << secretOption("azure-sas", "token", "Azure SAS token for az:// paths.");
    table << secretOption("gcs-token", "token", "GCS OAuth bearer token for gs:// paths.");
    table << valueOption("ftp-user", "user",
                         "Username for ftp:// / ftps:// paths (default: anonymous).");
    table << secretOption("ftp-password", "password", "Password for ftp:// / ftps:// paths.");
    return table;
}

void printHeadlessUsage(QIODevice &out)
{
    QString text = QStringLiteral("Quorvane - headless diff tool\n"
                                  "\n"
                                  "Usage:  quorvane --headless compare <left> <right> [options]\n"
                                  "        quorvane --headless --help\n"
                                  "\n"
                                  "Commands:\n"
                                  "  compare   Compare two files or directories.\n"
                                  "\n"
                                  "Options:\n");
    text += CliOptionParser(headlessOptionTable()).usage();
    write(out, text);
}

// Returns true when no row or edit marks a difference under the given options, and throws
// HeadlessError when a side cannot be read. The paths are local files to open; the names are the
// locations as typed, used for display, and may be empty.
bool compareFilesForCli(const QString &leftPath, const QString &rightPath, HeadlessFormat format,
                        const DiffOptions &options, QIODevice &out, QIODevice &err,
                        const QString &leftName, const QString &rightName)
{
    // Paths are printed as given and opened through a name Qt can open; a remote side
    // is printed as the location typed, without its secrets, never as its private copy.
    const auto shown = [](const QString &path, const QString &typed) {
        return isRemoteLocation(typed) ? withoutLocationSecrets(typed) : path;
    };
    const QString leftShown = shown(leftPath, leftName);
    const QString rightShown = shown(rightPath, rightName);
    // Kept as named objects until the function returns, because leftOpen and rightOpen may refer
    // into them.
    const OpenablePath leftOpenable(leftPath);
    const OpenablePath rightOpenable(rightPath);
    const QString &leftOpen = leftOpenable.path();
    const QString &rightOpen = rightOpenable.path();
    // Both sides must be text: a text file paired with any other kind goes to the binary route at
    // the end.
    if (isTextPath(leftOpen) && isTextPath(rightOpen)) {
        // A text is held whole as UTF-16; a larger file would not fit (and
        // the file reader would give it as empty).
        for (const QString *path : {&leftPath, &rightPath}) {
            // Tested on both sides before either is read. The limit is 1073741824 - 64 =
            // 1073741760 bytes, and a file of exactly that size still passes.
            if (fileStatus(nativePathOf(*path), true).size > maxTextFileBytes)
                throw HeadlessError(QStringLiteral("file too large to compare as text (over 1 "
                                                   "GiB): ") +
                                    *path);
        }
        // Two files of the same bytes have a patch of no hunk whatever the algorithm
        // and the options: nothing to read as text, parse or diff.
        if (format == HeadlessFormat::unified && filesIdentical(leftOpen, rightOpen)) {
            // The empty row list gives the patch without hunks. The shortcut is kept to the
            // unified form because the summary also counts equal lines (=N) and so needs the rows
            // even when the files are identical.
            writeTextDiffOutput({}, leftShown, rightShown, format, out);
            return true;
        }
        // A patch of two plain UTF-8 files needs only the edit script of
        // their raw lines: no strings, no rows, no moved blocks.
        if (format == HeadlessFormat::unified && comparesRawLines(options)) {
            // Room backed by huge pages where the system gives them: reading a
            // large file otherwise takes a page fault per 4 KB of it.
            const auto roomFor = [](const QString &path) {
                QByteArray room;
                // Measured again, since the file may have changed after the check above. An empty
                // file or one now over the limit reserves nothing, and the reader starts with an
                // empty buffer.
                const qint64 size = QFileInfo(path).size();
                if (size > 0 && size <= maxTextFileBytes)
                    reserveLargeBuffer(room, size);
                return room;
            };
            // Each of the three steps gives none when this route cannot be used, for example when
            // a side is not plain UTF-8. Nothing has been printed by then, so control falls
            // through to the full text comparison, which reads both files anew.
            if (std::optional<ByteLines> left = readPlainUtf8Lines(leftOpen, roomFor(leftOpen))) {
                if (std::optional<ByteLines> right =
                        readPlainUtf8Lines(rightOpen, roomFor(rightOpen))) {
                    if (const std::optional<EditScript> script =
                            diffByteLines(*left, *right, options.algorithm)) {
                        writeUnifiedDiffOutput(*script, *left, *right, leftShown, rightShown, out);
                        // From here on the lines of both sides may be moved away, so the return
                        // value is taken from the script alone. The output above had to be written
                        // first, because it reads the lines.
                        finishWith(*left);
                        finishWith(*right);
                        return std::all_of(script->begin(), script->end(), [](const EditOp &op) {
                            return op.type == EditOp::same;
                        });
                    }
                }
            }
        }
        TextComparisonRequest request;
        request.left = {leftOpen, leftName};
        request.right = {rightOpen, rightName};
        request.options = options;
        // On this thread: a worker that is waited for at once only adds a thread start.
        TextComparison compared = compareTexts(request);
        // A side without lines could not be read. The error names the path that was passed in, not
        // the name it was opened through.
        if (!compared.left.lines)
            throw HeadlessError(cannotRead(leftPath));
        if (!compared.right.lines)
            throw HeadlessError(cannotRead(rightPath));
        // Neither note ends the run: both tell only how lines were matched, and the result is
        // still printed. They go to err so that a program reading JSON or a patch from out does
        // not meet them.
        if (compared.structuralFellBack)
            write(err, QStringLiteral("note: %1 and %2: no syntax tree could be built; compared "
                                      "line by line (histogram)\n")
                           .arg(leftName.isEmpty() ? leftPath : leftName,
                                rightName.isEmpty() ? rightPath : rightName));
        if (compared.pairedByPosition)
            write(err, QStringLiteral("note: %1 and %2: the files differ too much to align; lines "
                                      "are paired by position\n")
                           .arg(leftShown, rightShown));
        const QList<DiffRow> &rows = *compared.rows;
        writeTextDiffOutput(rows, leftShown, rightShown, format, out,
                            patchEncodingOf(leftOpen, compared.left),
                            patchEncodingOf(rightOpen, compared.right));
        // Has to be worked out before finishWith, because rows refers into compared. With no rows
        // at all the test is true and the sides count as identical.
        const bool identical = std::all_of(rows.begin(), rows.end(), [](const DiffRow &row) {
            return row.status == DiffStatus::same;
        });
        finishWith(compared);
        return identical;
    }
    // Read as a stream, in chunks: files of any size, in little memory.
    QFile left(leftOpen);
    QFile right(rightOpen);
    if (!left.open(QIODevice::ReadOnly))
        throw HeadlessError(cannotRead(leftPath));
    if (!right.open(QIODevice::ReadOnly))
        throw HeadlessError(cannotRead(rightPath));
    HexDiffRowReader rows(left, right);
    // Rows are read from the files while the output is being written, so a read error can come up
    // in the middle of it, after part of the result is already printed.
    try {
        return writeBinaryDiffOutput(rows, leftShown, rightShown, format, out);
    } catch (const HexReadError &error) {
        // The reader tells only which side failed, so the path for the message is picked here.
        throw HeadlessError(
            cannotRead(error.kind() == HexReadErrorKind::left ? leftPath : rightPath));
    }
}

// Returns 2 for any failure it reports, 1 for a difference when --exit-code was given, and 0
// otherwise. Help, the command and the number of paths are settled before anything is fetched, so
// a mistyped call costs no network access.
int runHeadlessCommand(const QStringList &arguments, QIODevice &out, QIODevice &err,
                       RemoteFetcher &fetcher)
{
    const CliOptionParser parser(headlessOptionTable());
    auto usageError = [&](const QString &message) {
        // The message goes to err and the usage to out. The lambda gives the exit code itself, so
        // each check can report and leave in one statement.
        write(err, QStringLiteral("Error: ") + message + QStringLiteral("\n\n"));
        printHeadlessUsage(out);
        return 2;
    };

    CliArguments parsed;
    try {
        parsed = parser.parse(arguments);
    } catch (const CliParseError &error) {
        return usageError(error.message());
    }
    // Answered before the positional arguments are checked, so --help alone is not reported as a
    // missing command.
    if (parsed.flag(QStringLiteral("help"))) {
        printHeadlessUsage(out);
        return 0;
    }
    const QStringList &positional = parsed.positional();
    if (positional.isEmpty())
        return usageError(QStringLiteral("no command specified. Use \"compare\": "
                                         "quorvane --headless compare <left> <right>"));
    if (positional.first() != QLatin1String("compare"))
        return usageError(QStringLiteral("unknown command \"%1\". The only command is "
                                         "\"compare\".")
                              .arg(positional.first()));
    // The command itself is one of the three: "compare a" has size 2 and is reported as one path,
    // "compare a b c" as three.
    if (positional.size() != 3)
        return usageError(QStringLiteral("\"compare\" requires exactly two paths, got %1.")
                              .arg(positional.size() - 1));

    const QString leftArgument = positional.at(1);
    const QString rightArgument = positional.at(2);
    const HeadlessFormat format =
        headlessFormatFromName(parsed.value(QStringLiteral("format")).value_or(QString()));
    const bool exitCode = parsed.flag(QStringLiteral("exit-code"));
    const QString algo = parsed.value(QStringLiteral("algo")).value_or(QString());

    DiffOptions options;
    options.ignoreCase = parsed.flag(QStringLiteral("ignore-case"));
    options.ignoreLineEndings = parsed.flag(QStringLiteral("ignore-line-endings"));
    options.ignoreTrailingWhitespace = parsed.flag(QStringLiteral("ignore-trailing-whitespace"));
    options.ignoreAllWhitespace = parsed.flag(QStringLiteral("ignore-whitespace"));
    // The fallback takes effect only for a name that diffAlgorithmFromName does not know; it is
    // not the default of --algo, which the option table sets to histogram.
    options.algorithm = diffAlgorithmFromName(algo).value_or(DiffAlgorithm::myers);
    options.detectMoves = true;

    CliRemoteOptions remote;
    // This option is repeatable and gives a list. The others are passed on as optionals, so an
    // option without a value stays distinct from an empty one.
    remote.authHeaders = parsed.values(QStringLiteral("auth-header"));
    remote.sshPassword = parsed.value(QStringLiteral("ssh-password"));
    remote.sshKey = parsed.value(QStringLiteral("ssh-key"));
    remote.sshPassphrase = parsed.value(QStringLiteral("ssh-passphrase"));
    remote.awsAccessKey = parsed.value(QStringLiteral("aws-access-key"));
    remote.awsSecretKey = parsed.value(QStringLiteral("aws-secret-key"));
    remote.awsRegion = parsed.value(QStringLiteral("aws-region"));
    remote.awsEndpoint = parsed.value(QStringLiteral("aws-endpoint"));
    remote.azureAccount = parsed.value(QStringLiteral("azure-account"));
    remote.azureKey = parsed.value(QStringLiteral("azure-key"));
    remote.azureSas = parsed.value(QStringLiteral("azure-sas"));
    remote.gcsToken = parsed.value(QStringLiteral("gcs-token"));
    remote.ftpUser = parsed.value(QStringLiteral("ftp-user"));
    remote.ftpPassword = parsed.value(QStringLiteral("ftp-password"));

    // Every way out from here deletes the temporary copies (the list's destructor).
    CliTemporaryFiles temporaryFiles;
    try {
        // What comes back is used as a local path from here on. An absent result ends the run with
        // 2 and no message from this function; err is handed over so that the fetch can report.
        // The right side is fetched only after the left one succeeded.
        const std::optional<QString> left =
            fetchRemoteForCli(leftArgument, remote, fetcher, err, temporaryFiles);
        if (!left)
            return 2;
        const std::optional<QString> right =
            fetchRemoteForCli(rightArgument, remote, fetcher, err, temporaryFiles);
        if (!right)
            return 2;

        bool isFolder[2] = {false, false};
        // The left side passes all its checks before the right one is looked at, so with two bad
        // paths only the left is reported.
        for (int side = 0; side < 2; ++side) {
            const QString &path = side == 0 ? *left : *right;
            const QByteArray native = nativePathOf(path);
            const FileKind kind = fileStatus(native, true).kind;
            if (kind == FileKind::missing) {
                write(err, QStringLiteral("Error: path not found: ") + path + QLatin1Char('\n'));
                return 2;
            }
            // Pipes, sockets and devices are never opened: reading one may
            // never end.
            if (kind != FileKind::file && kind != FileKind::folder)
                throw HeadlessError(QStringLiteral("not a file or folder: ") + path);
            // A folder on the top level must be listable; below it an
            // unlistable folder is reported and the walk goes on.
            isFolder[side] = kind == FileKind::folder;
            if (isFolder[side] && !folderReadable(native))
                throw HeadlessError(cannotRead(path));
        }
        // The message names whichever side is the file: when the left is a folder, that is the
        // right one.
        if (isFolder[0] != isFolder[1])
            throw HeadlessError(QStringLiteral("cannot compare a folder with a file: ") +
                                (isFolder[0] ? *right : *left));

        bool identical = false;
        // Testing one side is enough, since a mixed pair was refused above. The text options have
        // no part in a folder comparison, which is given only the format.
        if (isFolder[0]) {
            const FolderCliOutcome outcome =
                compareDirectoriesForCli(*left, *right, format, out, err);
            // Like a read error: what could be listed is printed, and the run fails.
            if (outcome == FolderCliOutcome::incomplete)
                return 2;
            identical = outcome == FolderCliOutcome::same;
        } else
            identical = compareFilesForCli(*left, *right, format, options, out, err, leftArgument,
                                           rightArgument);
        // Without --exit-code a finished comparison gives 0 even when the sides differ, so scripts
        // have to ask for the distinction. Failures have already left with 2 by this point.
        if (!exitCode)
            return 0;
        return identical ? 0 : 1;
    } catch (const QuorvaneError &error) {
        write(err, QStringLiteral("Error: ") + error.message() + QLatin1Char('\n'));
        return 2;
    } catch (const std::bad_alloc &) {
        // This handler must stand before the one for std::exception, its base class, which would
        // otherwise take the error first.
        write(err, QStringLiteral("Error: out of memory\n"));
        return 2;
    } catch (const std::exception &error) {
        write(err, QStringLiteral("Error: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
        return 2;
    }
}

// Gives the arguments without the program name, in the form the file calls can open.
QStringList headlessArgumentsOf(int argc, char **argv)
{
    QStringList arguments;
#ifdef Q_OS_UNIX
    // An argument that is no valid text (a file name in another encoding) is
    // kept by its display form, which the file calls map back to its bytes.
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        // The bytes 63 61 66 E9, "café" in Latin-1, are not valid UTF-8 and take the registering
        // route below; plain ASCII and valid UTF-8 pass straight through.
        if (decodeUtf8Strict(bytes)) {
            arguments << QString::fromLocal8Bit(bytes);
            continue;
        }
        const QString shown = displayNameOf(bytes);
        // Must happen before the display form is used as a path, because that form alone does not
        // lead back to the original bytes.
        registerNativePath(shown, bytes);
        arguments << shown;
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    // Needs an existing QCoreApplication. mid(1) drops the program name, as starting at 1 does in
    // the loop above.
    arguments = QCoreApplication::arguments().mid(1);
#endif
    return arguments;
}

int runHeadlessCommand(const QStringList &arguments, RemoteFetcher &fetcher)
{
    // QFile leaves a descriptor it was given open when it is destroyed, so stdout and stderr stay
    // usable after the return.
    QFile out;
    QFile err;
    // On the descriptors, past the C library's buffers: a failed write is seen
    // at once, not lost in a buffer flushed at exit.
    out.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(fileno(stderr), QIODevice::WriteOnly | QIODevice::Unbuffered);
    // Set before the run because finishWith reads it on the way. The process should end soon after
    // this call: results handed over there are not freed, so repeated runs in one process would
    // pile them up.
    leaveResultsToProcessExit() = true;
    const int code = runHeadlessCommand(arguments, out, err, fetcher);
    out.flush();
    err.flush();
    return code;
}

} // namespace quorvane
