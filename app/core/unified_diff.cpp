#include "app/core/unified_diff.h"

#include "remote/base/location_secrets.h"

#include <algorithm>
#include <vector>

namespace quorvane {

namespace {

// Writes one side's lines back as the bytes they were read from. patch splits
// lines at each byte 0x0A: a UTF-16 line is its code units, the line break's
// 0x00 byte going with the line before it (big-endian) or after it (little-
// endian). A UTF-16 side holding a code unit with a byte 0x0A inside a line
// cannot be cut like that and is written as UTF-8.
class LineEncoder
{
public:
    enum class Form { utf8, windows1252, utf16Le, utf16Be };

    LineEncoder(const PatchSideEncoding &side, const QList<DiffRow> &rows, Side of)
        : m_leadingBytes(side.leadingBytes)
    {
        if (side.encoding == QLatin1String(encodingName::latin1))
            m_form = Form::windows1252;
        else if (side.encoding == QLatin1String(encodingName::utf16Le))
            m_form = Form::utf16Le;
        else if (side.encoding == QLatin1String(encodingName::utf16Be))
            m_form = Form::utf16Be;
        if ((m_form == Form::utf16Le || m_form == Form::utf16Be) && !splitsAtLineBreaks(rows, of)) {
            m_form = Form::utf8;
            m_leadingBytes.clear();
        }
    }

    // The bytes of a line between the patch's mark and its line break.
    QByteArray bytes(int line, const std::optional<QString> &text, bool breakFollows) const
    {
        QByteArray out;
        if (line == 1)
            out = m_leadingBytes;
        else if (m_form == Form::utf16Le)
            out += '\0'; // the second byte of the line break before
        const QString content = text.value_or(QString());
        switch (m_form) {
        case Form::utf8:
            out += encodeUtf8(content);
            break;
        case Form::windows1252:
            out += encodeWindows1252(content);
            break;
        case Form::utf16Le:
        case Form::utf16Be:
            for (const QChar c : content) {
                const char low = char(c.unicode() & 0xFF);
                const char high = char(c.unicode() >> 8);
                out += m_form == Form::utf16Le ? low : high;
                out += m_form == Form::utf16Le ? high : low;
            }
            if (m_form == Form::utf16Be && breakFollows)
                out += '\0'; // the first byte of the line break after
            break;
        }
        return out;
    }

    // Whether an empty last line stands for the final line break. In
    // little-endian UTF-16 it is the break's second byte: a line of its own.
    bool emptyLastLineIsFinalBreak() const { return m_form != Form::utf16Le; }

    bool sameAs(const LineEncoder &other) const
    {
        return m_form == other.m_form && m_leadingBytes == other.m_leadingBytes;
    }

private:
    static bool splitsAtLineBreaks(const QList<DiffRow> &rows, Side of)
    {
        for (const DiffRow &row : rows) {
            const std::optional<QString> &text = of == Side::left ? row.leftText : row.rightText;
            if (!text)
                continue;
            for (const QChar c : *text) {
                if ((c.unicode() & 0xFF) == 0x0A || (c.unicode() >> 8) == 0x0A)
                    return false;
            }
        }
        return true;
    }

    Form m_form = Form::utf8;
    QByteArray m_leadingBytes;
};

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

std::vector<PatchRow> patchRowsOf(const QList<DiffRow> &rows, const LineEncoder &left,
                                  const LineEncoder &right)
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
    auto realLine = [](const LineEncoder &encoder, const std::optional<int> &line,
                       const std::optional<QString> &text, int count) {
        return line && !(encoder.emptyLastLineIsFinalBreak() && *line == count &&
                         (!text || text->isEmpty()));
    };
    // A context line is written once, with the left side's bytes. A line
    // whose text both sides share but whose bytes differ (other encodings, a
    // byte-order mark on one side) is a change of the file.
    const bool sameEncoders = left.sameAs(right);
    auto sameBytes = [&](const DiffRow &row, const PatchRow &p) {
        if (row.leftText != row.rightText ||
            (sameEncoders && *row.leftLine > 1 && *row.rightLine > 1))
            return true;
        return left.bytes(*row.leftLine, row.leftText, !p.minusNoEol) ==
               right.bytes(*row.rightLine, row.rightText, !p.plusNoEol);
    };

    std::vector<PatchRow> patch;
    patch.reserve(size_t(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const DiffRow &row = rows.at(i);
        if (row.isHeader)
            continue;
        PatchRow p;
        p.row = i;
        p.minus = realLine(left, row.leftLine, row.leftText, leftCount);
        p.plus = realLine(right, row.rightLine, row.rightText, rightCount);
        if (!p.minus && !p.plus)
            continue;
        p.minusNoEol = p.minus && *row.leftLine == leftCount;
        p.plusNoEol = p.plus && *row.rightLine == rightCount;
        // A structural row (it has a block) may call two different texts the same; the
        // patch still has to change one into the other.
        p.context = row.status == DiffStatus::same && p.minus && p.plus &&
                    p.minusNoEol == p.plusNoEol &&
                    (!row.blockId || row.leftText == row.rightText) && sameBytes(row, p);
        patch.push_back(p);
    }
    return patch;
}

// The header and the hunks of a patch over its rows, with three rows of
// context. appendBytes(out, p, side) writes the bytes of that side's line of
// the patch row p.
template <typename AppendBytes>
QByteArray unifiedDiffOf(const std::vector<PatchRow> &patch, const QString &leftLabel,
                         const QString &rightLabel, const AppendBytes &appendBytes)
{
    QByteArray out;
    out += "--- ";
    out += withoutLocationSecrets(leftLabel).toUtf8();
    out += "\n+++ ";
    out += withoutLocationSecrets(rightLabel).toUtf8();
    out += '\n';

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
    auto line = [&](char mark, const PatchRow &p, Side side) {
        out += mark;
        appendBytes(out, p, side);
        out += '\n';
        if (side == Side::left ? p.minusNoEol : p.plusNoEol)
            out += "\\ No newline at end of file\n";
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
        out += "@@ -";
        out += QByteArray::number(oldCount ? leftBefore + 1 : leftBefore);
        out += ',';
        out += QByteArray::number(oldCount);
        out += " +";
        out += QByteArray::number(newCount ? rightBefore + 1 : rightBefore);
        out += ',';
        out += QByteArray::number(newCount);
        out += " @@\n";
        for (int i = first; i <= last; ++i) {
            const PatchRow &p = patch[size_t(i)];
            if (p.context) {
                line(' ', p, Side::left);
                continue;
            }
            if (p.minus)
                line('-', p, Side::left);
            if (p.plus)
                line('+', p, Side::right);
        }
    }
    return out;
}

// The patch rows of a whole-file edit script over lines written as they are
// (one encoding, no marks in front): a same step is context unless it pairs a
// side's last line without a line break with a line that has one.
std::vector<PatchRow> patchRowsOf(const EditScript &script, const ByteLines &left,
                                  const ByteLines &right)
{
    const int leftCount = left.count();
    const int rightCount = right.count();
    // The empty line after a side's last line break is that break, not a line.
    const int leftLines = left.line(leftCount - 1).empty() ? leftCount - 1 : leftCount;
    const int rightLines = right.line(rightCount - 1).empty() ? rightCount - 1 : rightCount;
    std::vector<PatchRow> patch;
    patch.reserve(script.size());
    for (std::size_t k = 0; k < script.size(); ++k) {
        const EditOp &op = script[k];
        PatchRow p;
        p.row = int(k);
        p.minus = op.type != EditOp::added && op.leftIndex < leftLines;
        p.plus = op.type != EditOp::removed && op.rightIndex < rightLines;
        if (!p.minus && !p.plus)
            continue;
        p.minusNoEol = p.minus && op.leftIndex + 1 == leftCount;
        p.plusNoEol = p.plus && op.rightIndex + 1 == rightCount;
        p.context = op.type == EditOp::same && p.minus && p.plus && p.minusNoEol == p.plusNoEol;
        patch.push_back(p);
    }
    return patch;
}

} // namespace

QByteArray buildUnifiedDiff(const QList<DiffRow> &rows, const QString &leftLabel,
                            const QString &rightLabel, const PatchSideEncoding &leftEncoding,
                            const PatchSideEncoding &rightEncoding)
{
    const LineEncoder left(leftEncoding, rows, Side::left);
    const LineEncoder right(rightEncoding, rows, Side::right);
    return unifiedDiffOf(patchRowsOf(rows, left, right), leftLabel, rightLabel,
                         [&](QByteArray &out, const PatchRow &p, Side side) {
                             const DiffRow &row = rows.at(p.row);
                             out += side == Side::left
                                        ? left.bytes(*row.leftLine, row.leftText, !p.minusNoEol)
                                        : right.bytes(*row.rightLine, row.rightText, !p.plusNoEol);
                         });
}

QByteArray buildUnifiedDiff(const EditScript &script, const ByteLines &left, const ByteLines &right,
                            const QString &leftLabel, const QString &rightLabel)
{
    return unifiedDiffOf(patchRowsOf(script, left, right), leftLabel, rightLabel,
                         [&](QByteArray &out, const PatchRow &p, Side side) {
                             const EditOp &op = script[size_t(p.row)];
                             const std::string_view bytes = side == Side::left
                                                                ? left.line(op.leftIndex)
                                                                : right.line(op.rightIndex);
                             out.append(bytes.data(), int(bytes.size()));
                         });
}

} // namespace quorvane
