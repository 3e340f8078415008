#pragma once

#include "app/core/comparison_tab.h"
#include "app/ui/home_window_dialog.h"
#include "engine/diff_model.h"
#include "views/text/diff_line.h"

#include <functional>
#include <optional>

class QVBoxLayout;
class QLineEdit;

namespace quorvane {

// The title when one is set, else "Line n: " and the trimmed text, cut to 48
// characters and "…".
QString bookmarkLabel(const Bookmark &bookmark);
// The first row holding the side's line, else row 0.
int bookmarkJumpRow(const QList<DiffRow> &rows, int line, bool isLeft);

struct BookmarksPanelInput
{
    DiffRowList rows = makeRowList({});
    QList<Bookmark> left;
    QList<Bookmark> right;
    DiffLineColours colours;
    std::function<void(int line, bool isLeft, const std::optional<QString> &title)> rename;
    std::function<void(int line, bool isLeft)> remove;
    std::function<void(std::optional<bool> isLeft)> clear;
    std::function<void(int row)> jump;
};

// The list of both sides' bookmarks: rename, jump to, remove and clear them.
class BookmarksPanel : public OverlayDialog
{
    Q_OBJECT
public:
    explicit BookmarksPanel(BookmarksPanelInput input, QWidget *parent = nullptr);

    // The shown entries' labels of a side, in order (tests).
    QStringList labels(bool isLeft) const;
    QWidget *entry(bool isLeft, int index) const;
    QLineEdit *titleField() const { return m_titleField; }
    bool hasSection(bool isLeft) const;

private:
    void rebuild();
    QWidget *buildSection(bool isLeft);
    QWidget *buildEntry(bool isLeft, int index);
    void toggleRename(bool isLeft, int index);
    void submitRename();

    BookmarksPanelInput m_input;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_body = nullptr;
    std::optional<std::pair<int, bool>> m_renaming;
    QLineEdit *m_titleField = nullptr;
};

// Opens the panel over the window of context.
BookmarksPanel *openBookmarksPanel(QWidget *context, BookmarksPanelInput input);

} // namespace quorvane
