/*
 * Builds the options bar of the text diff, together with its algorithm menu and its view options
 * dialog. State flows one way: setState stores the options, flags and paths and lights the chips
 * to match. A click leaves that stored state alone and passes a changed copy to a handler, so a
 * chip changes only when setState is called again. The menu and the dialog report through the same
 * two handlers. While the dialog is open, validateIgnorePatterns decides whether its Apply button
 * can be used.
 */
#include "views/text/ignore_options_bar.h"

#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "engine/language_for_path.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

namespace quorvane {

namespace {

// Sized in pixels, not points, because the chips and the bar have fixed pixel heights.
QFont chipMonoFont(int px, int weight = QFont::Normal)
{
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

// Alpha is written as a fraction from 0 to 1, beside colour parts from 0 to 255: opaque red
// becomes "rgba(255,0,0,1)".
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

QString algorithmLabel(DiffAlgorithm algorithm)
{
    switch (algorithm) {
    case DiffAlgorithm::myers:
        return AppLocalizations::current().algorithmMyers();
    case DiffAlgorithm::patience:
        return AppLocalizations::current().algorithmPatience();
    case DiffAlgorithm::histogram:
        return AppLocalizations::current().algorithmHistogram();
    case DiffAlgorithm::semantic:
        return AppLocalizations::current().algorithmSemantic();
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so a
    // compiler can warn when a new enumerator lacks its case.
    return QString();
}

// One entry of the algorithm menu: check mark, name and description.
class AlgorithmMenuItem : public QWidget
{
public:
    // The parent has to be the menu itself, since painting and clicking both cast parentWidget()
    // to QMenu.
    AlgorithmMenuItem(QAction *action, const QString &name, const QString &description,
                      bool current, QWidget *parent)
        : QWidget(parent)
        , m_action(action)
    {
        const AppPalette &pal = AppPalette::of(palette());
        const bool enabled = action->isEnabled();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4, 12, 4);
        row->setSpacing(0);
        auto *check = new QLabel(current ? QStringLiteral("\u2713") : QString(), this);
        // The column keeps its width without a check mark, so the names of all entries line up.
        check->setFixedWidth(14);
        check->setFont(elementFont(10));
        check->setStyleSheet(QStringLiteral("color: %1").arg(css(pal.accent)));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *nameLabel = new QLabel(name, this);
        nameLabel->setFont(chipMonoFont(11, current ? QFont::DemiBold : QFont::Normal));
        nameLabel->setStyleSheet(
            QStringLiteral("color: %1")
                .arg(css(enabled ? pal.primaryText : withAlpha(pal.dimText, 0.55))));
        auto *descriptionLabel = new QLabel(description, this);
        descriptionLabel->setObjectName(QStringLiteral("description"));
        descriptionLabel->setFont(elementFont(10));
        descriptionLabel->setWordWrap(true);
        descriptionLabel->setStyleSheet(
            QStringLiteral("color: %1")
                .arg(css(enabled ? withAlpha(pal.mutedText, 0.75) : withAlpha(pal.dimText, 0.40))));
        texts->addWidget(nameLabel);
        texts->addWidget(descriptionLabel);
        row->addWidget(check, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        // 46 pixels, taller where a description wraps to more lines than fit.
        setFixedSize(320, std::max(46, row->totalHeightForWidth(320)));
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

protected:
    // The menu's current entry, reached by the keys or the pointer, is marked:
    // a widget entry gets no highlight of the menu's own.
    void paintEvent(QPaintEvent *) override
    {
        // Without a menu as parent, or while another entry is active, nothing is painted and the
        // labels stand on the plain menu background.
        const auto *menu = qobject_cast<QMenu *>(parentWidget());
        if (!menu || menu->activeAction() != m_action)
            return;
        const AppPalette &pal = AppPalette::of(palette());
        QPainter painter(this);
        painter.fillRect(rect(), fadedColor(pal.accent, 0.16));
        painter.fillRect(QRect(0, 0, 3, height()), pal.accent);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The item receives the release itself, so it has to trigger the action and close the menu
        // by hand. The action is triggered first, while the menu is still open. A disabled entry
        // or another mouse button does nothing.
        if (event->button() == Qt::LeftButton && m_action->isEnabled()) {
            m_action->trigger();
            if (auto *menu = qobject_cast<QMenu *>(parentWidget()))
                menu->close();
        }
    }

private:
    QAction *m_action;
};

// The quick reference beside the patterns field.
QWidget *patternQuickReference(QWidget *parent)
{
    // The colours come from the parent, as the panel does not exist yet.
    const AppPalette &pal = AppPalette::of(parent->palette());
    auto *panel = new QFrame(parent);
    // The style sheet below selects by this name, so the two must change together. The selector
    // keeps the background and border off the labels inside.
    panel->setObjectName(QStringLiteral("patternQuickReference"));
    panel->setFixedWidth(220);
    panel->setStyleSheet(
        QStringLiteral("#patternQuickReference { background: %1; border: 1px solid %2; }")
            .arg(css(pal.deepBackground), css(pal.border)));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(2);
    // Adds a heading and one line for each pair of pattern and meaning. It captures locals by
    // reference, which holds because it is called only before this function returns.
    auto section = [&](const QString &title, const QList<QPair<QString, QString>> &rows) {
        auto *heading = new QLabel(title, panel);
        QFont font = elementFont(8, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        heading->setFont(font);
        heading->setStyleSheet(QStringLiteral("color: %1; border: none").arg(css(pal.dimText)));
        layout->addWidget(heading);
        for (const auto &[pattern, meaning] : rows) {
            auto *line = new QHBoxLayout;
            auto *p = new QLabel(pattern, panel);
            // The fixed width lines up the meanings in a second column. Of the panel's 220 pixels,
            // 20 go to the margins and 88 to the pattern, which leaves at most 112 for the
            // meaning.
            p->setFixedWidth(88);
            p->setFont(chipMonoFont(9));
            p->setStyleSheet(QStringLiteral("color: %1; border: none").arg(css(pal.accent)));
            auto *m = new QLabel(meaning, panel);
            m->setFont(elementFont(9));
            m->setStyleSheet(QStringLiteral("color: %1; border: none").arg(css(pal.mutedText)));
            line->addWidget(p);
            line->addWidget(m, 1);
            layout->addLayout(line);
        }
    };
    section(QStringLiteral("EXAMPLES"),
            {{QStringLiteral("^\\s*//.*$"), QStringLiteral("comment lines (// ...)")},
             {QStringLiteral("^\\s*#.*$"), QStringLiteral("comment lines (# ...)")},
             {QStringLiteral("^\\s*$"), QStringLiteral("blank / whitespace-only")},
             {QStringLiteral("^\\d+"), QStringLiteral("lines starting w/ digit")},
             {QStringLiteral("version:.*"), QStringLiteral("lines with \"version:\"")}});
    layout->addSpacing(10);
    auto *divider = new QFrame(panel);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none").arg(css(pal.border)));
    layout->addWidget(divider);
    layout->addSpacing(10);
    // Two rows carry a second pattern inside the meaning text to save height: the \s row also
    // explains \d, and the \w row also explains the bar for "or".
    section(QStringLiteral("QUICK REFERENCE"),
            {{QStringLiteral("^"), QStringLiteral("start of line")},
             {QStringLiteral("$"), QStringLiteral("end of line")},
             {QStringLiteral("."), QStringLiteral("any character")},
             {QStringLiteral(".*"), QStringLiteral("anything (zero or more)")},
             {QStringLiteral("\\s"), QStringLiteral("whitespace  \\d   digit")},
             {QStringLiteral("\\w"), QStringLiteral("word char   |    or")},
             {QStringLiteral("(?i)"), QStringLiteral("case-insensitive flag")}});
    // The patterns are PCRE2 expressions; say where that differs from ECMAScript.
    auto *dialect =
        new QLabel(QStringLiteral("Patterns use PCRE2 syntax (not ECMAScript)."), panel);
    // The panel has a fixed width, so a long sentence has to wrap.
    dialect->setWordWrap(true);
    dialect->setFont(elementFont(9));
    dialect->setStyleSheet(QStringLiteral("color: %1; border: none").arg(css(pal.dimText)));
    layout->addSpacing(6);
    layout->addWidget(dialect);
    return panel;
}

} // namespace

// ---- chip -------------------------------------------------------------------------------

OptionToggleChip::OptionToggleChip(const QString &label, const QString &tooltip, QWidget *parent,
                                   bool trailingArrow)
    : HoverButton(parent)
    , m_trailingArrow(trailingArrow)
{
    setText(label);
    setToolTip(tooltip);
    // Reached by Tab; a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
    // The same 20 pixels that sizeHint reports.
    setFixedHeight(20);
}

void OptionToggleChip::setActive(bool active)
{
    m_active = active;
    update();
}

QSize OptionToggleChip::sizeHint() const
{
    // Measured in bold, the weight of an active chip, so a chip keeps its width when it is
    // switched on. The 16 is 8 pixels of padding on each side, and the arrow adds 12. A label 40
    // pixels wide gives 56, or 68 with the arrow.
    const QFontMetrics metrics(chipMonoFont(12, QFont::Bold));
    return QSize(metrics.horizontalAdvance(text()) + 16 + (m_trailingArrow ? 12 : 0), 20);
}

void OptionToggleChip::changeEvent(QEvent *event)
{
    // The cursor follows the enabled state, so it also changes when setState disables the moves
    // chip. The base class still gets the event afterwards.
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    HoverButton::changeEvent(event);
}

void OptionToggleChip::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor label, border, fill = Qt::transparent;
    int weight = QFont::Normal;
    // Disabled is tested before active, so a chip that is both looks disabled. This happens to the
    // moves chip when move detection is on and the semantic algorithm is chosen.
    if (!isEnabled()) {
        label = withAlpha(pal.dimText, 0.40);
        border = withAlpha(pal.border, 0.20);
    } else if (m_active) {
        label = pal.accent;
        border = withAlpha(pal.accent, 0.70);
        fill = withAlpha(pal.accent, hovered() ? 0.20 : 0.12);
        weight = QFont::Bold;
    } else {
        label = hovered() ? pal.primaryText : pal.mutedText;
        border = withAlpha(pal.border, hovered() ? 0.80 : 0.40);
        if (hovered())
            fill = pal.surfaceRaised;
    }
    // The half pixel inset puts the one-pixel outline on pixel centres. With antialiasing it would
    // otherwise blur over two rows of pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(border);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(label);
    painter.setFont(chipMonoFont(12, weight));
    // Matches the padding in sizeHint: a chip 68 pixels wide with an arrow loses 8 on the left and
    // 18 on the right, so 42 remain for a label of 40.
    QRect textRect = rect().adjusted(8, 0, m_trailingArrow ? -18 : -8, 0);
    painter.drawText(textRect, Qt::AlignCenter, text());
    if (m_trailingArrow) {
        painter.setFont(elementFont(10));
        // The arrow has a cell 14 pixels wide that ends 4 pixels before the right edge, inside the
        // 18 kept free of text above.
        painter.drawText(QRect(width() - 18, 0, 14, height()), Qt::AlignCenter,
                         QStringLiteral("\u25BE"));
    }
}

// ---- validation and dialog ------------------------------------------------------------------

std::optional<QString> validateIgnorePatterns(const QString &text)
{
    // Each line is a pattern of its own, and the first one that does not compile ends the search.
    // For the lines "^a", an empty one and "(b", the first passes, the second is skipped and the
    // third is reported. Empty text gives none.
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpression expression(line);
        if (!expression.isValid())
            return AppLocalizations::current().invalidPattern(line);
    }
    return std::nullopt;
}

// The dialog works on copies, so nothing reaches the bar while the user edits. The options are
// kept whole because options() hands them back with only the patterns replaced.
ViewOptionsDialog::ViewOptionsDialog(const DiffOptions &options, const ViewFlags &flags,
                                     QWidget *parent)
    : QDialog(parent)
    , m_options(options)
{
    setObjectName(QStringLiteral("viewOptionsDialog"));
    setWindowTitle(AppLocalizations::current().viewOptionsTitle());
    const AppPalette &pal = AppPalette::of(palette());
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(AppLocalizations::current().viewOptionsTitle(), this);
    title->setFont(elementFont(13, QFont::Bold));
    layout->addWidget(title);

    auto *checks = new QHBoxLayout;
    checks->setSpacing(32);
    auto *wrap = new QCheckBox(AppLocalizations::current().wrapLongLines(), this);
    auto *whitespace = new QCheckBox(AppLocalizations::current().showWhitespace(), this);
    wrap->setObjectName(QStringLiteral("wrapLongLines"));
    whitespace->setObjectName(QStringLiteral("showWhitespace"));
    wrap->setChecked(flags.wrapLongLines);
    whitespace->setChecked(flags.showWhitespace);
    m_wrap = wrap;
    m_whitespace = whitespace;
    checks->addWidget(wrap);
    checks->addWidget(whitespace);
    checks->addStretch(1);
    layout->addLayout(checks);
    layout->addSpacing(16);
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1").arg(css(pal.border)));
    layout->addWidget(divider);
    layout->addSpacing(12);
    auto *section = new QLabel(AppLocalizations::current().patternsSection().toUpper(), this);
    QFont sectionFont = elementFont(9, QFont::Bold);
    sectionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    section->setFont(sectionFont);
    section->setStyleSheet(QStringLiteral("color: %1").arg(css(pal.dimText)));
    layout->addWidget(section);
    layout->addSpacing(8);

    auto *row = new QHBoxLayout;
    auto *fieldColumn = new QVBoxLayout;
    m_patterns = new QPlainTextEdit(options.ignorePatterns, this);
    m_patterns->setObjectName(QStringLiteral("patternsField"));
    m_patterns->setPlaceholderText(AppLocalizations::current().patternsHint());
    m_patterns->setFont(chipMonoFont(12));
    // Both borders are one pixel wide, so gaining the focus changes the colour without moving the
    // text.
    m_patterns->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; } "
                                             "QPlainTextEdit:focus { border: 1px solid %2; }")
                                  .arg(css(pal.border), css(pal.accent)));
    m_validation = new QLabel(this);
    m_validation->setObjectName(QStringLiteral("patternValidation"));
    m_validation->setFont(elementFont(11));
    m_validation->setStyleSheet(QStringLiteral("color: %1").arg(css(pal.removedText)));
    // A hidden label and an enabled Apply button match the initial m_message of none. From there
    // revalidate acts on changes only.
    m_validation->hide();
    fieldColumn->addWidget(m_patterns, 1);
    fieldColumn->addSpacing(6);
    fieldColumn->addWidget(m_validation);
    row->addLayout(fieldColumn, 1);
    row->addSpacing(16);
    row->addWidget(patternQuickReference(this));
    layout->addLayout(row);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new PlainTextButton(AppLocalizations::current().cancel(), this);
    m_apply = new AccentButton(AppLocalizations::current().apply(), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_apply->setObjectName(QStringLiteral("applyButton"));
    actions->addWidget(m_cancel);
    actions->addWidget(m_apply);
    layout->addLayout(actions);
    // At this minimum of 608 pixels, the reference panel takes 220 and the gap 16, which leaves
    // 372 for the patterns field, less the layout's margins and spacing.
    setMinimumWidth(560 + 48);

    connect(m_patterns, &QPlainTextEdit::textChanged, this, &ViewOptionsDialog::revalidate);
    // Rejecting never emits accepted, the one signal openViewOptions listens to, so Cancel drops
    // the edits.
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QAbstractButton::clicked, this, &QDialog::accept);
}

// Runs on each change of the text. Typing "(a" shows a message and disables Apply; adding ")"
// makes the pattern compile, hides the message and enables Apply again.
void ViewOptionsDialog::revalidate()
{
    const std::optional<QString> message = validateIgnorePatterns(m_patterns->toPlainText());
    // Equal also covers none on both sides, so typing valid patterns touches neither the label nor
    // the button.
    if (message == m_message)
        return;
    m_message = message;
    m_validation->setText(message.value_or(QString()));
    m_validation->setVisible(message.has_value());
    m_apply->setEnabled(!message);
}

ViewFlags ViewOptionsDialog::flags() const
{
    // The values are matched by position, so their order has to follow the fields of ViewFlags:
    // wrapLongLines, then showWhitespace.
    return ViewFlags{m_wrap->isChecked(), m_whitespace->isChecked()};
}

DiffOptions ViewOptionsDialog::options() const
{
    // The text goes out exactly as typed, with blank lines and outer spaces, although the
    // validation trims each line before testing it.
    return m_options.copyWith({.ignorePatterns = m_patterns->toPlainText()});
}

// ---- bar --------------------------------------------------------------------------------

IgnoreOptionsBar::IgnoreOptionsBar(OptionsHandler onOptionsChanged, FlagsHandler onViewFlagsChanged,
                                   QWidget *parent)
    : QWidget(parent)
    , m_onOptionsChanged(std::move(onOptionsChanged))
    , m_onViewFlagsChanged(std::move(onViewFlagsChanged))
{
    setObjectName(QStringLiteral("ignoreBar"));
    setFixedHeight(28);
    auto *layout = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the chips off the border line that paintEvent draws in the last
    // pixel row.
    layout->setContentsMargins(12, 0, 12, 1);
    layout->setSpacing(6);
    // The name becomes the object name, which is the key chip() searches by.
    auto make = [this](const char *name, const QString &label, const QString &tip,
                       bool arrow = false) {
        auto *chip = new OptionToggleChip(label, tip, this, arrow);
        chip->setObjectName(QLatin1String(name));
        return chip;
    };
    m_case = make("ignoreCaseChip", QStringLiteral("aA"),
                  AppLocalizations::current().ignoreCaseTooltip());
    m_lineEndings = make("ignoreLineEndingsChip", QStringLiteral("\u00B6"),
                         AppLocalizations::current().ignoreLineEndingsTooltip());
    m_trailing = make("ignoreTrailingWhitespaceChip", QStringLiteral("\u00B7\u23B5"),
                      AppLocalizations::current().ignoreTrailingWhitespaceTooltip());
    m_allWhitespace = make("ignoreAllWhitespaceChip", QStringLiteral("\u23B5\u23B5"),
                           AppLocalizations::current().ignoreAllWhitespaceTooltip());
    // The label starts empty, since it depends on the chosen algorithm. setState fills it in.
    m_algorithm = make("algorithmChooser", QString(), QStringLiteral("Diff algorithm"), true);
    m_moves = make("movesChip", AppLocalizations::current().movesChip(),
                   AppLocalizations::current().movesTooltip());
    // This is a plain button and not an OptionToggleChip, so chip() does not find it by its name.
    auto *clear = new PlainTextButton(AppLocalizations::current().clearAnchorsButton(), this);
    clear->setObjectName(QStringLiteral("clearAnchorsButton"));
    clear->setToolTip(AppLocalizations::current().clearAnchorsTooltip());
    clear->setColor(AppPalette::of(palette()).accent);
    clear->setFont(elementFont(10, QFont::DemiBold));
    m_clearAnchors = clear;
    m_viewOptions = make("viewOptionsChip", AppLocalizations::current().optionsChip(),
                         AppLocalizations::current().optionsChipTooltip());
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &IgnoreOptionsBar::retranslate);

    // The frame only reserves a place of 1 by 14 pixels in the layout. paintEvent colours it,
    // which is why each one is remembered in m_dividerAfter.
    auto divider = [this, layout] {
        layout->addSpacing(8);
        auto *line = new QFrame(this);
        line->setFixedSize(1, 14);
        line->setObjectName(QStringLiteral("optionsDivider"));
        layout->addWidget(line);
        m_dividerAfter.append(line);
        layout->addSpacing(8);
    };
    for (OptionToggleChip *chip : {m_case, m_lineEndings, m_trailing, m_allWhitespace})
        layout->addWidget(chip);
    divider();
    layout->addWidget(m_algorithm);
    divider();
    layout->addWidget(m_moves);
    divider();
    layout->addWidget(m_clearAnchors);
    layout->addWidget(m_viewOptions);
    layout->addStretch(1);

    // Makes a click handler for one boolean field of DiffOptions, given as a member pointer. With
    // ignoreCase off, a click sends a copy with ignoreCase on, while m_options keeps it off until
    // setState brings the new value back.
    auto toggle = [this](auto field) {
        return [this, field] {
            DiffOptions next = m_options;
            next.*field = !(m_options.*field);
            m_onOptionsChanged(next);
        };
    };
    connect(m_case, &QAbstractButton::clicked, this, toggle(&DiffOptions::ignoreCase));
    connect(m_lineEndings, &QAbstractButton::clicked, this,
            toggle(&DiffOptions::ignoreLineEndings));
    connect(m_trailing, &QAbstractButton::clicked, this,
            toggle(&DiffOptions::ignoreTrailingWhitespace));
    connect(m_allWhitespace, &QAbstractButton::clicked, this,
            toggle(&DiffOptions::ignoreAllWhitespace));
    connect(m_moves, &QAbstractButton::clicked, this, toggle(&DiffOptions::detectMoves));
    connect(m_algorithm, &QAbstractButton::clicked, this, [this] { openAlgorithmMenu(); });
    connect(m_viewOptions, &QAbstractButton::clicked, this, [this] { openViewOptions(); });
    // Sends an empty anchor list. The button hides once setState receives options without anchors.
    connect(m_clearAnchors, &QAbstractButton::clicked, this,
            [this] { m_onOptionsChanged(m_options.copyWith({.anchors = QList<AnchorPair>()})); });
}

// Calls neither handler, so it can be called from inside one without starting a loop. The stored
// copies are what later clicks, the menu and the dialog start from.
void IgnoreOptionsBar::setState(const DiffOptions &options, const ViewFlags &flags,
                                const QString &leftPath, const QString &rightPath)
{
    m_options = options;
    m_flags = flags;
    m_leftPath = leftPath;
    m_rightPath = rightPath;
    m_case->setActive(options.ignoreCase);
    m_lineEndings->setActive(options.ignoreLineEndings);
    m_trailing->setActive(options.ignoreTrailingWhitespace);
    m_allWhitespace->setActive(options.ignoreAllWhitespace);
    m_algorithm->setText(algorithmLabel(options.algorithm));
    // Histogram counts as the normal choice here, so the chooser lights up for the other three.
    m_algorithm->setActive(options.algorithm != DiffAlgorithm::histogram);
    // The algorithm names differ in width, so the layout has to ask for the size hint again.
    m_algorithm->updateGeometry();
    m_moves->setActive(options.detectMoves);
    // Only the chip is disabled. detectMoves keeps its value in the options, so the chip looks as
    // before when another algorithm is chosen.
    m_moves->setEnabled(options.algorithm != DiffAlgorithm::semantic);
    // Lit when at least one setting of the dialog is in use, so that this can be seen without
    // opening it.
    m_viewOptions->setActive(flags.wrapLongLines || flags.showWhitespace ||
                             !options.ignorePatterns.isEmpty());
    m_clearAnchors->setVisible(!options.anchors.isEmpty());
    update();
}

OptionToggleChip *IgnoreOptionsBar::chip(const QString &name) const
{
    // Gives null when no chip has this name.
    return findChild<OptionToggleChip *>(name);
}

// One side with a supported language is enough. The left path is tried first, so it wins when the
// two sides have different supported languages.
std::optional<QString> IgnoreOptionsBar::semanticLanguage() const
{
    const std::optional<QString> left = languageForPath(m_leftPath);
    if (isSemanticLanguage(left))
        return left;
    const std::optional<QString> right = languageForPath(m_rightPath);
    if (isSemanticLanguage(right))
        return right;
    return std::nullopt;
}

void IgnoreOptionsBar::chooseAlgorithm(DiffAlgorithm algorithm)
{
    // The language is worked out from the current paths at each choice, and only for the semantic
    // algorithm. The others pass none.
    const std::optional<QString> language =
        algorithm == DiffAlgorithm::semantic ? semanticLanguage() : std::nullopt;
    m_onOptionsChanged(m_options.copyWith({.algorithm = algorithm, .semanticLanguage = language}));
}

// Runs on localeChanged. The four ignore chips show symbols, so only their tips change, while the
// other labels are set again.
void IgnoreOptionsBar::retranslate()
{
    m_case->setToolTip(AppLocalizations::current().ignoreCaseTooltip());
    m_lineEndings->setToolTip(AppLocalizations::current().ignoreLineEndingsTooltip());
    m_trailing->setToolTip(AppLocalizations::current().ignoreTrailingWhitespaceTooltip());
    m_allWhitespace->setToolTip(AppLocalizations::current().ignoreAllWhitespaceTooltip());
    m_moves->setText(AppLocalizations::current().movesChip());
    m_moves->setToolTip(AppLocalizations::current().movesTooltip());
    m_clearAnchors->setText(AppLocalizations::current().clearAnchorsButton());
    m_clearAnchors->setToolTip(AppLocalizations::current().clearAnchorsTooltip());
    m_viewOptions->setText(AppLocalizations::current().optionsChip());
    m_viewOptions->setToolTip(AppLocalizations::current().optionsChipTooltip());
    m_algorithm->setText(algorithmLabel(m_options.algorithm));
    // The new texts may be wider or narrower. The casts give the list one element type, as
    // m_clearAnchors is not a chip.
    for (QWidget *chip :
         {static_cast<QWidget *>(m_moves), static_cast<QWidget *>(m_clearAnchors),
          static_cast<QWidget *>(m_viewOptions), static_cast<QWidget *>(m_algorithm)})
        chip->updateGeometry();
}

QMenu *IgnoreOptionsBar::openAlgorithmMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("algorithmMenu"));
    // The menu is deleted once closed, so each opening builds a new one from the current options
    // and paths. Don't keep the returned pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The same width as the fixed size of AlgorithmMenuItem.
    menu->setFixedWidth(320);
    const std::optional<QString> language = semanticLanguage();
    struct Entry
    {
        DiffAlgorithm algorithm;
        QString description;
        bool enabled;
    };
    // Entries appear in this order. Semantic stays listed when neither path has a supported
    // language, but it is disabled and its description changes to semanticUnavailable.
    const Entry entries[] = {
        {DiffAlgorithm::myers, AppLocalizations::current().myersDescription(), true},
        {DiffAlgorithm::patience, AppLocalizations::current().patienceDescription(), true},
        {DiffAlgorithm::histogram, AppLocalizations::current().histogramDescription(), true},
        {DiffAlgorithm::semantic,
         language ? AppLocalizations::current().semanticDescription()
                  : AppLocalizations::current().semanticUnavailable(),
         language.has_value()},
    };
    QPointer<IgnoreOptionsBar> self(this);
    for (const Entry &entry : entries) {
        if (entry.algorithm == DiffAlgorithm::semantic)
            menu->addSeparator();
        auto *action = new QWidgetAction(menu);
        action->setObjectName(diffAlgorithmName(entry.algorithm));
        action->setText(algorithmLabel(entry.algorithm));
        // This has to come before the item is built, because AlgorithmMenuItem reads the state in
        // its constructor to pick its colours and cursor.
        action->setEnabled(entry.enabled);
        action->setDefaultWidget(
            new AlgorithmMenuItem(action, algorithmLabel(entry.algorithm), entry.description,
                                  entry.algorithm == m_options.algorithm, menu));
        // The lambda runs after this function has returned and the entries array is gone, so it
        // captures the value and not the entry.
        const DiffAlgorithm algorithm = entry.algorithm;
        connect(action, &QAction::triggered, this, [self, algorithm] {
            if (self)
                self->chooseAlgorithm(algorithm);
        });
        menu->addAction(action);
    }
    // The items paint their own highlight from the menu's active action. When that moves, both the
    // old and the new item need a repaint, so all are updated. The cast skips the separator, which
    // has no widget.
    connect(menu, &QMenu::hovered, menu, [menu] {
        for (QAction *action : menu->actions()) {
            if (auto *widgetAction = qobject_cast<QWidgetAction *>(action))
                widgetAction->defaultWidget()->update();
        }
    });
    // The menu opens with its corner on the top left of the chooser, so it covers the chip. popup
    // returns at once.
    menu->popup(m_algorithm->mapToGlobal(QPoint(0, 0)));
    return menu;
}

ViewOptionsDialog *IgnoreOptionsBar::openViewOptions()
{
    auto *dialog = new ViewOptionsDialog(m_options, m_flags, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<IgnoreOptionsBar> self(this);
    // Deletion on close waits for the event loop, so the dialog can still be read while accepted
    // is handled.
    connect(dialog, &QDialog::accepted, this, [self, dialog] {
        if (!self)
            return;
        // Apply reports both parts, even those left unchanged, with the flags first. The options
        // build on the copy taken when the dialog opened.
        self->m_onViewFlagsChanged(dialog->flags());
        self->m_onOptionsChanged(dialog->options());
    });
    // Shows the dialog as window modal and returns at once, so the result arrives through accepted
    // and not as a return value.
    dialog->open();
    return dialog;
}

void IgnoreOptionsBar::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), pal.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), pal.border);
    // The lines are drawn at the places the layout gave the divider frames, so they move along
    // when a label changes its width.
    for (QWidget *divider : m_dividerAfter)
        if (divider->isVisible())
            painter.fillRect(divider->geometry(), pal.border);
}

} // namespace quorvane
