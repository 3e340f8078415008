/*
 * Declares the strip that shows the encoding and line ending of both sides of a comparison.
 * EncodingBar holds two EncodingPicker widgets and takes the state of both sides in one setState
 * call. A picker reports a different encoding through the ChoiceHandler it was built with.
 */
#pragma once

#include "app/ui/plain_text_button.h"

#include <QWidget>
#include <functional>
#include <optional>

class QMenu;

namespace quorvane {

// One side's encoding and line ending; a click offers another encoding.
class EncodingPicker : public HoverButton
{
    Q_OBJECT
public:
    using ChoiceHandler = std::function<void(const std::optional<QString> &encoding)>;

    // The handler receives an optional, so it has to accept none as well as a named encoding.
    EncodingPicker(ChoiceHandler onChoice, QWidget *parent = nullptr);

    void setState(const std::optional<QString> &encoding, const std::optional<QString> &lineEnding,
                  const std::optional<QString> &chosen);
    QString labelText() const;
    // The encoding menu at pos (non-blocking); picking another entry calls the handler.
    QMenu *openMenu(const QPoint &globalPos);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ChoiceHandler m_onChoice;
    // None and an empty string are different values in these three fields.
    std::optional<QString> m_encoding;
    std::optional<QString> m_lineEnding;
    std::optional<QString> m_chosen;
};

class EncodingBar : public QWidget
{
    Q_OBJECT
public:
    // ChoiceHandler carries no side, so each side gets a handler of its own.
    EncodingBar(EncodingPicker::ChoiceHandler onLeft, EncodingPicker::ChoiceHandler onRight,
                QWidget *parent = nullptr);

    void setState(const std::optional<QString> &leftEncoding,
                  const std::optional<QString> &rightEncoding,
                  const std::optional<QString> &leftLineEnding,
                  const std::optional<QString> &rightLineEnding,
                  const std::optional<QString> &leftChosen,
                  const std::optional<QString> &rightChosen);
    // True gives the left picker and false the right one.
    EncodingPicker *picker(bool left) const { return left ? m_left : m_right; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    EncodingPicker *m_left;
    EncodingPicker *m_right;
};

} // namespace quorvane
