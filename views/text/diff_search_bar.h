#pragma once

#include "app/ui/plain_text_button.h"
#include "views/text/diff_line.h"

#include <QWidget>

class QLabel;

namespace quorvane {

class BareLineEdit;
class DelayedToolTip;

// A 14-pixel icon with 4 pixels around it: muted when enabled, faint when not.
class SmallIconButton : public HoverButton
{
    Q_OBJECT
public:
    SmallIconButton(char32_t icon, const QString &tooltip, QWidget *parent = nullptr);
    void setColours(const DiffLineColours &colours);
    QColor iconColour() const;
    QString toolTipText() const;
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
    DiffLineColours m_colours;
    DelayedToolTip *m_tip;
};

// The search field of one side, over its pane: icon, field, hit position and
// the previous, next and close buttons.
class DiffSearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit DiffSearchBar(QWidget *parent = nullptr);

    void setColours(const DiffLineColours &colours);
    // The side's hits: their number and the current one's index (-1 for none).
    void setHits(int count, int current);

    BareLineEdit *field() const { return m_field; }
    QLabel *status() const { return m_status; }
    SmallIconButton *previousButton() const { return m_previous; }
    SmallIconButton *nextButton() const { return m_next; }
    SmallIconButton *closeButton() const { return m_close; }

signals:
    void textEdited(const QString &text);
    void stepRequested(int delta);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshStatus();

    DiffLineColours m_colours;
    BareLineEdit *m_field;
    QLabel *m_status;
    SmallIconButton *m_previous;
    SmallIconButton *m_next;
    SmallIconButton *m_close;
    int m_count = 0;
    int m_current = -1;
};

} // namespace quorvane
