#pragma once

#include "app/core/comparison_tab.h"
#include "app/ui/plain_text_button.h"

#include <QDateTime>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AccentButton;
class AppState;
class FileDropTarget;
class HeaderIconButton;

// The English relative age of a recent comparison at `now`: "Just now", "5m ago", "3h ago",
// "Yesterday", "3 days ago", else its date as 2024-03-07.
QString relativeTimeLabel(const QDateTime &timestamp, const QDateTime &now);

// The quiet backdrop of the start screen: the dot grid, the accent bar along the top, the
// glow in the top-right corner and the four corner brackets.
class StartBackdrop : public QWidget
{
    Q_OBJECT
public:
    explicit StartBackdrop(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The dot grid is cached and painted again only when its colour or the size changes.
    QPixmap m_grid;
    QColor m_gridColor;
};

// One side's row of the path panel: the side badge, the path field and the browse menu.
class StartPathRow : public QWidget
{
    Q_OBJECT
public:
    StartPathRow(const QString &letter, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }
    HeaderIconButton *browseButton() const { return m_browse; }
    void browseFile();
    void browseFolder();
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QLabel *m_badge;
    BareLineEdit *m_field;
    HeaderIconButton *m_browse;
};

// The two path fields and the Compare button.
class StartPathPanel : public QWidget
{
    Q_OBJECT
public:
    StartPathPanel(AppState *state, QWidget *parent = nullptr);
    StartPathRow *leftRow() const { return m_left; }
    StartPathRow *rightRow() const { return m_right; }
    AccentButton *compareButton() const { return m_compare; }
    void submit();
    void retranslate();

private:
    void updateCompareEnabled();

    AppState *m_state;
    StartPathRow *m_left;
    StartPathRow *m_right;
    AccentButton *m_compare;
    QLabel *m_hint;
};

// The list of recent comparisons, newest first, built from a copy of the tab manager's list.
class RecentComparisonList : public QWidget
{
    Q_OBJECT
public:
    RecentComparisonList(const QList<RecentComparison> &recent, const QDateTime &now,
                         std::function<void(const RecentComparison &)> onOpen,
                         QWidget *parent = nullptr);
    QScrollArea *scrollArea() const { return m_scroll; }
    // The rows in order; empty when the list shows its empty text.
    QList<QWidget *> rows() const { return m_rows; }

private:
    QScrollArea *m_scroll = nullptr;
    QList<QWidget *> m_rows;
};

// The button that shows and hides the recent comparisons.
class RecentToggle;

// What fills the main area while no tab is open.
class StartScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StartScreen(AppState *state, QWidget *parent = nullptr);

    void openDroppedItem(const QString &path, bool isDirectory);
    void openDroppedPair(const QString &first, const QString &second);
    void openRecent(const RecentComparison &recent);
    void setRecentShown(bool shown);
    bool recentShown() const { return m_recentShown; }

    FileDropTarget *dropTarget() const { return m_drop; }
    StartPathPanel *pathPanel() const { return m_panel; }
    QWidget *recentToggle() const;
    RecentComparisonList *recentList() const { return m_recentList; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void rebuildRecentList();

    AppState *m_state;
    FileDropTarget *m_drop;
    StartBackdrop *m_backdrop;
    QVBoxLayout *m_column;
    QLabel *m_tagLine;
    QWidget *m_chips;
    StartPathPanel *m_panel;
    RecentToggle *m_toggle;
    QWidget *m_recentGap;
    RecentComparisonList *m_recentList = nullptr;
    bool m_recentShown = false;
};

} // namespace quorvane
