#pragma once

#include "app/ui/plain_text_button.h"
#include "engine/diff_model.h"

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QPlainTextEdit;

namespace quorvane {

struct DiffLineColours;

// Display flags of the text screen; only showWhitespace reaches the diff view.
struct ViewFlags
{
    bool wrapLongLines = false;
    bool showWhitespace = false;

    friend bool operator==(const ViewFlags &, const ViewFlags &) = default;
};

// A small toggle of the options bar: disabled, active (lit) or inactive.
class OptionToggleChip : public HoverButton
{
    Q_OBJECT
public:
    OptionToggleChip(const QString &label, const QString &tooltip, QWidget *parent = nullptr,
                     bool trailingArrow = false);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_active = false;
    bool m_trailingArrow = false;
};

// "Invalid pattern: " and the first line that does not compile, or none.
std::optional<QString> validateIgnorePatterns(const QString &text);

class ViewOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    ViewOptionsDialog(const DiffOptions &options, const ViewFlags &flags,
                      QWidget *parent = nullptr);

    QPlainTextEdit *patternsField() const { return m_patterns; }
    QLabel *validationLabel() const { return m_validation; }
    QAbstractButton *applyButton() const { return m_apply; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    QAbstractButton *wrapCheckbox() const { return m_wrap; }
    QAbstractButton *whitespaceCheckbox() const { return m_whitespace; }

    ViewFlags flags() const;
    DiffOptions options() const;

private:
    void revalidate();

    DiffOptions m_options;
    QAbstractButton *m_wrap;
    QAbstractButton *m_whitespace;
    QPlainTextEdit *m_patterns;
    QLabel *m_validation;
    QAbstractButton *m_cancel;
    QAbstractButton *m_apply;
    std::optional<QString> m_message;
};

// The 28-pixel bar above the diff view: ignore toggles, the algorithm chooser,
// move detection, clearing anchors and the view options.
class IgnoreOptionsBar : public QWidget
{
    Q_OBJECT
public:
    using OptionsHandler = std::function<void(const DiffOptions &)>;
    using FlagsHandler = std::function<void(const ViewFlags &)>;

    IgnoreOptionsBar(OptionsHandler onOptionsChanged, FlagsHandler onViewFlagsChanged,
                     QWidget *parent = nullptr);

    void setState(const DiffOptions &options, const ViewFlags &flags, const QString &leftPath,
                  const QString &rightPath);

    OptionToggleChip *chip(const QString &name) const;
    // The semantic language of the pair, as the algorithm menu offers it.
    std::optional<QString> semanticLanguage() const;
    // Opens the algorithm menu (non-blocking); the chosen entry applies.
    QMenu *openAlgorithmMenu();
    // Opens the view options dialog (non-blocking); Apply applies.
    ViewOptionsDialog *openViewOptions();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void chooseAlgorithm(DiffAlgorithm algorithm);
    // The labels and tips again, in the language now in effect.
    void retranslate();

    OptionsHandler m_onOptionsChanged;
    FlagsHandler m_onViewFlagsChanged;
    DiffOptions m_options;
    ViewFlags m_flags;
    QString m_leftPath;
    QString m_rightPath;
    OptionToggleChip *m_case;
    OptionToggleChip *m_lineEndings;
    OptionToggleChip *m_trailing;
    OptionToggleChip *m_allWhitespace;
    OptionToggleChip *m_algorithm;
    OptionToggleChip *m_moves;
    QAbstractButton *m_clearAnchors;
    OptionToggleChip *m_viewOptions;
    QList<QWidget *> m_dividerAfter;
};

} // namespace quorvane
