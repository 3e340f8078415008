/*
 * Turns the rows of a three-way merge into the merged text and into the tinted items that the
 * output list shows. One-sided and identical changes are settled first; later choices settle or
 * reopen one chunk at a time, and each step returns a new list and leaves its input alone. From
 * such a list the code derives either plain lines, with markers for open conflicts, or items that
 * are then grouped into blocks. In these derivations the presence of resolvedLines decides whether
 * a changed row counts as settled, while the resolution mode serves to pick tints and sources. The
 * last part maps menu entries to labels and modes.
 */
#include "views/text/merge_output.h"

#include "l10n/app_localizations.h"

#include <QSet>

namespace quorvane {

namespace {

// An absent text gives an empty list, not an empty line, so a side that lacks the line adds
// nothing to the output. A present but empty text still gives one blank line.
QStringList optionalLine(const std::optional<QString> &text)
{
    return text ? QStringList{*text} : QStringList{};
}

} // namespace

QList<MergeRow> autoResolveMergeRows(const MergeResult &result)
{
    QList<MergeRow> rows;
    rows.reserve(result.rows.size());
    for (const MergeRow &row : result.rows) {
        switch (row.state) {
        case ThreeWayStatus::bothSame:
            // Both sides made the same line: one copy, marked as both.
            rows.append(row.withResolution(optionalLine(row.leftText), AcceptMode::bothLeftFirst));
            break;
        case ThreeWayStatus::leftChanged:
            // If the left side removed the line, leftText is absent and the row is resolved with
            // an empty list. That differs from having no resolvedLines, which would bring the base
            // line back in mergeOutputLines.
            rows.append(row.withResolution(optionalLine(row.leftText), AcceptMode::left));
            break;
        case ThreeWayStatus::rightChanged:
            rows.append(row.withResolution(optionalLine(row.rightText), AcceptMode::right));
            break;
        case ThreeWayStatus::unchanged:
        case ThreeWayStatus::conflict:
            rows.append(row);
            break;
        }
    }
    return rows;
}

// Counts chunks, not rows, through a set: open conflict rows in chunks 2, 2 and 5 give 2. Open
// conflict rows without a chunk share the key -1 and so count as one.
int countUnresolvedConflicts(const QList<MergeRow> &rows)
{
    QSet<int> chunks;
    for (const MergeRow &row : rows) {
        if (row.state == ThreeWayStatus::conflict && !row.resolvedLines)
            chunks.insert(row.chunk.value_or(-1));
    }
    return int(chunks.size());
}

// Reads the side texts and not resolvedLines, so a row that is already settled can be switched to
// another mode. With left "a" and no right text, both of the two-sided modes give just "a".
QStringList acceptedLines(const MergeRow &row, AcceptMode mode)
{
    switch (mode) {
    case AcceptMode::left:
        return optionalLine(row.leftText);
    case AcceptMode::right:
        return optionalLine(row.rightText);
    case AcceptMode::bothLeftFirst:
        return optionalLine(row.leftText) + optionalLine(row.rightText);
    case AcceptMode::bothRightFirst:
        return optionalLine(row.rightText) + optionalLine(row.leftText);
    }
    return {};
}

QStringList mergeOutputLines(const QList<MergeRow> &rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const MergeRow &row : rows) {
        // Unchanged rows take their base text even if a chunk choice gave them resolved lines. A
        // one-sided change without resolved lines falls through to the base text as well, and adds
        // nothing if it has none.
        if (row.resolvedLines && row.state != ThreeWayStatus::unchanged) {
            lines += *row.resolvedLines;
        } else if (row.state == ThreeWayStatus::conflict) {
            // The markers enclose a single row, so an open chunk of two conflict rows writes two
            // marker blocks. A row with both texts gives five lines; a missing side leaves its
            // half empty.
            lines.append(QStringLiteral("<<<<<<< LEFT"));
            lines += optionalLine(row.leftText);
            lines.append(QStringLiteral("======="));
            lines += optionalLine(row.rightText);
            lines.append(QStringLiteral(">>>>>>> RIGHT"));
        } else if (row.baseText) {
            lines.append(*row.baseText);
        }
    }
    return lines;
}

QList<MergeRow> resolveChunk(const QList<MergeRow> &rows, int chunk, AcceptMode mode)
{
    QList<MergeRow> result = rows;
    for (MergeRow &row : result) {
        // An empty optional is unequal to any number, so rows without a chunk stay as they are.
        // Rows of the chunk that were settled earlier are overwritten with the new mode.
        if (row.chunk == chunk)
            row = row.withResolution(acceptedLines(row, mode), mode);
    }
    return result;
}

// Drops resolvedLines and leaves the row's resolution mode in place, so code that needs to know
// whether a row is settled has to test resolvedLines. A one-sided row of the chunk goes back to
// showing its base text.
QList<MergeRow> clearChunk(const QList<MergeRow> &rows, int chunk)
{
    QList<MergeRow> result = rows;
    for (MergeRow &row : result) {
        if (row.chunk == chunk)
            row.resolvedLines.reset();
    }
    return result;
}

static QList<MergeTint> repeatedTint(qsizetype n, MergeTint tint)
{
    QList<MergeTint> tints;
    tints.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        tints.append(tint);
    return tints;
}

// Gives the tints in the order in which acceptedLines puts the lines, so the two switches have to
// change together. For the two-sided modes the count comes from the side texts and not from
// resolvedLines: an identical change settled by autoResolveMergeRows has one line but two tints.
QList<MergeTint> resolvedLineColours(const MergeRow &row)
{
    const qsizetype n = row.resolvedLines ? row.resolvedLines->size() : 0;
    if (!row.resolution)
        return repeatedTint(n, MergeTint::none);
    QList<MergeTint> tints;
    switch (*row.resolution) {
    case AcceptMode::left:
        return repeatedTint(n, MergeTint::left);
    case AcceptMode::right:
        return repeatedTint(n, MergeTint::right);
    case AcceptMode::bothLeftFirst:
        if (row.leftText)
            tints.append(MergeTint::left);
        if (row.rightText)
            tints.append(MergeTint::right);
        break;
    case AcceptMode::bothRightFirst:
        if (row.rightText)
            tints.append(MergeTint::right);
        if (row.leftText)
            tints.append(MergeTint::left);
        break;
    }
    return tints;
}

// Maps the tints one to one, so both lists have the same length and order and an index into one
// fits the other.
QList<LineSource> resolvedLineSources(const MergeRow &row)
{
    QList<LineSource> sources;
    for (MergeTint tint : resolvedLineColours(row)) {
        sources.append(tint == MergeTint::left    ? LineSource::left
                       : tint == MergeTint::right ? LineSource::right
                                                  : LineSource::unchanged);
    }
    return sources;
}

QList<MergeOutputItem> buildMergeOutputItems(const QList<MergeRow> &rows)
{
    QList<MergeOutputItem> items;
    QSet<int> placedChunks;
    const auto addBase = [&items](const MergeRow &row) {
        if (row.baseText)
            items.append(MergeLineItem{*row.baseText, MergeTint::none, LineSource::unchanged, {}});
    };
    for (const MergeRow &row : rows) {
        switch (row.state) {
        case ThreeWayStatus::unchanged:
            addBase(row);
            break;
        case ThreeWayStatus::leftChanged:
        case ThreeWayStatus::bothSame:
        case ThreeWayStatus::rightChanged: {
            if (!row.resolvedLines) {
                // A reopened one-sided change shows as plain base text without a chunk number, so
                // it joins the unchanged lines around it and offers no choices in the output list.
                addBase(row);
                break;
            }
            // The side follows the row's state, whatever mode its chunk took.
            const bool right = row.state == ThreeWayStatus::rightChanged;
            for (const QString &line : *row.resolvedLines) {
                items.append(MergeLineItem{line, right ? MergeTint::right : MergeTint::left,
                                           right ? LineSource::right : LineSource::left,
                                           row.chunk});
            }
            break;
        }
        case ThreeWayStatus::conflict:
            if (!row.resolvedLines) {
                const int chunk = row.chunk.value_or(-1);
                // The first open row of a chunk places the card and the later ones are skipped:
                // four open rows of chunk 3 give one placeholder.
                if (!placedChunks.contains(chunk)) {
                    placedChunks.insert(chunk);
                    items.append(ConflictPlaceholder{chunk});
                }
                break;
            }
            const QList<MergeTint> tints = resolvedLineColours(row);
            const QList<LineSource> sources = resolvedLineSources(row);
            for (qsizetype i = 0; i < row.resolvedLines->size(); ++i) {
                // The index is checked against both lists because their length need not match the
                // resolved lines; a line beyond them is shown untinted.
                items.append(MergeLineItem{
                    row.resolvedLines->at(i), i < tints.size() ? tints[i] : MergeTint::none,
                    i < sources.size() ? sources[i] : LineSource::unchanged, row.chunk});
            }
            break;
        }
    }
    return items;
}

// Joins neighbouring lines of the same type and chunk. Left lines of chunks 1, 1 and 2 give two
// blocks, so that a click on a block concerns one chunk. Unchanged lines have no chunk, compare
// equal and join.
QList<MergeOutputBlock> groupMergeOutputItems(const QList<MergeOutputItem> &items)
{
    QList<MergeOutputBlock> blocks;
    bool open = false; // whether the last block takes further lines
    for (const MergeOutputItem &item : items) {
        if (const auto *placeholder = std::get_if<ConflictPlaceholder>(&item)) {
            blocks.append(MergeOutputBlock{BlockType::conflict, placeholder->chunk, {item}});
            open = false;
            continue;
        }
        const auto &line = std::get<MergeLineItem>(item);
        const BlockType type = line.source == LineSource::left    ? BlockType::left
                               : line.source == LineSource::right ? BlockType::right
                                                                  : BlockType::unchanged;
        // The flag is tested first, which also keeps last() from being called on an empty list.
        if (open && blocks.last().type == type && blocks.last().chunk == line.chunk) {
            blocks.last().items.append(item);
        } else {
            blocks.append(MergeOutputBlock{type, line.chunk, {item}});
            open = true;
        }
    }
    return blocks;
}

QList<MergeChoice> cellMenuEntries(MergeCell cell, const MergeRow &row)
{
    // Without a chunk there is nothing to resolve; the empty list makes showMergeChoiceMenu return
    // without a menu.
    if (!row.chunk)
        return {};
    QList<MergeChoice> entries;
    switch (cell) {
    case MergeCell::left:
        entries = {MergeChoice::left, MergeChoice::bothLR};
        break;
    case MergeCell::base:
        entries = {MergeChoice::left, MergeChoice::right, MergeChoice::bothLR, MergeChoice::bothRL};
        break;
    case MergeCell::right:
        entries = {MergeChoice::right, MergeChoice::bothRL};
        break;
    }
    if (row.resolvedLines)
        entries.append(MergeChoice::clear);
    return entries;
}

// Clear is offered without a condition because left and right blocks, which open this menu, are
// built from resolved lines.
QList<MergeChoice> outputBlockMenuEntries()
{
    return {MergeChoice::left, MergeChoice::right, MergeChoice::bothLR, MergeChoice::clear};
}

QString mergeChoiceLabel(MergeChoice choice)
{
    switch (choice) {
    case MergeChoice::left:
        return AppLocalizations::current().acceptLeft();
    case MergeChoice::right:
        return AppLocalizations::current().acceptRight();
    case MergeChoice::bothLR:
        return AppLocalizations::current().bothLeftRight();
    case MergeChoice::bothRL:
        return AppLocalizations::current().bothRightLeft();
    case MergeChoice::clear:
        return AppLocalizations::current().revert();
    }
    return {};
}

// No mode stands for clear, and showMergeChoiceMenu relies on this to choose between its two
// callbacks.
std::optional<AcceptMode> mergeChoiceMode(MergeChoice choice)
{
    switch (choice) {
    case MergeChoice::left:
        return AcceptMode::left;
    case MergeChoice::right:
        return AcceptMode::right;
    case MergeChoice::bothLR:
        return AcceptMode::bothLeftFirst;
    case MergeChoice::bothRL:
        return AcceptMode::bothRightFirst;
    case MergeChoice::clear:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quorvane
