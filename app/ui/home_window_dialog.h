#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class QHBoxLayout;
class QLabel;

namespace quorvane {

class AccentButton;
class PlainTextButton;

// A modal dialog drawn inside a window: a dimming barrier over the whole
// window and a card in its middle. It takes the keyboard focus while open, so
// the window's own shortcuts do not fire under it. Results are delivered
// through finished(); -1 means dismissed without an answer.
class OverlayDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDismissed = -1;

    explicit OverlayDialog(QWidget *parent = nullptr);

    // A click on the barrier dismisses the dialog when this is set; Esc always does.
    void setDismissible(bool on) { m_dismissible = on; }
    bool isDismissible() const { return m_dismissible; }
    // When set, the dialog hides instead of deleting itself when it finishes.
    void setReusable(bool on) { m_reusable = on; }

    // Shows the dialog over the top-level window of `context`.
    void openOver(QWidget *context);
    void done(int result);
    bool isOpen() const { return isVisible(); }

    QWidget *card() const { return m_card; }
    // The title, body and button rows that most dialogs use.
    QLabel *addTitle(const QString &text, int weight);
    // `colorRole` names a palette colour ("primaryText", "mutedText", "dimText"), so
    // the text follows a theme change while the dialog exists.
    QLabel *addBody(const QString &text, const QString &colorRole);
    // Adds content to the card with margins; labels carrying a "paletteRole"
    // property take that palette colour.
    void addSection(QWidget *content, const QMargins &margins);
    void restyle();
    // A row of buttons at the bottom right, each ending the dialog with its result.
    PlainTextButton *addButton(const QString &label, const QColor &color, int result,
                               std::optional<int> weight = std::nullopt);
    // The filled primary button of the row, ending the dialog with its result.
    AccentButton *addAccentButton(const QString &label, int result);
    QList<PlainTextButton *> buttons() const { return m_buttons; }
    // The button Enter presses when the focus is on no button: the row's
    // emphasised one (bold or filled).
    QAbstractButton *defaultButton() const { return m_defaultButton; }
    PlainTextButton *button(const QString &label) const;

    // The dialog open over a window, or null.
    static OverlayDialog *openDialogOf(const QWidget *window);

signals:
    void finished(int result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

    QVBoxLayout *cardLayout() const { return m_cardLayout; }

private:
    void fitToWindow();
    QHBoxLayout *buttonRow();

    QWidget *m_card;
    QVBoxLayout *m_cardLayout;
    QHBoxLayout *m_buttonRow = nullptr;
    QList<PlainTextButton *> m_buttons;
    QPointer<QAbstractButton> m_defaultButton;
    QPointer<QWidget> m_host;
    bool m_dismissible = true;
    bool m_reusable = false;
};

} // namespace quorvane
