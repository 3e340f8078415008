#pragma once

#include "app/ui/plain_text_button.h"
#include "engine/diff_model.h"
#include "views/folder/dir_row.h"
#include "views/folder/folder_compare_view_state.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

namespace quorvane {

struct AppPalette;
class EllipsisText;
class PlainTextButton;
class RefreshIconButton;

// The filter after a tap on the chip of `status`: it flips that status.
QSet<DiffStatus> toggleStatusFilter(const QSet<DiffStatus> &filter, DiffStatus status);

// One line of text painted in a colour of the theme in effect, so a theme switch
// needs no rebuild.
class BarText : public QWidget
{
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(const AppPalette &)>;
    BarText(ColorRole color, QFont font, QWidget *parent = nullptr);
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    QColor color() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorRole m_color;
    QString m_text;
};

// The four top-level counts and a refresh button.
class FolderSummaryBar : public QWidget
{
    Q_OBJECT
public:
    explicit FolderSummaryBar(QWidget *parent = nullptr);
    void setCounts(const StatusCounts &counts);
    const StatusCounts &counts() const { return m_counts; }
    std::function<void()> onRefresh;

    BarText *label() const { return m_label; }
    // added, removed, modified, same.
    BarText *countText(int index) const { return m_countTexts[index]; }
    RefreshIconButton *refreshButton() const { return m_refresh; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    StatusCounts m_counts;
    BarText *m_label;
    BarText *m_countTexts[4];
    RefreshIconButton *m_refresh;
};

// A round-cornered chip that shows whether its status is in the filter.
class StatusFilterChip : public HoverButton
{
    Q_OBJECT
public:
    StatusFilterChip(DiffStatus status, QWidget *parent = nullptr);
    DiffStatus status() const { return m_status; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    qreal focusRingRadius() const override { return 11; }

private:
    DiffStatus m_status;
    bool m_selected = true;
};

// The filter chips, the path of a running copy and the expand-all / collapse-all button.
class StatusFilterBar : public QWidget
{
    Q_OBJECT
public:
    explicit StatusFilterBar(QWidget *parent = nullptr);
    void setStatusFilter(const QSet<DiffStatus> &filter);
    const QSet<DiffStatus> &statusFilter() const { return m_filter; }
    void setAllExpanded(bool allExpanded);
    void setBusyText(const std::optional<QString> &text);

    std::function<void(const QSet<DiffStatus> &)> onFilterChanged;
    std::function<void()> onExpandToggle;

    BarText *label() const { return m_label; }
    // "Left only", "Right only", "Changed", "Same", in that order.
    const QList<StatusFilterChip *> &chips() const { return m_chips; }
    PlainTextButton *expandButton() const { return m_expand; }
    EllipsisText *busyText() const { return m_busyText; }
    BarText *busyIcon() const { return m_busyIcon; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QSet<DiffStatus> m_filter;
    bool m_allExpanded = true;
    BarText *m_label;
    QList<StatusFilterChip *> m_chips;
    BarText *m_busyIcon;
    EllipsisText *m_busyText;
    QWidget *m_gap;
    PlainTextButton *m_expand;
};

// One archive path with its side badge.
class ArchivePathCell : public QWidget
{
    Q_OBJECT
public:
    ArchivePathCell(const QString &sideLetter, QWidget *parent = nullptr);
    void setPath(const QString &path);
    const QString &path() const { return m_path; }
    const QString &sideLetter() const { return m_side; }
    // The path as drawn after the cut, and its colour.
    QString shownPath() const;
    QColor pathColor() const;
    QSize sizeHint() const override { return QSize(200, cellHeight); }
    QSize minimumSizeHint() const override { return QSize(60, cellHeight); }
    static constexpr int cellHeight = 32;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect pathRect() const;

    QString m_side;
    QString m_path;
};

// The two archive paths side by side, in equal widths.
class ArchivePathsHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ArchivePathsHeader(QWidget *parent = nullptr);
    void setPaths(const QString &leftPath, const QString &rightPath);
    ArchivePathCell *leftCell() const { return m_left; }
    ArchivePathCell *rightCell() const { return m_right; }

private:
    ArchivePathCell *m_left;
    ArchivePathCell *m_right;
};

} // namespace quorvane
