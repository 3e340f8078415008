#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace quorvane {

class DiffView;

// The 32-pixel bar above the panes: export and bookmarks over the left pane,
// the scroll lock over the connector, statistics, folds and change navigation
// over the right pane.
class DiffViewToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit DiffViewToolbar(DiffView *view);

    void refresh();
    void setPartWidths(int leftWidth, int middleWidth);

    QLabel *changedLabel() const { return m_changed; }
    QLabel *movedLabel() const { return m_moved; }
    QLabel *unchangedLabel() const { return m_unchanged; }
    QLabel *totalLabel() const { return m_total; }
    QToolButton *foldAllButton() const { return m_foldAll; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *exportButton() const { return m_export; }
    QToolButton *scrollLockButton() const { return m_scrollLock; }
    QToolButton *bookmarkChip() const { return m_bookmarks; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitRightPart();

    DiffView *m_view;
    QWidget *m_leftPart;
    QWidget *m_middlePart;
    QWidget *m_rightPart;
    QToolButton *m_export;
    QToolButton *m_bookmarks;
    QToolButton *m_scrollLock;
    QLabel *m_caption;
    QLabel *m_busy;
    QLabel *m_changed;
    QLabel *m_moved;
    QLabel *m_unchanged;
    QLabel *m_total;
    QToolButton *m_foldAll;
    QWidget *m_navigation;
    QToolButton *m_previous;
    QToolButton *m_next;
    bool m_movedShown = false;
    QString m_foldText;
};

} // namespace quorvane
