/*
 * Paints and wires the controls for a set of diff options. A user action leaves m_shown as it is
 * and emits optionsChanged with a changed copy; the control itself may already show the new state,
 * and the owner's call of setOptions() brings m_shown and all controls into line. That way back
 * must not report again, so setOptions() blocks the signals of the check rows and the text field,
 * while the segmented row emits only on a mouse release.
 */
#include "app/ui/settings/diff_options_panel.h"

#include "app/ui/app_palette.h"
#include "app/ui/settings_elements.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kBox = 16;
constexpr int kBoxGap = 8;

// The segments in their order; `semantic` has none.
const QVector<DiffAlgorithm> &segmentAlgorithms()
{
    static const QVector<DiffAlgorithm> algorithms{DiffAlgorithm::myers, DiffAlgorithm::patience,
                                                   DiffAlgorithm::histogram};
    return algorithms;
}

// An algorithm without a segment lights up histogram: for `semantic`, indexOf() gives -1 and the
// result is 2. The options shown still hold `semantic` until a segment is clicked.
int segmentOf(DiffAlgorithm algorithm)
{
    const int index = int(segmentAlgorithms().indexOf(algorithm));
    return index >= 0 ? index : int(segmentAlgorithms().indexOf(DiffAlgorithm::histogram));
}

} // namespace

// --- OptionCheckRow ---

OptionCheckRow::OptionCheckRow(const QString &label, QWidget *parent)
    : HoverButton(parent)
{
    setText(label);
    setCheckable(true);
    setFont(elementFont(12));
    // Focus arrives by Tab only, so a click on a row does not take it from the patterns field.
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The label starts at x = 24, so a row 320 wide leaves it 296; the minimum of 10 keeps the width
// positive in very narrow rows. The height is just a large bound for wrapped text.
// heightForWidth() and paintEvent() both use this rectangle, so text wraps at the same width when
// measured and when drawn.
QRectF OptionCheckRow::labelRect(int width) const
{
    return QRectF(kBox + kBoxGap, 0, qMax(10, width - kBox - kBoxGap), 10000);
}

int OptionCheckRow::heightForWidth(int width) const
{
    const QRect text = QFontMetrics(font()).boundingRect(labelRect(width).toRect(),
                                                         Qt::TextWordWrap, this->text());
    // The 8 is a margin of 4 above and below, matching the shift by 4 in paintEvent(). A text 15
    // high gives 24, as the box is the taller part; one 30 high gives 38.
    return qMax(kBox, text.height()) + 8;
}

QSize OptionCheckRow::sizeHint() const
{
    return {320, heightForWidth(320)};
}

QSize OptionCheckRow::minimumSizeHint() const
{
    return {120, kBox + 8};
}

void OptionCheckRow::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int firstLine = QFontMetrics(font()).height();
    // Centres the box on the first line of text, not on the whole row. With a line height of 20
    // the box runs from 6.5 to 21.5 and the line from 4 to 24, both centred on 14.
    const QRectF box(0.5, 4 + (firstLine - kBox) / 2.0 + 0.5, kBox - 1, kBox - 1);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accent);
        p.drawRoundedRect(box, 3, 3);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[3] = {box.topLeft() + QPointF(3.5, 8), box.topLeft() + QPointF(6.5, 11),
                                 box.topLeft() + QPointF(12, 4.5)};
        p.drawPolyline(tick, 3);
    } else {
        p.setPen(QPen(hovered() ? pal.primaryText : pal.mutedText, 1.5));
        p.setBrush(Qt::NoBrush);
        // Horizontally the inset outline runs from 1 to 15, so its stroke of 1.5 covers 0.25 to
        // 15.75 and stays within the 16 pixels of the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    p.setPen(pal.primaryText);
    p.setFont(font());
    p.drawText(labelRect(width()).translated(0, 4),
               int(Qt::TextWordWrap) | Qt::AlignLeft | Qt::AlignTop, text());
}

// --- SegmentedChoice ---

SegmentedChoice::SegmentedChoice(const QStringList &labels, QWidget *parent)
    : QWidget(parent)
    , m_labels(labels)
{
    setFont(elementFont(12));
    // Without tracking, move events come only while a button is held, and hovering would not show.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Emits nothing, so the owner can show a value without it coming back as a choice.
void SegmentedChoice::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    update();
}

// Segments share the width equally, so the widest label sets the size of each: three labels, the
// widest 60, give 3 * 84 = 252.
QSize SegmentedChoice::sizeHint() const
{
    int widest = 0;
    for (const QString &label : m_labels)
        widest = qMax(widest, QFontMetrics(font()).horizontalAdvance(label));
    return {int(m_labels.size()) * (widest + 24), 30};
}

// Neighbours compute their common edge with the same formula, so rounding leaves no gap or
// overlap. A width of 100 in three parts gives edges 0, 33, 66 and 100, the last segment being one
// pixel wider. Painting and hit tests both use this. The minimum of 1 avoids a division by zero
// when there are no labels.
QRect SegmentedChoice::segmentRect(int index) const
{
    const int n = qMax(1, int(m_labels.size()));
    const int left = width() * index / n;
    const int right = width() * (index + 1) / n;
    return QRect(left, 0, right - left, height());
}

void SegmentedChoice::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(frame, 5, 5);
    // Keeps the square segment fills inside the rounded corners.
    p.setClipPath(clip);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRect segment = segmentRect(i);
        const bool selected = i == m_selected;
        if (selected)
            p.fillRect(segment, withAlpha(pal.accent, 0.14));
        else if (i == m_hovered)
            p.fillRect(segment, pal.surfaceRaised);
        // Drawn on the segment's own left edge after its fill, so no later fill covers it; the
        // first segment has the frame there.
        if (i > 0) {
            p.setPen(QPen(pal.border, 1));
            p.drawLine(QPointF(segment.left() + 0.5, 0), QPointF(segment.left() + 0.5, height()));
        }
        p.setPen(selected ? pal.accent : pal.mutedText);
        p.setFont(elementFont(12, selected ? QFont::DemiBold : QFont::Normal));
        p.drawText(segment, Qt::AlignCenter, m_labels[i]);
    }
    // The frame comes last and unclipped, over the fills, as the clip path runs along the middle
    // of its stroke and would cut off the outer half.
    p.setClipping(false);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 5, 5);
}

void SegmentedChoice::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < m_labels.size(); ++i) {
        if (segmentRect(i).contains(event->pos())) {
            // Choosing the selected segment still reports it: it is a choice.
            setSelectedIndex(i);
            // Emitted after the selection has moved, so a slot reads the new index, and one that
            // calls setSelectedIndex() has the last word.
            emit chosen(i);
            return;
        }
    }
}

void SegmentedChoice::mouseMoveEvent(QMouseEvent *event)
{
    int hovered = -1;
    for (int i = 0; i < m_labels.size(); ++i)
        if (segmentRect(i).contains(event->pos()))
            hovered = i;
    // Repaints only when the pointer enters another segment, not on each move; -1 stands for none.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void SegmentedChoice::leaveEvent(QEvent *)
{
    m_hovered = -1;
    update();
}

// --- DiffOptionsPanel ---

DiffOptionsPanel::DiffOptionsPanel(const DiffOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_shown(options)
{
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    using Change = DiffOptionsChanges (*)(bool);
    // The row order gives each index in m_checks its meaning. setOptions() lists its values in the
    // same order, so a row added or moved here needs the same change there; a sixth row alone
    // would read past the end of that array.
    const struct
    {
        QString label;
        Change change;
    } rows[] = {
        {l10n.ignoreCaseDifferences(),
         [](bool on) { return DiffOptionsChanges{.ignoreCase = on}; }},
        {l10n.ignoreLineEndingsOption(),
         [](bool on) { return DiffOptionsChanges{.ignoreLineEndings = on}; }},
        {l10n.ignoreTrailingWhitespaceOption(),
         [](bool on) { return DiffOptionsChanges{.ignoreTrailingWhitespace = on}; }},
        {l10n.ignoreAllWhitespaceOption(),
         [](bool on) { return DiffOptionsChanges{.ignoreAllWhitespace = on}; }},
        {l10n.detectMovedBlocksOption(),
         [](bool on) { return DiffOptionsChanges{.detectMoves = on}; }},
    };
    for (const auto &row : rows) {
        auto *check = new OptionCheckRow(row.label, this);
        // Copied because the lambda outlives `rows`, which ends with the constructor.
        const Change change = row.change;
        connect(check, &QAbstractButton::toggled, this,
                [this, change](bool on) { emit optionsChanged(m_shown.copyWith(change(on))); });
        m_checks.append(check);
        column->addWidget(check);
    }

    column->addSpacing(8);
    column->addWidget(new RoleLabel(l10n.algoLabel(), &AppPalette::mutedText, 11));
    column->addSpacing(4);
    QStringList names;
    for (DiffAlgorithm algorithm : segmentAlgorithms())
        names << diffAlgorithmName(algorithm);
    m_algorithm = new SegmentedChoice(names, this);
    // The index refers to segmentAlgorithms(), which also supplied the names. With `semantic`
    // shown, a click on the lit histogram segment still reports histogram.
    connect(m_algorithm, &SegmentedChoice::chosen, this, [this](int index) {
        emit optionsChanged(m_shown.copyWith({.algorithm = segmentAlgorithms()[index]}));
    });
    column->addWidget(m_algorithm);

    column->addSpacing(8);
    column->addWidget(new RoleLabel(l10n.patterns(), &AppPalette::mutedText, 11));
    column->addSpacing(4);
    m_patterns = new QPlainTextEdit(this);
    m_patterns->setObjectName(QStringLiteral("ignorePatternsField"));
    m_patterns->setPlaceholderText(l10n.ignorePatternsHint());
    m_patterns->setStyleSheet(
        QStringLiteral("QPlainTextEdit { font-size: 11px; padding: 4px 6px; }"));
    m_patterns->setFont(elementFont(11));
    // Tab moves on to the next control instead of entering a tab character.
    m_patterns->setTabChangesFocus(true);
    m_patterns->setLineWrapMode(QPlainTextEdit::NoWrap);
    // At most three lines show; more scroll.
    const int line = QFontMetrics(m_patterns->font()).lineSpacing();
    // Measured with the field's font, so the style sheet and font are set before. A line spacing
    // of 14 gives 42 + 8 + 12 + 2 = 64.
    m_patterns->setFixedHeight(3 * line + 2 * 4 + 2 * 6 + 2);
    // Text equal to the shown patterns is not reported. When typing turns "a" into "ab", "ab" is
    // reported, and the setOptions() call that answers finds the field already up to date.
    connect(m_patterns, &QPlainTextEdit::textChanged, this, [this] {
        if (m_patterns->toPlainText() != m_shown.ignorePatterns)
            emit optionsChanged(m_shown.copyWith({.ignorePatterns = m_patterns->toPlainText()}));
    });
    column->addWidget(m_patterns);
    // Comes last because it uses the rows, the segments and the text field created above.
    setOptions(options);
}

void DiffOptionsPanel::setOptions(const DiffOptions &options)
{
    m_shown = options;
    const bool values[] = {options.ignoreCase, options.ignoreLineEndings,
                           options.ignoreTrailingWhitespace, options.ignoreAllWhitespace,
                           options.detectMoves};
    for (int i = 0; i < m_checks.size(); ++i) {
        // Without the blocker setChecked() would emit toggled, and the owner could be called back
        // while later rows still show old values.
        const QSignalBlocker block(m_checks[i]);
        m_checks[i]->setChecked(values[i]);
        m_checks[i]->update();
    }
    m_algorithm->setSelectedIndex(segmentOf(options.algorithm));
    // Rewriting the same text would move the caret while the user types.
    if (m_patterns->toPlainText() != options.ignorePatterns) {
        const QSignalBlocker block(m_patterns);
        // This also clears the undo history, so it must not run for unchanged text.
        m_patterns->setPlainText(options.ignorePatterns);
    }
}

} // namespace quorvane
