#pragma once

#include <QWidget>

namespace quorvane {

class HoverFade;

// Paints a soft shadow under a rounded box: `blur` pixels of fade, moved down by `dy`.
void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color,
                    qreal blur, qreal dy);

// The whole-area prompt of the start screen while items are dragged over it.
class DropPrompt : public QWidget
{
    Q_OBJECT
public:
    explicit DropPrompt(QWidget *parent = nullptr);
    static QString title() { return QStringLiteral("DROP TO COMPARE"); }
    static QString hint()
    {
        return QStringLiteral("Drop 1 item to open as left side \u00b7 Drop 2 to compare directly");
    }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The label pill in the middle of the lit half of a two-sided drop area.
class DropHalfLabel : public QWidget
{
    Q_OBJECT
public:
    DropHalfLabel(const QString &label, char32_t icon, QWidget *parent = nullptr);
    const QString &label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    char32_t m_icon;
};

// The centred message after a rejected drop.
class DropErrorPill : public QWidget
{
    Q_OBJECT
public:
    explicit DropErrorPill(QWidget *parent = nullptr);
    void setMessage(const QString &message);
    const QString &message() const { return m_message; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_message;
};

// One half of the two-sided overlay; lit with a fade while the pointer is over it.
class DropHalfRegion : public QWidget
{
    Q_OBJECT
public:
    DropHalfRegion(const QString &label, char32_t icon, QWidget *parent = nullptr);
    void setActive(bool active);
    bool isActive() const;
    void setLabel(const QString &label);
    DropHalfLabel *pill() const { return m_pill; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePill();

    DropHalfLabel *m_pill;
    char32_t m_icon;
    HoverFade *m_fade;
};

// The overlay of the two-sided drop area: two equal halves, the one under the pointer lit.
class DropOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit DropOverlay(QWidget *parent = nullptr);
    void setLeftActive(bool leftActive);
    bool leftActive() const { return m_leftActive; }
    DropHalfRegion *leftRegion() const { return m_left; }
    DropHalfRegion *rightRegion() const { return m_right; }

private:
    void retranslate();

    DropHalfRegion *m_left;
    DropHalfRegion *m_right;
    bool m_leftActive = true;
};

} // namespace quorvane
