#pragma once

#include "app/ui/plain_text_button.h"

#include <QVector>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

namespace quorvane {

class HoverFade;

// What the strip shows of one tab.
struct TabStripEntry
{
    char16_t icon = 0;
    QString title;
    bool identical = false;

    bool operator==(const TabStripEntry &) const = default;
};

// The close button of a tab chip.
class TabCloseButton : public HoverButton
{
    Q_OBJECT
public:
    explicit TabCloseButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One tab of the strip: icon, title, identical mark and close button.
class TabChip : public QWidget
{
    Q_OBJECT
public:
    explicit TabChip(QWidget *parent = nullptr);

    void setEntry(const TabStripEntry &entry, bool active);
    const TabStripEntry &entry() const { return m_entry; }
    bool isActive() const { return m_active; }
    bool isHovered() const { return m_hovered; }
    TabCloseButton *closeButton() const { return m_close; }

    QSize sizeHint() const override;

signals:
    void selected();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TabStripEntry m_entry;
    bool m_active = false;
    bool m_hovered = false;
    TabCloseButton *m_close;
    HoverFade *m_activeFade;
    HoverFade *m_hoverFade;
};

// The plus button at the end of the strip.
class NewTabButton : public HoverButton
{
    Q_OBJECT
public:
    explicit NewTabButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The row of tab chips under the top bar. It holds no tab state of its own:
// the window hands it the current list on every change.
class TabStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kMaxChipWidth = 260;

    explicit TabStrip(QWidget *parent = nullptr);

    void setTabs(const QVector<TabStripEntry> &entries, int currentIndex);
    int count() const { return m_chips.size(); }
    TabChip *chip(int index) const { return m_chips.value(index); }
    NewTabButton *newTabButton() const { return m_newTab; }

signals:
    void tabSelected(int index);
    void tabCloseRequested(int index);
    void newTabRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCurrentChip();

    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QVector<TabChip *> m_chips;
    NewTabButton *m_newTab;
    int m_currentIndex = -1;
};

} // namespace quorvane
