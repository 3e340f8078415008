/*
 * Draws the pieces of the git screen: pane headers, clickable rows for branches, commits and
 * files, the commit details and the drag handles. Each row keeps its own record and paints it by
 * hand. Where a height depends on wrapping, measuring and painting must agree on texts, fonts and
 * limits: badgeRects() serves both for commit rows, while the details panel has the same wrapping
 * loop in heightForWidth() and paintEvent(). Clicks and drags leave through callbacks such as
 * onTap and onDrag, which the owner sets after construction.
 */
#include "views/folder/git/git_view_rows.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace quorvane {

namespace {

constexpr char32_t branchIcon = 0xe0b6;  // a split path
constexpr char32_t remoteIcon = 0xe2bd;  // a cloud
constexpr char32_t addedIcon = 0xe147;   // a plus in a circle
constexpr char32_t removedIcon = 0xe15c; // a minus in a circle
constexpr char32_t renameIcon = 0xe8d4;  // two arrows
constexpr char32_t warningIcon = 0xe002;
constexpr char32_t editIcon = 0xe3c9;
// Further refs of a commit are not shown at all.
constexpr int maxBadges = 3;
constexpr qreal badgeHeight = 16;
constexpr qreal badgeGap = 4;

const AppPalette &paletteOf(const QWidget *widget)
{
    return AppPalette::of(widget->palette());
}

QString elided(const QString &text, const QFont &font, qreal width)
{
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(0, width));
}

// An invalid border colour means no outline. The half-pixel inset puts the one-pixel line on the
// centres of pixels, inside `rect`; save() and restore() keep the caller's font, pen and brush.
void drawChip(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border,
              const QColor &textColor, const QString &text, const QFont &font)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

// Used both to measure a badge and to draw it; two different fonts would make the text miss its
// box.
QFont badgeFont()
{
    return elementFont(10, QFont::Medium);
}

} // namespace

QString gitRowDate(const QDateTime &date)
{
    return QLocale().toString(date.date(), QStringLiteral("MMM d, yyyy"));
}

QString gitDetailDate(const QDateTime &date)
{
    return QLocale().toString(date, QStringLiteral("MMM d, yyyy HH:mm"));
}

GitPaneHeader::GitPaneHeader(QString title, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
{
    // GitView::layoutPanes() reserves the same 28 pixels for the branch and commit headers and
    // starts their lists below, so change both together.
    setFixedHeight(28);
}

// Takes ownership: the earlier widget is deleted, and nullptr only removes it. Without the test
// for the same pointer, that widget would be deleted and then used.
void GitPaneHeader::setTrailing(QWidget *trailing)
{
    if (m_trailing == trailing)
        return;
    delete m_trailing;
    m_trailing = trailing;
    if (m_trailing) {
        // setParent() hides a widget, so it is shown again. The header's own size does not change
        // here, so resizeEvent() is called by hand to place the widget; it does not read its
        // event.
        m_trailing->setParent(this);
        m_trailing->show();
        resizeEvent(nullptr);
    }
}

void GitPaneHeader::resizeEvent(QResizeEvent *)
{
    if (m_trailing) {
        // A header 28 high and 200 wide gives a square of 20 at x 172, which leaves 8 at the right
        // and 4 above and below.
        const int size = height() - 8;
        m_trailing->setGeometry(width() - size - 8, 4, size, size);
    }
}

void GitPaneHeader::paintEvent(QPaintEvent *)
{
    const AppPalette &p = paletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), p.deepBackground);
    painter.fillRect(QRect(0, height() - 1, width(), 1), p.border);
    painter.setFont(elementFont(11, QFont::DemiBold, 0.8));
    painter.setPen(p.dimText);
    painter.drawText(QRect(10, 0, width() - 20, height() - 1), Qt::AlignVCenter | Qt::AlignLeft,
                     m_title.toUpper());
}

GitRow::GitRow(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// GitView sets this on its rows whenever it rebuilds the panes; the early return limits repainting
// to the rows that change.
void GitRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// Selection wins over hover; a row with neither paints no background and lets its parent show
// through.
void GitRow::paintBackground(QPainter &painter) const
{
    const AppPalette &p = paletteOf(this);
    if (m_selected)
        painter.fillRect(rect(), withAlpha(p.accent, 0.12));
    else if (m_hovered)
        painter.fillRect(rect(), p.surfaceRaised);
}

void GitRow::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void GitRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// Acts on release, and only inside the row, so a press can be called off by dragging away before
// letting go.
void GitRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && onTap)
        onTap();
}

void GitRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The double tap replaces the second tap; the first one has been given.
    if (event->button() == Qt::LeftButton && onDoubleTap)
        onDoubleTap();
    event->accept();
}

GitBranchRow::GitBranchRow(GitBranch branch, QWidget *parent)
    : GitRow(parent)
    , m_branch(std::move(branch))
{
    setFixedHeight(28);
}

// Fills the row from the right: the chip takes its place first and the name gets what is left. In
// a row 200 wide with a chip of 40, the chip spans 152 to 192 and the name is cut to fit 30 to
// 146.
void GitBranchRow::paintEvent(QPaintEvent *)
{
    const AppPalette &p = paletteOf(this);
    QPainter painter(this);
    paintBackground(painter);
    paintIcon(painter, QRectF(8, 6, 16, 16), m_branch.isRemote ? remoteIcon : branchIcon, 14,
              isSelected() ? p.accent : p.dimText);
    qreal right = width() - 8;
    if (m_branch.isCurrent) {
        const QFont chipFont = badgeFont();
        const qreal chipWidth =
            QFontMetricsF(chipFont).horizontalAdvance(QStringLiteral("HEAD")) + 10;
        const QRectF chip(right - chipWidth, 6, chipWidth, 16);
        drawChip(painter, chip, withAlpha(p.accent, 0.15), QColor(), p.accent,
                 QStringLiteral("HEAD"), chipFont);
        right = chip.left() - 6;
    }
    const QFont font = elementFont(12, m_branch.isCurrent ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(isSelected() ? p.primaryText : p.mutedText);
    const QRectF text(30, 0, right - 30, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     elided(m_branch.name, font, text.width()));
}

// `widget` only supplies the palette. HEAD and tags have their own colours, and any other ref gets
// the last look. "tag: v1.0" is labelled "v1.0", the 5 being the length of "tag: "; without the
// space the text stays whole.
GitRefBadgeLook gitRefBadgeLook(const QString &ref, const QWidget *widget)
{
    const AppPalette &p = paletteOf(widget);
    if (ref == QLatin1String("HEAD"))
        return {ref, withAlpha(p.accent, 0.18), withAlpha(p.accent, 0.5), p.accent};
    if (ref.startsWith(QLatin1String("tag:"))) {
        QString label = ref;
        const int tag = label.indexOf(QLatin1String("tag: "));
        if (tag >= 0)
            label.remove(tag, 5);
        return {label, withAlpha(p.cyan, 0.18), withAlpha(p.cyan, 0.5), p.cyan};
    }
    return {ref, p.modifiedFill, p.modifiedStrong, p.modifiedText};
}

GitCommitRow::GitCommitRow(std::optional<GitCommit> commit, QString workingTreeLabel,
                           QWidget *parent)
    : GitRow(parent)
    , m_commit(std::move(commit))
    , m_workingTreeLabel(std::move(workingTreeLabel))
{
    // Makes the layout ask heightForWidth(), as the badges can need more lines in a narrow column.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList GitCommitRow::shownRefs() const
{
    return m_commit ? m_commit->refs.mid(0, maxBadges) : QStringList();
}

// Places the badges from left to right under the two text lines. At width 200, badges of 80 and 70
// start at x 10 and 94; a third of 60 would end at 228, past the limit of 190, so it starts a
// second line at y 64. A label too wide for the row is held to width - 20, and the x > 10 test
// keeps it from leaving an empty line above it.
QList<QRectF> GitCommitRow::badgeRects(int width) const
{
    QList<QRectF> rects;
    const QFontMetricsF metrics(badgeFont());
    qreal x = 10;
    qreal y = 44;
    for (const QString &ref : shownRefs()) {
        const qreal w = std::min<qreal>(
            metrics.horizontalAdvance(gitRefBadgeLook(ref, this).label) + 10, width - 20);
        if (x > 10 && x + w > width - 10) {
            x = 10;
            y += badgeHeight + badgeGap;
        }
        rects << QRectF(x, y, w, badgeHeight);
        x += w + badgeGap;
    }
    return rects;
}

// The last badge is also the lowest, so its bottom plus 6 closes the row: 66 with one line of
// badges, 86 with two. Without badges the two text lines take 46, and the working tree row is a
// single line of 32.
int GitCommitRow::heightForWidth(int width) const
{
    if (!m_commit)
        return 32;
    const QList<QRectF> rects = badgeRects(width);
    return rects.isEmpty() ? 46 : static_cast<int>(rects.last().bottom()) + 6;
}

void GitCommitRow::paintEvent(QPaintEvent *)
{
    const AppPalette &p = paletteOf(this);
    QPainter painter(this);
    paintBackground(painter);
    if (!m_commit) {
        QFont font = elementFont(12, QFont::DemiBold);
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(p.primaryText);
        painter.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         elided(m_workingTreeLabel, font, width() - 20));
        return;
    }
    // First line: the hash chip, then the subject in what is left. At width 300 with a chip of 60,
    // the subject starts at 76 and is 214 wide, which keeps 10 free at the right.
    const QFont hashFont = monoFont(10);
    const qreal hashWidth = QFontMetricsF(hashFont).horizontalAdvance(m_commit->shortHash) + 8;
    drawChip(painter, QRectF(10, 6, hashWidth, 16), p.deepBackground, QColor(), p.dimText,
             m_commit->shortHash, hashFont);
    const QFont subjectFont = elementFont(12);
    painter.setFont(subjectFont);
    painter.setPen(p.primaryText);
    const QRectF subject(10 + hashWidth + 6, 4, width() - hashWidth - 26, 20);
    painter.drawText(subject, Qt::AlignVCenter | Qt::AlignLeft,
                     elided(m_commit->subject, subjectFont, subject.width()));
    const QFont small = elementFont(10.5);
    painter.setFont(small);
    painter.setPen(p.dimText);
    const QString date = gitRowDate(m_commit->date);
    const qreal dateWidth = QFontMetricsF(small).horizontalAdvance(date);
    painter.drawText(QRectF(10, 26, dateWidth, 16), Qt::AlignVCenter | Qt::AlignLeft, date);
    const QRectF author(10 + dateWidth + 8, 26, width() - dateWidth - 28, 16);
    painter.drawText(author, Qt::AlignVCenter | Qt::AlignLeft,
                     elided(m_commit->authorName, small, author.width()));
    const QList<QRectF> rects = badgeRects(width());
    const QStringList refs = shownRefs();
    // badgeRects() gives one rectangle per entry of shownRefs(), in the same order, so one index
    // serves both. A label is cut only where its badge was held to the row's width.
    for (int i = 0; i < rects.size(); ++i) {
        const GitRefBadgeLook look = gitRefBadgeLook(refs[i], this);
        drawChip(painter, rects[i], look.fill, look.border, look.text,
                 elided(look.label, badgeFont(), rects[i].width() - 8), badgeFont());
    }
}

GitFileRow::GitFileRow(GitFileChange change, QWidget *parent)
    : GitRow(parent)
    , m_change(std::move(change))
{
    // The folder needs a second line; a conflict gets the taller row even without one.
    setFixedHeight(folderText().isEmpty() && !isConflict() ? 30 : 40);
    if (isConflict()) {
        auto *button = new QPushButton(AppLocalizations::current().resolveConflict(), this);
        button->setObjectName(QStringLiteral("resolveConflict"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        const AppPalette &p = paletteOf(this);
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; "
                                             "border: none; border-radius: 3px; padding: 1px 8px; "
                                             "font-size: 11px; }")
                                  .arg(p.accent.name()));
        // The callback is looked up at the click, since the owner sets it after the row is built.
        // The button takes the mouse events over it, so a click there does not also run the row's
        // onTap.
        connect(button, &QPushButton::clicked, this, [this] {
            if (onResolve)
                onResolve();
        });
        m_resolve = button;
    }
}

namespace {

// A path without the slash that ends a folder entry of the working tree
// ("build/"), and whether it had one.
std::pair<QString, bool> entryPath(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')))
        return {path.left(path.size() - 1), true};
    return {path, false};
}

// "out/build/" gives "build/". The slash has to come off first, or the part after the last slash
// would be empty; it goes back on to mark a folder.
QString fileNameOf(const QString &path)
{
    const auto [trimmed, isFolder] = entryPath(path);
    return trimmed.section(QLatin1Char('/'), -1) + (isFolder ? QStringLiteral("/") : QString());
}

} // namespace

// A rename from src/a.cpp to lib/b.cpp reads "a.cpp → b.cpp", and folderText() then gives lib, the
// new folder only.
QString GitFileRow::nameText() const
{
    if (!m_change.oldPath)
        return fileNameOf(m_change.path);
    return fileNameOf(*m_change.oldPath) + QStringLiteral(" → ") + fileNameOf(m_change.path);
}

// Empty for an entry at the top: "a.cpp" has no slash, and "build/" has none once trimmed.
// "src/ui/a.cpp" gives "src/ui". The constructor and paintEvent() both test for the empty text to
// choose the layout.
QString GitFileRow::folderText() const
{
    const QString trimmed = entryPath(m_change.path).first;
    const int slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? trimmed.left(slash) : QString();
}

void GitFileRow::resizeEvent(QResizeEvent *)
{
    if (m_resolve) {
        const QSize hint = m_resolve->sizeHint();
        m_resolve->setGeometry(width() - hint.width() - 8, (height() - 20) / 2, hint.width(), 20);
    }
}

void GitFileRow::paintEvent(QPaintEvent *)
{
    const AppPalette &p = paletteOf(this);
    QPainter painter(this);
    paintBackground(painter);
    char32_t icon = editIcon;
    QColor iconColor = p.modifiedText;
    // A status that none of these tests match, such as M, keeps the edit icon and colour set
    // above; a rename changes only the icon.
    if (m_change.status == QLatin1String("A")) {
        icon = addedIcon;
        iconColor = p.addedText;
    } else if (m_change.status == QLatin1String("D")) {
        icon = removedIcon;
        iconColor = p.removedText;
    } else if (m_change.status == QLatin1String("R")) {
        icon = renameIcon;
    } else if (isConflict()) {
        icon = warningIcon;
        iconColor = p.removedText;
    }
    const bool twoLines = !folderText().isEmpty();
    paintIcon(painter, QRectF(8, twoLines ? 5 : 7, 16, 16), icon, 15, iconColor);
    qreal right = width() - 8;
    // resizeEvent() has placed the button, and the rest is fitted to its left. In a conflict row
    // 400 wide with a button of 80, the button starts at 312, a chip of 90 spans 216 to 306 and
    // the name gets 30 to 210.
    if (m_resolve)
        right = m_resolve->geometry().left() - 6;
    if (isConflict()) {
        const QFont chipFont = badgeFont();
        const QString label = AppLocalizations::current().mergeConflict();
        const qreal w = QFontMetricsF(chipFont).horizontalAdvance(label) + 10;
        const QRectF chip(right - w, (height() - 16) / 2.0, w, 16);
        drawChip(painter, chip, p.removedFill, p.removedStrong, p.removedText, label, chipFont);
        right = chip.left() - 6;
    }
    const QFont nameFont = elementFont(12);
    painter.setFont(nameFont);
    painter.setPen(p.primaryText);
    const QRectF name(30, twoLines ? 3 : 0, right - 30, twoLines ? 20 : height());
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     elided(nameText(), nameFont, name.width()));
    if (twoLines) {
        const QFont small = elementFont(10.5);
        painter.setFont(small);
        painter.setPen(p.dimText);
        const QRectF folder(30, 22, right - 30, 14);
        painter.drawText(folder, Qt::AlignVCenter | Qt::AlignLeft,
                         elided(folderText(), small, folder.width()));
    }
}

GitCommitInfoPanel::GitCommitInfoPanel(GitCommitDetail detail, QWidget *parent)
    : QWidget(parent)
    , m_detail(std::move(detail))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Each text is a label, ": " and a value. paintEvent() splits it there to draw the two in
// different weights, so a new item has to keep this form.
QStringList GitCommitInfoPanel::itemTexts() const
{
    const AppLocalizations &l = AppLocalizations::current();
    const GitCommit &c = m_detail.commit;
    return {l.author() + QStringLiteral(": ") + c.authorName + QStringLiteral(" <") +
                c.authorEmail + QLatin1Char('>'),
            l.date() + QStringLiteral(": ") + gitDetailDate(c.date),
            QStringLiteral("SHA: ") + c.shortHash};
}

// Adds up what paintEvent() draws: the subject, one line per body line (cut, not wrapped) and the
// wrapped items. At width 300, items of 180, 120 and 90 need two lines, as 180 + 120 passes 280.
// Here x starts at 0 with a limit of width - 20, the same test as 10 and width - 10 in
// paintEvent(); change the wrapping in both places or the height no longer fits.
int GitCommitInfoPanel::heightForWidth(int width) const
{
    const QFontMetricsF subject(elementFont(12.5, QFont::DemiBold));
    const QFontMetricsF body(elementFont(11.5));
    qreal h = 10 + subject.height();
    if (!m_detail.bodyLines.isEmpty())
        h += 4 + body.height() * m_detail.bodyLines.size();
    // The items wrap where they do not fit on one line.
    qreal x = 0;
    int lines = 1;
    for (const QString &item : itemTexts()) {
        const qreal w = body.horizontalAdvance(item) + 16;
        if (x > 0 && x + w > width - 20) {
            ++lines;
            x = 0;
        }
        x += w;
    }
    return static_cast<int>(h + 6 + lines * body.height() + 10);
}

void GitCommitInfoPanel::paintEvent(QPaintEvent *)
{
    const AppPalette &p = paletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), p.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), p.border);
    const QFont subjectFont = elementFont(12.5, QFont::DemiBold);
    const QFont bodyFont = elementFont(11.5);
    const QFontMetricsF subject(subjectFont);
    const QFontMetricsF body(bodyFont);
    qreal y = 8;
    painter.setFont(subjectFont);
    painter.setPen(p.primaryText);
    painter.drawText(QRectF(10, y, width() - 20, subject.height()), Qt::AlignLeft,
                     elided(m_detail.commit.subject, subjectFont, width() - 20));
    y += subject.height() + 4;
    painter.setFont(bodyFont);
    painter.setPen(p.mutedText);
    for (const QString &line : m_detail.bodyLines) {
        painter.drawText(QRectF(10, y, width() - 20, body.height()), Qt::AlignLeft,
                         elided(line, bodyFont, width() - 20));
        y += body.height();
    }
    y += 2;
    qreal x = 10;
    const QFont labelFont = elementFont(11.5, QFont::DemiBold);
    for (const QString &item : itemTexts()) {
        // "SHA: 1a2b3c" splits into "SHA: " and "1a2b3c". Only the first ": " counts, so a later
        // one inside the value stays part of it.
        const int colon = item.indexOf(QStringLiteral(": "));
        const QString label = item.left(colon + 2);
        const QString value = item.mid(colon + 2);
        const qreal w = body.horizontalAdvance(item) + 16;
        if (x > 10 && x + w > width() - 10) {
            x = 10;
            y += body.height();
        }
        painter.setFont(labelFont);
        painter.setPen(p.dimText);
        // Drawing at a point puts the baseline there, so the ascent is added to the top of the
        // line.
        painter.drawText(QPointF(x, y + body.ascent()), label);
        const qreal labelWidth = QFontMetricsF(labelFont).horizontalAdvance(label);
        painter.setFont(bodyFont);
        painter.setPen(p.mutedText);
        painter.drawText(QPointF(x + labelWidth, y + body.ascent()), value);
        x += w;
    }
}

GitResizeHandle::GitResizeHandle(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    // The orientation is that of the bar: a vertical one stands between columns and is dragged
    // sideways.
    setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void GitResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), paletteOf(this).border);
}

void GitResizeHandle::mousePressEvent(QMouseEvent *event)
{
    // Global positions, because the handle itself moves during the drag and local ones would shift
    // with it.
    m_last = event->globalPos();
}

void GitResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The distance since the last event, not since the press: moves from 500 to 510 and then 525
    // report 10 and 15, as the receiver adds each one to the current size.
    const QPoint delta = event->globalPos() - m_last;
    m_last = event->globalPos();
    if (onDrag)
        onDrag(m_orientation == Qt::Vertical ? delta.x() : delta.y());
}

} // namespace quorvane
