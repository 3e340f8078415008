/*
 * Paints and wires a bar of fixed height, with a logo at the left and buttons at the right. A
 * click either leaves AppHeader at once as a signal or goes through showMenu(), which opens a
 * PopupMenu at the button; the value of the chosen row comes back through chosen() and leaves as
 * the signal passed to that call. Buttons and menu measure themselves and paint with the same
 * constants and fonts, so measuring and painting must change together. Button texts are set by
 * retranslate(), menu texts are read at the click that opens the menu.
 */
#include "app/ui/top_bar.h"

#include "app/ui/app_palette.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvane {

namespace {

constexpr int kButtonPadX = 10;
constexpr int kButtonPadY = 5;
constexpr int kIconGap = 5;
constexpr int kArrowSize = 16;
constexpr int kMenuRowHeight = 48;
constexpr int kMenuPadX = 16;
constexpr int kMenuIconSize = 15;
constexpr int kMenuIconGap = 8;
// Empty space around the menu card inside its window. The shadow reaches at most 6 pixels beyond
// the card (4 for the outermost ring plus its shift of 2 downwards), so a margin below 6 would cut
// it off.
constexpr int kMenuShadowMargin = 8;

// Shared by sizeHint() and paintEvent() of HeaderActionButton; a different font in one of them
// would clip the label or leave a gap.
QFont buttonFont()
{
    return elementFont(12, QFont::Medium);
}

QFont menuFont()
{
    return elementFont(12);
}

// The triangle badge and the two-tone product name at the left of the bar.
class LogoMark : public QWidget
{
public:
    explicit LogoMark(QWidget *parent)
        : QWidget(parent)
    {
        // The text doesn't depend on the language, so measuring it once here is enough.
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override
    {
        return {kBadge + kGap + QFontMetrics(firstFont()).horizontalAdvance(first()) +
                    QFontMetrics(secondFont()).horizontalAdvance(second()),
                kBadge};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = paletteOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Inset by half a pixel so that the 1-pixel outline, centred on the path, covers whole
        // pixels: from 0.5 to 21.5 it fills columns 0 and 21.
        const QRectF badge(0.5, 0.5, kBadge - 1, kBadge - 1);
        p.setPen(QPen(fadedColor(pal.accent, 0.45), 1));
        p.setBrush(fadedColor(pal.accent, 0.12));
        p.drawRoundedRect(badge, 3, 3);
        p.setFont(elementFont(12));
        p.setPen(pal.accent);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("\u25B3"));

        int x = kBadge + kGap;
        p.setFont(firstFont());
        // Still drawn with the accent pen set for the badge; only the second part changes to the
        // muted colour.
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, first());
        x += QFontMetrics(firstFont()).horizontalAdvance(first());
        p.setFont(secondFont());
        p.setPen(pal.mutedText);
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, second());
    }

private:
    static constexpr int kBadge = 22;
    static constexpr int kGap = 9;
    // Cut after four letters into "QUOR" and "VANE", which first() and second() return.
    static QString name() { return QStringLiteral("Quorvane").toUpper(); }
    static QString first() { return name().left(4); }
    static QString second() { return name().mid(4); }
    static QFont firstFont() { return elementFont(11, QFont::ExtraBold, 2); }
    static QFont secondFont() { return elementFont(11, QFont::Light, 2); }
};

// The thin vertical line between the compare buttons and the rest.
class BarDivider : public QWidget
{
public:
    explicit BarDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(1, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), paletteOf(this).border);
    }
};

} // namespace

// An icon of 0 means no icon: sizeHint() and paintEvent() then skip both the icon and its gap, and
// iconSize has no effect.
HeaderActionButton::HeaderActionButton(char16_t icon, int iconSize, bool dropDown, QWidget *parent)
    : HoverButton(parent, 100)
    , m_icon(icon)
    , m_iconSize(iconSize)
    , m_dropDown(dropDown)
{
    // Reached by Tab, never taken by a click from the field being typed in.
    setFocusPolicy(Qt::TabFocus);
}

void HeaderActionButton::setLabel(const QString &label)
{
    setText(label);
    // The width follows the label, so the layout has to ask sizeHint() again, or a longer
    // translation would be cut off.
    updateGeometry();
}

// Adds up the parts in the order paintEvent() draws them. With a 14-pixel icon and an arrow the
// width is 20 + label + 19 + 16, so a 60-pixel label gives 115.
QSize HeaderActionButton::sizeHint() const
{
    int width = 2 * kButtonPadX + QFontMetrics(buttonFont()).horizontalAdvance(text());
    if (m_icon)
        width += m_iconSize + kIconGap;
    if (m_dropDown)
        width += kArrowSize;
    // The arrow's height counts even for a button without one, so buttons with and without an
    // arrow are equally high. A font up to 16 pixels high gives 26.
    const int contentHeight = qMax(QFontMetrics(buttonFont()).height(), kArrowSize);
    return {width, contentHeight + 2 * kButtonPadY};
}

void HeaderActionButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    // The hover level drives border, fill and ink together: 0 is the resting look with a
    // transparent fill, 1 the full hover look.
    const qreal t = hoverLevel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(blendColor(pal.border, fadedColor(pal.accent, 0.5), t), 1));
    p.setBrush(blendColor(QColor(Qt::transparent), pal.surfaceRaised, t));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    const QColor ink = blendColor(pal.mutedText, pal.accent, t);
    // From here x moves right by the same amounts that sizeHint() added up, so the last part ends
    // at the right padding.
    int x = kButtonPadX;
    if (m_icon) {
        drawIcon(p, QRectF(x, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize), m_icon, ink,
                 m_iconSize);
        x += m_iconSize + kIconGap;
    }
    p.setFont(buttonFont());
    p.setPen(ink);
    const int labelWidth = QFontMetrics(buttonFont()).horizontalAdvance(text());
    p.drawText(QRect(x, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // No gap before the arrow; sizeHint() reserves none either.
    x += labelWidth;
    if (m_dropDown)
        drawIcon(p, QRectF(x, (height() - kArrowSize) / 2.0, kArrowSize, kArrowSize),
                 windowIcons::dropDown, ink, kArrowSize);
}

CompareMoreButton::CompareMoreButton(QWidget *parent)
    : HeaderActionButton(0, 0, true, parent)
{
}

WorkspaceMenuButton::WorkspaceMenuButton(QWidget *parent)
    : HeaderActionButton(windowIcons::workspace, 14, true, parent)
{
}

HoverIconButton::HoverIconButton(char16_t icon, int side, int iconSize, QWidget *parent)
    : HoverButton(parent, 100)
    , m_icon(icon)
    , m_side(side)
    , m_iconSize(iconSize)
{
    // Fixes the size to the same square that sizeHint() reports, so a layout can neither stretch
    // nor squeeze the button.
    setFixedSize(side, side);
    // Reached by Tab, never taken by a click from the field being typed in.
    setFocusPolicy(Qt::TabFocus);
}

void HoverIconButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    const qreal t = hoverLevel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(blendColor(QColor(Qt::transparent), pal.surfaceRaised, t));
    // Without a pen there is no outline to align, so the full rectangle is used, with no
    // half-pixel inset.
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    drawIcon(p, rect(), m_icon, blendColor(pal.mutedText, pal.primaryText, t), m_iconSize);
}

HelpButton::HelpButton(QWidget *parent)
    : HoverIconButton(windowIcons::help, 30, 17, parent)
{
    // A fixed English text in every language.
    setToolTip(QStringLiteral("Help"));
}

SettingsButton::SettingsButton(QWidget *parent)
    : HoverIconButton(windowIcons::settings, 30, 17, parent)
{
}

// Sizes the window once from the entries, which don't change afterwards. As a Qt::Popup it is a
// window of its own, which Qt closes on a click outside; the system shadow is turned off because
// paintEvent() draws one.
PopupMenu::PopupMenu(const QVector<MenuEntry> &entries, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_entries(entries)
{
    // Lets whatever is behind the window show through the shadow margin and the rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    // A menu serves for one opening only. AppHeader holds it in a QPointer, which becomes null
    // when the menu is deleted.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without tracking, move events come only while a button is held down, and the highlight would
    // not follow the pointer.
    setMouseTracking(true);
    const QFontMetrics fm(menuFont());
    int labelWidth = 0;
    for (const MenuEntry &entry : m_entries)
        labelWidth = qMax(labelWidth, fm.horizontalAdvance(entry.label));
    // Padding, icon and gaps take 63 pixels, so the minimum of 112 counts only while the widest
    // label is under 49 pixels.
    const int cardWidth = qMax(112, 2 * kMenuPadX + kMenuIconSize + kMenuIconGap + labelWidth + 8);
    // Two entries give a card of 8 + 96 + 8 = 112 pixels and, with the shadow margins, a window
    // 128 pixels high.
    const int cardHeight = 8 + kMenuRowHeight * int(m_entries.size()) + 8;
    setFixedSize(cardWidth + 2 * kMenuShadowMargin, cardHeight + 2 * kMenuShadowMargin);
}

void PopupMenu::popupBelow(QWidget *anchor)
{
    const QPoint bottomLeft = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // Positions the window, not the card: moving it left by the margin puts the card's edge under
    // the anchor's, and 4 - 8 = -4 puts the card 4 pixels below the anchor.
    QPoint at = bottomLeft + QPoint(-kMenuShadowMargin, 4 - kMenuShadowMargin);
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect::bottom() is the last row inside the area, hence the + 1. Above the anchor the
        // margin is added back, so that the card and not its shadow ends 4 pixels over the
        // anchor's top.
        if (at.y() + height() > area.bottom() + 1)
            at.setY(anchor->mapToGlobal(QPoint()).y() - 4 - height() + kMenuShadowMargin);
        // std::clamp needs its lower bound not above the upper one. The inner max keeps that true
        // for a menu wider than the screen, which then starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        // Comes last, so a menu too high for either side keeps its first rows on the screen.
        at.setY(std::max(at.y(), area.top()));
    }
    move(at);
    // Clicks don't give the bar buttons focus, so a menu opened with the mouse normally starts
    // without a highlighted row. A button that already has focus from Tab gives row 0 even when
    // clicked.
    m_current = anchor->window()->focusWidget() == anchor && !m_entries.isEmpty() ? 0 : -1;
    show();
    // Key presses go to the focused widget; this brings them to keyPressEvent().
    setFocus();
}

// Mirrors the row geometry of paintEvent(). Rows start at y = 16, so y = 63 is still row 0 and y =
// 64 is row 1; the shadow margin and the padding above and below the rows give -1.
int PopupMenu::rowAt(const QPoint &pos) const
{
    const QRect rows(kMenuShadowMargin, kMenuShadowMargin + 8, width() - 2 * kMenuShadowMargin,
                     kMenuRowHeight * int(m_entries.size()));
    if (!rows.contains(pos))
        return -1;
    return (pos.y() - rows.top()) / kMenuRowHeight;
}

void PopupMenu::choose(const QString &value)
{
    // Close first: the chosen action may open a dialog or a picker.
    close();
    // Closing deletes the menu later, from the event loop, so the object and a value that refers
    // into m_entries are still valid here.
    emit chosen(value);
}

// In row order, as is labels(), so the same index in both lists means the same entry.
QStringList PopupMenu::values() const
{
    QStringList out;
    for (const MenuEntry &entry : m_entries)
        out << entry.value;
    return out;
}

QStringList PopupMenu::labels() const
{
    QStringList out;
    for (const MenuEntry &entry : m_entries)
        out << entry.label;
    return out;
}

void PopupMenu::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The visible card, without the shadow margin; the rows below are placed relative to it.
    const QRectF card = QRectF(rect()).adjusted(kMenuShadowMargin, kMenuShadowMargin,
                                                -kMenuShadowMargin, -kMenuShadowMargin);
    // A soft shadow of a few translucent rings under the card (elevation 3).
    for (int i = 1; i <= 4; ++i) {
        p.setPen(Qt::NoPen);
        // Each ring has alpha int(9.56) = 9. The rings overlap, so the shadow is darkest next to
        // the card and fades outwards.
        p.setBrush(QColor(0, 0, 0, int(255 * 0.15 / 4)));
        p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 6 + i, 6 + i);
    }
    p.setPen(QPen(pal.border, 1));
    p.setBrush(pal.surface);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    p.setFont(menuFont());
    for (int i = 0; i < m_entries.size(); ++i) {
        // Must match rowAt(), or the highlighted row would not be the one under the pointer.
        const QRectF row(card.left(), card.top() + 8 + i * kMenuRowHeight, card.width(),
                         kMenuRowHeight);
        // The one mark for both pointer and keyboard, as both move m_current: a tint and a 3-pixel
        // accent bar at the left edge.
        if (i == m_current) {
            p.fillRect(row, fadedColor(pal.accent, 0.16));
            p.fillRect(QRectF(row.left(), row.top(), 3, row.height()), pal.accent);
        }
        drawIcon(p,
                 QRectF(row.left() + kMenuPadX, row.center().y() - kMenuIconSize / 2.0,
                        kMenuIconSize, kMenuIconSize),
                 m_entries[i].icon, pal.mutedText, kMenuIconSize);
        p.setPen(pal.primaryText);
        // The label starts 16 + 15 + 8 = 39 pixels into the row and ends 16 pixels before its
        // right edge, the space the constructor reckoned with.
        p.drawText(row.adjusted(kMenuPadX + kMenuIconSize + kMenuIconGap, 0, -kMenuPadX, 0),
                   Qt::AlignVCenter | Qt::AlignLeft, m_entries[i].label);
    }
}

void PopupMenu::keyPressEvent(QKeyEvent *event)
{
    const int count = int(m_entries.size());
    switch (event->key()) {
    case Qt::Key_Escape:
        // Closes without emitting chosen().
        close();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (count > 0) {
            const int step = event->key() == Qt::Key_Down ? 1 : -1;
            // Wraps at both ends; adding count keeps the left side of % from going negative. With
            // three entries, Down from 2 gives 6 % 3 = 0 and Up from 0 gives 2 % 3 = 2. With no
            // current row, Down starts at the first and Up at the last.
            m_current =
                m_current < 0 ? (step > 0 ? 0 : count - 1) : (m_current + step + count) % count;
            update();
        }
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (count > 0) {
            m_current = event->key() == Qt::Key_Home ? 0 : count - 1;
            update();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no current row the key is swallowed and the menu stays open.
        if (m_current >= 0 && m_current < count)
            choose(m_entries[m_current].value);
        return;
    default:
        break;
    }
    QFrame::keyPressEvent(event);
}

void PopupMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->pos());
    // Repaints only when the row changes. Leaving the rows clears the highlight, including one set
    // by the keyboard.
    if (row != m_current) {
        m_current = row;
        update();
    }
}

void PopupMenu::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->pos());
    // A release on the padding or the shadow margin gives -1 and leaves the menu open.
    if (row >= 0 && row < m_entries.size())
        choose(m_entries[row].value);
}

// Creates the buttons without texts, lays them out, connects them and lets retranslate() fill in
// the labels. The widgets are children of the header, which deletes them.
AppHeader::AppHeader(QWidget *parent)
    : QWidget(parent)
    , m_files(new HeaderActionButton(windowIcons::file, 15, false, this))
    , m_folders(new HeaderActionButton(windowIcons::folder, 15, false, this))
    , m_more(new CompareMoreButton(this))
    , m_workspace(new WorkspaceMenuButton(this))
    , m_help(new HelpButton(this))
    , m_settings(new SettingsButton(this))
{
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the buttons off the border line that paintEvent() draws there.
    row->setContentsMargins(16, 0, 8, 1);
    row->setSpacing(0);
    row->addWidget(new LogoMark(this), 0, Qt::AlignVCenter);
    // Takes up the spare width and so pushes everything after it to the right.
    row->addStretch(1);
    row->addWidget(m_files, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(m_folders, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(m_more, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(new BarDivider(this), 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(m_workspace, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(m_help, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(m_settings, 0, Qt::AlignVCenter);

    connect(m_files, &QAbstractButton::clicked, this, &AppHeader::filesRequested);
    connect(m_folders, &QAbstractButton::clicked, this, &AppHeader::foldersRequested);
    connect(m_settings, &QAbstractButton::clicked, this, &AppHeader::settingsRequested);
    // The entries are built at each click, so they are in the current language without help from
    // retranslate(). The last field of an entry is an untranslated key that receivers of the
    // signal compare with, so it must stay the same in every language.
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        const AppLocalizations &l = AppLocalizations::of(this);
        showMenu(m_more,
                 {{windowIcons::merge, l.threeWayMergeTitle(), QStringLiteral("merge")},
                  {windowIcons::branch, l.gitComparison(), QStringLiteral("git")}},
                 &AppHeader::moreChosen);
    });
    connect(m_workspace, &QAbstractButton::clicked, this, [this] {
        const AppLocalizations &l = AppLocalizations::of(this);
        showMenu(m_workspace,
                 {{windowIcons::save, l.saveWorkspaceEllipsis(), QStringLiteral("save")},
                  {windowIcons::folderOpen, l.openWorkspaceEllipsis(), QStringLiteral("open")}},
                 &AppHeader::workspaceChosen);
    });
    connect(m_help, &QAbstractButton::clicked, this, [this] {
        const AppLocalizations &l = AppLocalizations::of(this);
        showMenu(m_help,
                 {{windowIcons::tutorial, l.tutorial(), QStringLiteral("tutorial")},
                  {windowIcons::keyboard, l.viewKeyboardShortcuts(), QStringLiteral("shortcuts")},
                  {windowIcons::openInNew, l.openDocumentation(), QStringLiteral("docs")}},
                 &AppHeader::helpChosen);
    });
    retranslate();
}

// Called by the constructor and again after a language change. The help button keeps its fixed
// tooltip, and a menu already open keeps the texts it was opened with.
void AppHeader::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_files->setLabel(l.files());
    m_files->setToolTip(l.compareTwoFiles());
    m_folders->setLabel(l.folders());
    m_folders->setToolTip(l.compareTwoFolders());
    m_more->setLabel(l.more());
    m_more->setToolTip(l.moreComparisonTypes());
    m_workspace->setLabel(l.workspace());
    m_workspace->setToolTip(l.saveOpenWorkspace());
    m_settings->setToolTip(l.settings());
}

// Opens a new menu at the anchor and forwards its choice. The signal comes as a member pointer, so
// one function serves the More, Workspace and Help menus.
void AppHeader::showMenu(QWidget *anchor, const QVector<MenuEntry> &entries,
                         void (AppHeader::*signal)(const QString &))
{
    // At most one menu is open at a time; the old one deletes itself once closed.
    if (m_menu)
        m_menu->close();
    m_menu = new PopupMenu(entries, this);
    connect(m_menu, &PopupMenu::chosen, this,
            [this, signal](const QString &value) { emit(this->*signal)(value); });
    m_menu->popupBelow(anchor);
}

void AppHeader::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.fillRect(rect(), pal.surface);
    // The bottom pixel row, y = 43 at the fixed height of 44.
    p.fillRect(QRect(0, height() - 1, width(), 1), pal.border);
}

} // namespace quorvane
