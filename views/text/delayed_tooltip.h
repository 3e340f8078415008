#pragma once

#include <QObject>
#include <QString>

class QTimer;
class QWidget;

namespace quorvane {

// Shows a widget's tooltip after a delay of its own: the application's tooltip
// delay is one style hint for every widget, and the diff view's elements wait
// 400, 500 or 600 ms. The widget's own tooltip events are swallowed.
class DelayedToolTip : public QObject
{
    Q_OBJECT
public:
    DelayedToolTip(QWidget *widget, int delayMs);
    void setText(const QString &text) { m_text = text; }
    QString text() const { return m_text; }
    int delayMs() const { return m_delayMs; }
    // The pending or shown tip: true between the wait's start and the leave.
    bool waiting() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    QTimer *m_timer;
    QString m_text;
    int m_delayMs;
};

} // namespace quorvane
