#pragma once

#include "app/core/comparison_tab.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvane {

class AppState;

// Each of a tab's undo and redo stacks keeps this many entries.
inline constexpr int maxUndoEntries = 200;

// The undo and redo stacks of the active tab; nothing happens without a tab.
void recordEdit(AppState &state, const QString &path, const QStringList &lines);
void pushUndo(AppState &state, const QString &path, const QStringList &lines);
void pushRedo(AppState &state, const QString &path, const QStringList &lines);
std::optional<UndoEntry> popUndo(AppState &state);
std::optional<UndoEntry> popRedo(AppState &state);

// Bookmarks of one path.
QList<Bookmark> bookmarksFor(const AppState &state, const QString &path);
bool hasBookmark(const AppState &state, const QString &path, int line);
void addBookmark(AppState &state, const QString &path, int line, const QString &text);
// Sets the title of the path's bookmark on line; an empty or absent title clears it.
void renameBookmark(AppState &state, const QString &path, int line,
                    const std::optional<QString> &title);
void removeBookmark(AppState &state, const QString &path, int line);
void clearBookmarks(AppState &state, const QString &path);

} // namespace quorvane
