#include "app/core/headless_output.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

// Collects output and hands it to the device in large writes.
class OutputBuffer
{
public:
    explicit OutputBuffer(QIODevice &device)
        : m_device(device)
    {
        m_bytes.reserve(chunk);
    }
    ~OutputBuffer() { flush(); }

    void add(const char *text) { add(QByteArray::fromRawData(text, int(qstrlen(text)))); }
    void add(const QByteArray &bytes)
    {
        m_bytes.append(bytes);
        if (m_bytes.size() >= chunk)
            flush();
    }
    void add(const QString &text) { add(text.toUtf8()); }
    void add(qint64 number) { add(QByteArray::number(number)); }
    void line() { add("\n"); }

    // A reader that went away (a closed pipe) is not an error of the comparison.
    void flush()
    {
        if (m_bytes.isEmpty())
            return;
        m_device.write(m_bytes);
        m_bytes.clear();
    }

private:
    static constexpr int chunk = 1 << 20;
    QIODevice &m_device;
    QByteArray m_bytes;
};

void writeJson(const Json &value, QIODevice &out)
{
    // Unpaired surrogates of UTF-16 input cannot be written as UTF-8; they are
    // replaced rather than failing the whole output.
    std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    OutputBuffer buffer(out);
    buffer.add(QByteArray::fromStdString(text));
}

Json jsonText(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

Json jsonNumber(const std::optional<int> &number)
{
    return number ? Json(*number) : Json(nullptr);
}

std::string statusName(DiffStatus status)
{
    return diffStatusName(status).toStdString();
}

// ---- text comparison -------------------------------------------------------

// A row of the unified form, pointing into the diff rows: either a context line
// (both sides) or a change that removes and/or adds one line. "NoEol" marks a
// side's last line without a line break after it.
struct PatchRow
{
    int row = 0;
    bool context = false;
    bool minus = false;
    bool minusNoEol = false;
    bool plus = false;
    bool plusNoEol = false;
};

std::vector<PatchRow> patchRowsOf(const std::vector<DiffRow> &rows)
{
    int leftCount = 0;
    int rightCount = 0;
    for (const DiffRow &row : rows) {
        if (row.leftLine)
            leftCount = std::max(leftCount, *row.leftLine);
        if (row.rightLine)
            rightCount = std::max(rightCount, *row.rightLine);
    }
    // The last line of a side is what follows its last line break: nothing when
    // empty, else a line without a break.
    auto realLine = [](const std::optional<int> &line, const std::optional<QString> &text,
                       int count) {
        return line && !(*line == count && (!text || text->isEmpty()));
    };

    std::vector<PatchRow> patch;
    patch.reserve(size_t(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const DiffRow &row = rows.at(i);
        if (row.isHeader)
            continue;
        PatchRow p;
        p.row = i;
        p.minus = realLine(row.leftLine, row.leftText, leftCount);
        p.plus = realLine(row.rightLine, row.rightText, rightCount);
        if (!p.minus && !p.plus)
            continue;
        p.minusNoEol = p.minus && *row.leftLine == leftCount;
        p.plusNoEol = p.plus && *row.rightLine == rightCount;
        // A structural row (it has a block) may call two different texts the same; the
        // patch still has to change one into the other.
        p.context = row.status == DiffStatus::same && p.minus && p.plus &&
                    p.minusNoEol == p.plusNoEol && (!row.blockId || row.leftText == row.rightText);
        patch.push_back(p);
    }
    return patch;
}

void writeUnifiedText(const std::vector<DiffRow> &rows, const QString &leftPath,
                      const QString &rightPath, QIODevice &out)
{
    OutputBuffer buffer(out);
    buffer.add("--- ");
    buffer.add(leftPath);
    buffer.line();
    buffer.add("+++ ");
    buffer.add(rightPath);
    buffer.line();

    const std::vector<PatchRow> patch = patchRowsOf(rows);
    const int n = int(patch.size());
    constexpr int contextLines = 3;

    // Hunks as [first, last] row ranges; touching or overlapping ones merge.
    std::vector<std::pair<int, int>> hunks;
    for (int i = 0; i < n;) {
        if (patch[size_t(i)].context) {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && !patch[size_t(end)].context)
            ++end;
        const int first = std::max(0, i - contextLines);
        const int last = std::min(n - 1, end - 1 + contextLines);
        if (!hunks.empty() && hunks.back().second + 1 >= first)
            hunks.back().second = std::max(hunks.back().second, last);
        else
            hunks.emplace_back(first, last);
        i = end;
    }

    auto hasOld = [](const PatchRow &p) { return p.minus; };
    auto hasNew = [](const PatchRow &p) { return p.context || p.plus; };
    auto line = [&buffer](const char *mark, const std::optional<QString> &text, bool noEol) {
        buffer.add(mark);
        if (text)
            buffer.add(*text);
        buffer.line();
        if (noEol)
            buffer.add("\\ No newline at end of file\n");
    };

    // Line numbers of each side before each hunk.
    int leftBefore = 0;
    int rightBefore = 0;
    int at = 0;
    for (const auto &[first, last] : hunks) {
        for (; at < first; ++at) {
            leftBefore += hasOld(patch[size_t(at)]);
            rightBefore += hasNew(patch[size_t(at)]);
        }
        int oldCount = 0;
        int newCount = 0;
        for (int i = first; i <= last; ++i) {
            oldCount += hasOld(patch[size_t(i)]);
            newCount += hasNew(patch[size_t(i)]);
        }
        // An empty range names the line after which it sits.
        buffer.add("@@ -");
        buffer.add(qint64(oldCount ? leftBefore + 1 : leftBefore));
        buffer.add(",");
        buffer.add(qint64(oldCount));
        buffer.add(" +");
        buffer.add(qint64(newCount ? rightBefore + 1 : rightBefore));
        buffer.add(",");
        buffer.add(qint64(newCount));
        buffer.add(" @@\n");
        for (int i = first; i <= last; ++i) {
            const PatchRow &p = patch[size_t(i)];
            const DiffRow &row = rows.at(p.row);
            if (p.context) {
                line(" ", row.leftText, p.minusNoEol);
                continue;
            }
            if (p.minus)
                line("-", row.leftText, p.minusNoEol);
            if (p.plus)
                line("+", row.rightText, p.plusNoEol);
        }
    }
}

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

} // namespace

HeadlessFormat headlessFormatFromName(const QString &name)
{
    if (name == QLatin1String("json"))
        return HeadlessFormat::json;
    if (name == QLatin1String("summary"))
        return HeadlessFormat::summary;
    return HeadlessFormat::unified;
}

void writeTextDiffOutput(const std::vector<DiffRow> &rows, const QString &leftPath,
                         const QString &rightPath, HeadlessFormat format, QIODevice &out)
{
    switch (format) {
    case HeadlessFormat::json: {
        Json array = Json::array();
        for (const DiffRow &row : rows) {
            Json object;
            object["status"] = statusName(row.status);
            object["leftLine"] = jsonNumber(row.leftLine);
            object["rightLine"] = jsonNumber(row.rightLine);
            object["leftContent"] = jsonText(row.leftText);
            object["rightContent"] = jsonText(row.rightText);
            array.push_back(std::move(object));
        }
        writeJson(array, out);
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
        if (const qint64 moved = counts[size_t(DiffStatus::moved)]; moved > 0) {
            buffer.add("  \u2195");
            buffer.add(moved);
        }
        buffer.line();
        return;
    }
    case HeadlessFormat::unified:
        writeUnifiedText(rows, leftPath, rightPath, out);
        return;
    }
}

void writeBinaryDiffOutput(const QList<HexDiffRow> &rows, const QString &leftPath,
                           const QString &rightPath, HeadlessFormat format, QIODevice &out)
{
    switch (format) {
    case HeadlessFormat::json: {
        auto bytesJson = [](const std::optional<QByteArray> &bytes) {
            if (!bytes)
                return Json(nullptr);
            Json array = Json::array();
            for (char c : *bytes)
                array.push_back(int(static_cast<unsigned char>(c)));
            return array;
        };
        Json array = Json::array();
        for (const HexDiffRow &row : rows) {
            Json object;
            const std::optional<qint64> offset = row.leftOffset ? row.leftOffset : row.rightOffset;
            object["offset"] = offset ? Json(*offset) : Json(nullptr);
            object["status"] = statusName(row.status);
            object["leftBytes"] = bytesJson(row.leftBytes);
            object["rightBytes"] = bytesJson(row.rightBytes);
            array.push_back(std::move(object));
        }
        writeJson(array, out);
        return;
    }
    case HeadlessFormat::summary: {
        const qint64 same = std::count_if(rows.begin(), rows.end(), [](const HexDiffRow &r) {
            return r.status == DiffStatus::same;
        });
        OutputBuffer buffer(out);
        buffer.add("~");
        buffer.add(qint64(rows.size()) - same);
        buffer.add("  =");
        buffer.add(same);
        buffer.line();
        return;
    }
    case HeadlessFormat::unified: {
        const bool identical = std::all_of(rows.begin(), rows.end(), [](const HexDiffRow &r) {
            return r.status == DiffStatus::same;
        });
        OutputBuffer buffer(out);
        buffer.add("Binary files ");
        buffer.add(leftPath);
        buffer.add(" and ");
        buffer.add(rightPath);
        buffer.add(identical ? " are identical\n" : " differ\n");
        return;
    }
    }
}

void writeDirectoryDiffOutput(const QList<FolderWalkEntry> &entries, const QString &leftFolder,
                              const QString &rightFolder, HeadlessFormat format, QIODevice &out)
{
    switch (format) {
    case HeadlessFormat::json: {
        Json array = Json::array();
        for (const FolderWalkEntry &entry : entries) {
            Json object;
            object["status"] = statusName(entry.status);
            object["path"] = entry.path.toStdString();
            object["isDir"] = entry.isDir;
            array.push_back(std::move(object));
        }
        writeJson(array, out);
        return;
    }
    case HeadlessFormat::summary: {
        qint64 added = 0, removed = 0, modified = 0, rest = 0;
        for (const FolderWalkEntry &entry : entries) {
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
            default:
                ++rest;
            }
        }
        OutputBuffer buffer(out);
        writeSummaryCounts(buffer, added, removed, modified, rest);
        buffer.line();
        return;
    }
    case HeadlessFormat::unified: {
        OutputBuffer buffer(out);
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
        return;
    }
    }
}

} // namespace quorvane
