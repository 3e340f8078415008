/*
 * Keeps undo and redo entries on the current tab's two stacks and bookmark lists per path in the
 * AppState. A new edit goes through recordEdit, which also empties the redo stack; pushUndo and
 * pushRedo touch one stack only, so a caller can move entries between the two. Bookmark changes
 * take the path's list, alter that copy and store it whole with setBookmarks.
 */
#include "app/core/text_edit_history.h"

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"

#include <algorithm>

namespace quorvane {

namespace {

// The tab keeps ownership of the stack. Without a current tab this gives null, which push and pop
// accept.
UndoStack *stackOf(AppState &state, bool undo)
{
    const ComparisonTab *tab = state.tabManager().currentTab();
    if (!tab)
        return nullptr;
    return undo ? tab->undoStack.get() : tab->redoStack.get();
}

void push(UndoStack *stack, const QString &path, const QStringList &lines)
{
    if (!stack)
        return;
    stack->append(UndoEntry{path, lines});
    // The oldest entries go first: with 200 held, the 201st pushes out the one at the front.
    while (stack->size() > maxUndoEntries)
        stack->removeFirst();
}

std::optional<UndoEntry> pop(UndoStack *stack)
{
    // No tab and an empty stack look the same to the caller.
    if (!stack || stack->isEmpty())
        return std::nullopt;
    return stack->takeLast();
}

} // namespace

void recordEdit(AppState &state, const QString &path, const QStringList &lines)
{
    UndoStack *undo = stackOf(state, true);
    if (!undo)
        return;
    push(undo, path, lines);
    // Redo entries belong to the course of edits that this one replaces.
    stackOf(state, false)->clear();
}

void pushUndo(AppState &state, const QString &path, const QStringList &lines)
{
    push(stackOf(state, true), path, lines);
}

void pushRedo(AppState &state, const QString &path, const QStringList &lines)
{
    push(stackOf(state, false), path, lines);
}

std::optional<UndoEntry> popUndo(AppState &state)
{
    return pop(stackOf(state, true));
}

std::optional<UndoEntry> popRedo(AppState &state)
{
    return pop(stackOf(state, false));
}

QList<Bookmark> bookmarksFor(const AppState &state, const QString &path)
{
    return state.bookmarks().value(path);
}

bool hasBookmark(const AppState &state, const QString &path, int line)
{
    const QList<Bookmark> list = bookmarksFor(state, path);
    return std::any_of(list.begin(), list.end(),
                       [line](const Bookmark &b) { return b.line == line; });
}

void addBookmark(AppState &state, const QString &path, int line, const QString &text)
{
    // The first bookmark on a line wins, keeping its text and title.
    if (hasBookmark(state, path, line))
        return;
    QList<Bookmark> list = bookmarksFor(state, path);
    list.append(Bookmark{line, text, std::nullopt});
    state.setBookmarks(path, list);
}

void renameBookmark(AppState &state, const QString &path, int line,
                    const std::optional<QString> &title)
{
    QList<Bookmark> list = bookmarksFor(state, path);
    for (Bookmark &b : list)
        if (b.line == line)
            b.title = title && !title->isEmpty() ? title : std::nullopt;
    state.setBookmarks(path, list);
}

void removeBookmark(AppState &state, const QString &path, int line)
{
    QList<Bookmark> list = bookmarksFor(state, path);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [line](const Bookmark &b) { return b.line == line; }),
               list.end());
    state.setBookmarks(path, list);
}

void clearBookmarks(AppState &state, const QString &path)
{
    state.setBookmarks(path, {});
}

} // namespace quorvane
