#pragma once

#include <QWidget>

namespace quorvane {

// A widget that covers its parent window completely and keeps doing so as the
// window is resized: the full pages and the overlays drawn over the home window.
class WindowLayer : public QWidget
{
    Q_OBJECT
public:
    explicit WindowLayer(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace quorvane
