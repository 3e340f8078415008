#pragma once

#include "app/core/comparison_tab.h"
#include "views/text/merge_output.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QRect>
#include <QVector>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVariantAnimation;

namespace quorvane {

class AppSettings;
class AppState;
class MergeViewState;
class ProgressPanel;
class RemoteSourceAccess;
class SourceHeaderBar;
struct AppPalette;

// Opens the choice menu at a global position; tests replace it to pick an entry.
using MergeMenuChooser = std::function<std::optional<MergeChoice>(
    QWidget *parent, const QPoint &globalPos, const QList<MergeChoice> &entries)>;
void setMergeMenuChooser(MergeMenuChooser chooser);

// Runs the menu's pick: an accept mode or the clear action of a chunk.
void showMergeChoiceMenu(QWidget *parent, const QPoint &globalPos,
                         const QList<MergeChoice> &entries,
                         const std::function<void(AcceptMode)> &accept,
                         const std::function<void()> &clear);

// The three sides row by row, painted lazily, under a fixed column header.
class MergeTable : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int columnHeaderHeight = 24;

    MergeTable(MergeViewState &state, QWidget *parent = nullptr);
    void refresh();
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);

    int lineHeight() const;
    int headerBarHeight() const;
    // In viewport coordinates at the current scroll position.
    QRect rowRect(int row) const;
    QRect cellRect(int row, MergeCell cell) const;
    QRect chipRect(int row, AcceptMode mode) const;
    bool hasConflictHeader(int row) const;
    // Viewport time of the last paint, for the bench.
    qint64 lastPaintNanoseconds() const { return m_lastPaintNs; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    int rowAt(int y) const;

    MergeViewState &m_state;
    QWidget *m_header;
    double m_fontSize;
    QVector<int> m_rowTops; // content offsets, one more than rows
    qint64 m_lastPaintNs = 0;
};

// The merged output in blocks, with a card for each unresolved conflict.
class MergeOutputList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    MergeOutputList(MergeViewState &state, QWidget *parent = nullptr);
    void setItems(const QList<MergeOutputItem> &items);
    void setFontSize(double size);
    const QList<MergeOutputBlock> &blocks() const { return m_blocks; }
    const QVector<int> &conflictBlocks() const { return m_conflicts; }
    int currentConflict() const { return m_current; }
    void previousConflict();
    void nextConflict();
    int lineHeight() const;
    // Viewport rectangles at the current scroll position.
    QRect blockRect(int block) const;
    QRect choiceBarRect(int block) const;
    QRect choiceRect(int block, AcceptMode mode) const;
    QRect changeChipRect(int block) const;
    int hoveredBlock() const { return m_hovered; }
    // The scroll position a conflict moves to: its block's top.
    int blockTop(int block) const { return m_blockTops.value(block); }
    int scrollPosition() const;
    bool animating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void relayout();
    void goToConflict(int index);
    int blockAt(int y) const;

    MergeViewState &m_state;
    double m_fontSize;
    QList<MergeOutputBlock> m_blocks;
    QVector<int> m_blockTops;
    QVector<int> m_firstLines;
    QVector<int> m_conflicts;
    int m_current = -1;
    int m_hovered = -1;
    QVariantAnimation *m_scroll;
};

class MergeOutputPanel : public QWidget
{
    Q_OBJECT
public:
    MergeOutputPanel(MergeViewState &state, QWidget *parent = nullptr);
    void refresh();
    QLabel *countTag() const { return m_count; }
    QColor countColour() const { return m_countColour; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QPushButton *saveButton() const { return m_save; }
    MergeOutputList *list() const { return m_list; }

private:
    MergeViewState &m_state;
    QWidget *m_header;
    QLabel *m_count;
    QColor m_countColour;
    QToolButton *m_previous;
    QToolButton *m_next;
    QPushButton *m_save;
    MergeOutputList *m_list;
};

// The table above the output, with the handle between them.
class MergeSplitBody : public QWidget
{
    Q_OBJECT
public:
    static constexpr int handleHeight = 6;

    MergeSplitBody(MergeViewState &state, QWidget *parent = nullptr);
    double splitFraction() const { return m_fraction; }
    bool dragging() const { return m_dragging; }
    QRect handleRect() const;
    MergeTable *table() const { return m_table; }
    MergeOutputPanel *outputPanel() const { return m_output; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();

    MergeTable *m_table;
    MergeOutputPanel *m_output;
    double m_fraction = 0.55;
    bool m_dragging = false;
    int m_pressY = 0;
    double m_pressFraction = 0;
};

// The content of a three-way tab.
class MergeView : public QWidget
{
    Q_OBJECT
public:
    MergeView(AppState &state, AppSettings *settings, RemoteSourceAccess &remote,
              const ComparisonTab &tab, QWidget *parent = nullptr);
    ~MergeView() override;

    MergeViewState &state() const { return *m_state; }
    SourceHeaderBar *pathBar(int side) const { return m_bars[side]; }
    ProgressPanel *progressPanel() const { return m_progress; }
    QLabel *errorPanel() const { return m_error; }
    MergeSplitBody *body() const { return m_body; }
    QLabel *noticeLabel() const { return m_notice; }
    QWidget *currentBody() const;
    // The save dialog's stand-in for tests: gets the title and suggested name.
    static void setSavePathPicker(
        std::function<std::optional<QString>(QWidget *, const QString &, const QString &)>);

    // Whether the key is one of the screen's own.
    static bool takesKey(const QKeyEvent &event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void showNotice(const QString &text, int milliseconds, bool failure);

    MergeViewState *m_state;
    std::array<SourceHeaderBar *, 3> m_bars{};
    QStackedLayout *m_stack;
    ProgressPanel *m_progress;
    QLabel *m_error;
    MergeSplitBody *m_body;
    QLabel *m_notice;
};

// Makes MergeView the screen of three-way tabs.
void registerMergeScreen();

} // namespace quorvane
