#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <optional>

namespace quorvane {

// A text style as the shared elements use it: a font and a colour.
struct TextStyle
{
    QFont font;
    QColor color;
    bool operator==(const TextStyle &other) const
    {
        return font == other.font && color == other.color;
    }
};

// Measures `text` as one unbounded line in `font` scaled by `textScale`.
qreal measureLine(const QString &text, const QFont &font, qreal textScale = 1.0);

// Cuts `text` at its start so that "…" plus the longest tail fits in `maxWidth`: the end of
// a path is the part that tells paths apart. Answers the text whole when it fits and the
// empty text when even the ellipsis does not.
QString cutTextAtStart(const QString &text, const QFont &font, qreal maxWidth,
                       qreal textScale = 1.0);

// One line of text cut with an ellipsis at its start, or a placeholder when the text is
// empty. Takes the full width it is given and the height of its line.
class EllipsisText : public QWidget
{
    Q_OBJECT
public:
    explicit EllipsisText(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setStyle(const TextStyle &style);
    void setPlaceholder(const QString &placeholder);
    void setPlaceholderStyle(const std::optional<TextStyle> &style);
    void setTextScale(qreal scale);

    const QString &text() const { return m_text; }
    // The text as last laid out (after the cut), for tests and accessibility.
    QString shownText() const;
    // How many times the line was laid out; changes of the inputs lay it out again.
    int layoutCount() const { return m_layoutCount; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void invalidate();
    void ensureLayout() const;
    QFont scaledFont(const QFont &font) const;
    const TextStyle &effectiveStyle() const;

    QString m_text;
    TextStyle m_style;
    QString m_placeholder;
    std::optional<TextStyle> m_placeholderStyle;
    qreal m_textScale = 1.0;

    mutable bool m_dirty = true;
    mutable int m_laidOutWidth = -1;
    mutable int m_layoutCount = 0;
    mutable std::unique_ptr<QTextLayout> m_line;
    mutable QString m_shown;
};

} // namespace quorvane
