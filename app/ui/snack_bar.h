#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QTimer;

namespace quorvane {

// A floating message at the bottom of the window that goes away by itself. A new message
// replaces the one shown.
class SnackBar : public QWidget
{
    Q_OBJECT
public:
    SnackBar(QWidget *window, const QString &text, int durationMs,
             std::optional<QColor> background);
    const QString &text() const { return m_text; }
    int durationMs() const { return m_durationMs; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QString m_text;
    int m_durationMs;
    std::optional<QColor> m_background;
};

// Shows `text` over the window of `context` for `durationMs`; the surface colour unless
// another background is given. Answers the message (owned by the window).
SnackBar *showSnackBar(QWidget *context, const QString &text, int durationMs,
                       std::optional<QColor> background = std::nullopt);

// The message currently shown over the window of `context`, if any.
SnackBar *currentSnackBar(QWidget *context);

} // namespace quorvane
