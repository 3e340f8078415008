#pragma once

#include "app/ui/plain_text_button.h"

namespace quorvane {

// The filled primary button: white label on the accent colour.
class AccentButton : public HoverButton
{
    Q_OBJECT
public:
    explicit AccentButton(const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The filled primary button with an icon before its label.
class AccentIconButton : public HoverButton
{
    Q_OBJECT
public:
    AccentIconButton(char32_t icon, const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
};

// A pill that offers to try a failed step again; turns solid while hovered.
class RetryPillButton : public HoverButton
{
    Q_OBJECT
public:
    explicit RetryPillButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A small refresh icon that lights up in the accent colour while hovered.
class RefreshIconButton : public HoverButton
{
    Q_OBJECT
public:
    explicit RefreshIconButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The narrow button between two path bars that exchanges the two sides.
class SwapSidesButton : public HoverButton
{
    Q_OBJECT
public:
    explicit SwapSidesButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(28, 40); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvane
