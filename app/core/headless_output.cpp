/*
 * Writes the results of text, byte and folder comparisons to a device as JSON, as one line of
 * counts, or in a unified or plain listing form. All bytes pass through an OutputBuffer, which
 * gathers small pieces and throws HeadlessError when the device takes less than it was given. JSON
 * arrays are streamed through JsonArrayWriter: text and byte rows are laid out by hand in
 * JsonRowObject, folder entries by the JSON library, and both have to come out in the same layout.
 * Every path must end in finish(), or the last buffered bytes are lost.
 */
#include "app/core/headless_output.h"

#include "app/core/headless_error.h"
#include "engine/text_decoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

// Collects output and hands it to the device in large writes. A write that
// fails (a full disk, a closed file) is an error of the whole command:
// finish() must end every successful output, the destructor writes nothing.
class OutputBuffer
{
public:
    explicit OutputBuffer(QIODevice &device)
        : m_device(device)
    {
        m_bytes.reserve(chunk);
    }

    // Wraps the text without copying it, so it must end in a zero byte and stay alive during the
    // call.
    void add(const char *text) { add(QByteArray::fromRawData(text, int(qstrlen(text)))); }
    // The direct way out is open only while nothing is buffered, or the piece would overtake
    // earlier bytes. It starts at 1048576 / 16 = 65536 bytes; a large piece that meets a filled
    // buffer is appended and flushed with it.
    void add(const QByteArray &bytes)
    {
        // A large piece made whole (a patch) goes out as it is, not copied.
        if (m_bytes.isEmpty() && bytes.size() >= chunk / 16) {
            write(bytes);
            return;
        }
        m_bytes.append(bytes);
        if (m_bytes.size() >= chunk)
            flush();
    }
    void add(const QString &text) { add(text.toUtf8()); }
    void add(qint64 number) { add(QByteArray::number(number)); }
    void line() { add("\n"); }

    void finish() { flush(); }

private:
    void flush()
    {
        // Finishing an empty buffer writes nothing to the device.
        if (m_bytes.isEmpty())
            return;
        write(m_bytes);
        m_bytes.clear();
    }

    void write(const QByteArray &bytes)
    {
        // A short write and the -1 of a failed one both differ from the size, so either ends the
        // command.
        if (m_device.write(bytes) != bytes.size())
            throw HeadlessError(QStringLiteral("cannot write output: ") + m_device.errorString());
    }

    static constexpr int chunk = 1 << 20;
    // Not owned; the device has to outlive the buffer.
    QIODevice &m_device;
    QByteArray m_bytes;
};

// A JSON array written element by element, laid out as the whole array would
// be dumped with an indent of two: memory stays at one element.
class JsonArrayWriter
{
public:
    explicit JsonArrayWriter(OutputBuffer &buffer)
        : m_buffer(buffer)
    {
    }

    void add(const Json &element)
    {
        // Unpaired surrogates of UTF-16 input cannot be written as UTF-8; they
        // are replaced rather than failing the whole output.
        std::string text = element.dump(2, ' ', false, Json::error_handler_t::replace);
        QByteArray indented;
        indented.reserve(int(text.size() + text.size() / 8 + 4));
        // The dump starts at column 0, but the element sits one level deep in the array, so its
        // first line and each later one move right by two spaces.
        indented += "  ";
        for (char c : text) {
            indented += c;
            if (c == '\n') // JSON strings hold no raw line breaks
                indented += "  ";
        }
        addRaw(indented);
    }

    // An element already laid out at the array's inner indent.
    void addRaw(const QByteArray &element)
    {
        // The separator goes before an element, never after it, since it isn't known yet whether
        // another follows. The first element opens the array instead.
        m_buffer.add(m_count++ == 0 ? "[\n" : ",\n");
        m_buffer.add(element);
    }

    void finish()
    {
        // Without elements the opening bracket was never written, so both brackets are written
        // here. Otherwise the last element still lacks its line break.
        m_buffer.add(m_count == 0 ? "[]\n" : "\n]\n");
        m_buffer.finish();
    }

private:
    OutputBuffer &m_buffer;
    qint64 m_count = 0;
};

// The status names by value, for the writers that lay out rows themselves.
const std::array<QByteArray, 5> &statusNames()
{
    // Built once, on the first call, and indexed by the status value. This relies on the statuses
    // running from 0 to 4: a further one would be read past the end until the table grows.
    static const std::array<QByteArray, 5> names = [] {
        std::array<QByteArray, 5> table;
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = diffStatusName(DiffStatus(i)).toLatin1();
        return table;
    }();
    return names;
}

// A text as a JSON string, escaped as the JSON dump escapes it (the bytes are
// valid UTF-8: QString::toUtf8 writes nothing else).
void addJsonString(QByteArray &out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    out += '"';
    for (const char c : bytes) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Plain char may be signed, and then a UTF-8 byte such as 0xC3 would be negative and
            // pass for a control character. The cast sends it to the branch that copies it
            // unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// One object of a row array, laid out as the JSON dump lays it out: each
// member on its own line, indented by four.
class JsonRowObject
{
public:
    // Starts the object in out, emptied first (its room is kept for the next row).
    explicit JsonRowObject(QByteArray &out)
        : m_out(out)
    {
        // resize(0) rather than a new array, so that writing many rows doesn't allocate for each
        // one.
        m_out.resize(0);
        m_out += "  {\n";
    }

    // Starts a member; its value follows in the returned bytes.
    QByteArray &member(const char *key)
    {
        // The key is written unescaped, so it must hold no quotes, backslashes or control
        // characters.
        m_out += m_members++ == 0 ? "    \"" : ",\n    \"";
        m_out += key;
        m_out += "\": ";
        return m_out;
    }

    void status(DiffStatus status)
    {
        // member() returns m_out itself, so the lines below carry on right after the opening
        // quote.
        member("status") += '"';
        m_out += statusNames()[size_t(status)];
        m_out += '"';
    }

    void text(const char *key, const std::optional<QString> &text)
    {
        // A side without a line gives null, an empty line gives "", so a reader can tell the two
        // apart.
        if (text)
            addJsonString(member(key), *text);
        else
            member(key) += "null";
    }

    template <typename Number> void number(const char *key, const std::optional<Number> &number)
    {
        member(key) += number ? QByteArray::number(*number) : QByteArray("null");
    }

    // No line break follows the brace, because JsonArrayWriter puts ",\n" or "\n]\n" there.
    void close() { m_out += "\n  }"; }

private:
    QByteArray &m_out;
    int m_members = 0;
};

// Empties out before filling it, so callers can pass the same array for row after row. The members
// appear in the order of the calls.
void textRowJson(QByteArray &out, const DiffRow &row)
{
    JsonRowObject object(out);
    object.status(row.status);
    object.number("leftLine", row.leftLine);
    object.number("rightLine", row.rightLine);
    object.text("leftContent", row.leftText);
    object.text("rightContent", row.rightText);
    object.close();
}

std::string statusName(DiffStatus status)
{
    return diffStatusName(status).toStdString();
}

// Gives for example "+3  -1  ~2  =40", without a line break, so that the text summary can still
// add its count of moved lines.
void writeSummaryCounts(OutputBuffer &buffer, qint64 added, qint64 removed, qint64 modified,
                        qint64 same)
{
    buffer.add("+");
    buffer.add(added);
    buffer.add("  -");
    buffer.add(removed);
    buffer.add("  ~");
    buffer.add(modified);
    buffer.add("  =");
    buffer.add(same);
}

// ---- byte comparison -------------------------------------------------------

void addJsonBytes(QByteArray &out, const std::optional<QByteArray> &bytes)
{
    // Each byte's array element, ready made: a large pair has billions.
    static const std::array<QByteArray, 256> elements = [] {
        // Six spaces are the depth of a number within an array, in a row object, in the outer
        // array. The bytes 1 and 255 come out as "[", "1," and "255" on their own lines and "]"
        // indented by four.
        std::array<QByteArray, 256> table;
        for (int b = 0; b < 256; ++b)
            table[size_t(b)] = "\n      " + QByteArray::number(b);
        return table;
    }();
    if (!bytes) {
        out += "null";
        return;
    }
    out += '[';
    for (int i = 0; i < bytes->size(); ++i) {
        if (i > 0)
            out += ',';
        // Without the cast a byte of 0xFF could be -1 as a char and index before the table.
        out += elements[static_cast<unsigned char>(bytes->at(i))];
    }
    // An empty array closes on the same line, as the JSON dump writes it; only a filled one needs
    // the line break and indent.
    out += bytes->isEmpty() ? "]" : "\n    ]";
}

void binaryRowJson(QByteArray &out, const HexDiffRow &row)
{
    JsonRowObject object(out);
    // A row that exists only on the right has no left offset, so the right one stands in.
    object.number("offset", row.leftOffset ? row.leftOffset : row.rightOffset);
    object.status(row.status);
    addJsonBytes(object.member("leftBytes"), row.leftBytes);
    addJsonBytes(object.member("rightBytes"), row.rightBytes);
    object.close();
}

} // namespace

HeadlessFormat headlessFormatFromName(const QString &name)
{
    // The match is case-sensitive: "JSON" falls through to the unified form.
    if (name == QLatin1String("json"))
        return HeadlessFormat::json;
    if (name == QLatin1String("summary"))
        return HeadlessFormat::summary;
    return HeadlessFormat::unified;
}

void writeTextDiffOutput(const QList<DiffRow> &rows, const QString &leftPath,
                         const QString &rightPath, HeadlessFormat format, QIODevice &out,
                         const PatchSideEncoding &leftEncoding,
                         const PatchSideEncoding &rightEncoding)
{
    switch (format) {
    case HeadlessFormat::json: {
        OutputBuffer buffer(out);
        JsonArrayWriter array(buffer);
        // One array serves all rows: addRaw() has passed its bytes on by the time the next row
        // empties it.
        QByteArray element;
        for (const DiffRow &row : rows) {
            textRowJson(element, row);
            array.addRaw(element);
        }
        array.finish();
        return;
    }
    case HeadlessFormat::summary: {
        std::array<qint64, 5> counts{};
        for (const DiffRow &row : rows)
            ++counts[size_t(row.status)];
        OutputBuffer buffer(out);
        writeSummaryCounts(buffer, counts[size_t(DiffStatus::added)],
                           counts[size_t(DiffStatus::removed)],
                           counts[size_t(DiffStatus::modified)], counts[size_t(DiffStatus::same)]);
        // Moved lines are shown only when there are some, so the usual summary keeps its four
        // counts.
        if (const qint64 moved = counts[size_t(DiffStatus::moved)]; moved > 0) {
            buffer.add("  \u2195");
            buffer.add(moved);
        }
        buffer.line();
        buffer.finish();
        return;
    }
    case HeadlessFormat::unified: {
        OutputBuffer buffer(out);
        // The encodings matter only to this form; the other two ignore them.
        buffer.add(buildUnifiedDiff(rows, leftPath, rightPath, leftEncoding, rightEncoding));
        buffer.finish();
        return;
    }
    }
}

void writeUnifiedDiffOutput(const EditScript &script, const ByteLines &left, const ByteLines &right,
                            const QString &leftPath, const QString &rightPath, QIODevice &out)
{
    OutputBuffer buffer(out);
    buffer.add(buildUnifiedDiff(script, left, right, leftPath, rightPath));
    buffer.finish();
}

bool writeBinaryDiffOutput(HexDiffRowReader &rows, const QString &leftPath,
                           const QString &rightPath, HeadlessFormat format, QIODevice &out)
{
    OutputBuffer buffer(out);
    switch (format) {
    case HeadlessFormat::json: {
        bool identical = true;
        JsonArrayWriter array(buffer);
        QByteArray element;
        // Reads one row at a time until the reader gives none. A difference doesn't stop the loop,
        // since every row must be written; with no rows at all the output is "[]" and the answer
        // true.
        while (const std::optional<HexDiffRow> row = rows.next()) {
            identical = identical && row->status == DiffStatus::same;
            binaryRowJson(element, *row);
            array.addRaw(element);
        }
        array.finish();
        return identical;
    }
    case HeadlessFormat::summary: {
        const HexRowCounts counts = rows.countRest();
        buffer.add("~");
        buffer.add(counts.differing);
        buffer.add("  =");
        buffer.add(counts.same);
        buffer.line();
        buffer.finish();
        return counts.differing == 0;
    }
    case HeadlessFormat::unified: {
        // Only whether the count is zero matters here, not how large it is.
        const bool identical = rows.countRest(true).differing == 0;
        buffer.add("Binary files ");
        buffer.add(leftPath);
        buffer.add(" and ");
        buffer.add(rightPath);
        buffer.add(identical ? " are identical\n" : " differ\n");
        buffer.finish();
        return identical;
    }
    }
    return false;
}

void writeDirectoryDiffOutput(const QList<FolderWalkEntry> &entries, const QString &leftFolder,
                              const QString &rightFolder, HeadlessFormat format, QIODevice &out)
{
    OutputBuffer buffer(out);
    switch (format) {
    case HeadlessFormat::json: {
        JsonArrayWriter array(buffer);
        for (const FolderWalkEntry &entry : entries) {
            Json object;
            // Json is the ordered variant, so members are written in the order they are set here.
            // "error" is left out, not null, when there is none.
            object["status"] = statusName(entry.status);
            object["path"] = entry.path.toStdString();
            object["isDir"] = entry.isDir;
            if (!entry.error.isEmpty())
                object["error"] = entry.error.toStdString();
            array.add(object);
        }
        array.finish();
        return;
    }
    case HeadlessFormat::summary: {
        qint64 added = 0, removed = 0, modified = 0, rest = 0;
        for (const FolderWalkEntry &entry : entries) {
            // Folders are left out of the counts, though the other two forms list them.
            if (entry.isDir)
                continue;
            switch (entry.status) {
            case DiffStatus::added:
                ++added;
                break;
            case DiffStatus::removed:
                ++removed;
                break;
            case DiffStatus::modified:
                ++modified;
                break;
            // Every status without a count of its own is added to the number printed after "=".
            default:
                ++rest;
            }
        }
        writeSummaryCounts(buffer, added, removed, modified, rest);
        buffer.line();
        buffer.finish();
        return;
    }
    // A listing, not a patch: two header lines, then one line per entry such as "[+] src/a.txt",
    // with a slash after folders.
    case HeadlessFormat::unified: {
        buffer.add("--- ");
        buffer.add(leftFolder);
        buffer.add("/\n+++ ");
        buffer.add(rightFolder);
        buffer.add("/\n");
        for (const FolderWalkEntry &entry : entries) {
            switch (entry.status) {
            case DiffStatus::added:
                buffer.add("[+] ");
                break;
            case DiffStatus::removed:
                buffer.add("[-] ");
                break;
            case DiffStatus::modified:
                buffer.add("[~] ");
                break;
            default:
                buffer.add("[=] ");
            }
            buffer.add(entry.path);
            buffer.add(entry.isDir ? "/\n" : "\n");
        }
        buffer.finish();
        return;
    }
    }
}

} // namespace quorvane
