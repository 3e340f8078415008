#pragma once

#include "app/ui/plain_text_button.h"
#include "engine/diff_model.h"

#include <QVector>
#include <QWidget>

class QPlainTextEdit;

namespace quorvane {

class RoleLabel;

// One option row: a check box (accent when ticked) and its label; a click anywhere on
// the row toggles it.
class OptionCheckRow : public HoverButton
{
    Q_OBJECT
public:
    explicit OptionCheckRow(const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF labelRect(int width) const;
};

// A single-choice row of segments; exactly one is selected.
class SegmentedChoice : public QWidget
{
    Q_OBJECT
public:
    SegmentedChoice(const QStringList &labels, QWidget *parent = nullptr);
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    // The segment's area, for tests and clicks.
    QRect segmentRect(int index) const;
    QSize sizeHint() const override;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QStringList m_labels;
    int m_selected = 0;
    int m_hovered = -1;
};

// The switches, algorithm and ignore patterns of a DiffOptions value. It keeps no
// options of its own: every control reports the shown options with one field changed,
// and the owner shows the new value with setOptions().
class DiffOptionsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit DiffOptionsPanel(const DiffOptions &options, QWidget *parent = nullptr);
    void setOptions(const DiffOptions &options);

    // In the order ignore case, line endings, trailing whitespace, all whitespace, moves.
    const QVector<OptionCheckRow *> &checkRows() const { return m_checks; }
    SegmentedChoice *algorithmChoice() const { return m_algorithm; }
    QPlainTextEdit *patternsField() const { return m_patterns; }

signals:
    void optionsChanged(const DiffOptions &options);

private:
    DiffOptions m_shown;
    QVector<OptionCheckRow *> m_checks;
    SegmentedChoice *m_algorithm;
    QPlainTextEdit *m_patterns;
};

} // namespace quorvane
