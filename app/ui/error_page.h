#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quorvane {

// A screen's failure page: an error icon centred above the message, which wraps,
// shows as plain text and can be selected for copying, and whatever the screen
// adds below it (a retry button).
class ErrorPage : public QWidget
{
public:
    explicit ErrorPage(QWidget *parent, int iconPixelSize = 32, qreal textPixelSize = 12);

    QLabel *textLabel() const { return m_text; }
    void addBelow(QWidget *widget);
    // The message, with icon and text in the colour.
    void showError(const QString &message, const QColor &color);

private:
    QVBoxLayout *m_column;
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace quorvane
