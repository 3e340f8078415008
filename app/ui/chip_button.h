#pragma once

#include "app/ui/plain_text_button.h"

namespace quorvane {

// The small text button of toolbars and the tour's bubble: a 12-pixel label of weight
// 500 with 12 x 6 pixels of padding and corners rounded by 4, its hover fading over
// 100 ms. A primary chip is filled with the accent colour (85 % while hovered) and
// has a white label; a secondary one is outlined, with a muted label, and takes the
// raised-surface colour while hovered.
class ChipButton : public HoverButton
{
    Q_OBJECT
public:
    ChipButton(const QString &label, bool primary, QWidget *parent = nullptr);
    bool isPrimary() const { return m_primary; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_primary;
};

} // namespace quorvane
