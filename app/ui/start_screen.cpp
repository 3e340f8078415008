/*
 * Lets the user begin a comparison and paints everything shown around that choice. Typed paths, a
 * dropped pair and a clicked recent row end in AppState::openComparison, while a single dropped
 * item opens its own tab. The widgets sit on one backdrop that is handed to the drop target, and
 * the recent list is created when it is shown and discarded when it is hidden. Custom painted
 * parts read the palette on each paint, but texts are stored, so a language or palette change runs
 * retranslate() down the tree. The state pointer may be null: actions then do nothing and the
 * recent list is empty.
 */
#include "app/ui/start_screen.h"

#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/settings_elements.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kDotSpacing = 28;
const QColor kGradientEnd(255, 107, 43);

// The product's mark: an accent triangle, apex at the top centre.
class LogoTriangle : public QWidget
{
public:
    explicit LogoTriangle(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = width();
        // An equilateral triangle is about 0.866 times as high as its side. For the fixed 72 px
        // box that gives roughly 62.4 px, and the remaining 9.6 px are split evenly above and
        // below.
        const qreal h = w * 0.866;
        const qreal top = (height() - h) / 2;
        const QPointF points[] = {{w / 2, top}, {w, top + h}, {0, top + h}};
        p.setPen(Qt::NoPen);
        p.setBrush(AppPalette::of(palette()).accent);
        p.drawPolygon(points, 3);
    }
};

// The product name in capitals, split after its fourth letter into a heavy accent half and
// a light secondary half.
class WordMark : public QWidget
{
public:
    explicit WordMark(QWidget *parent)
        : QWidget(parent)
    {
        // The fixed policy makes a layout take sizeHint() exactly, so the hint has to cover both
        // halves of the text.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics heavy(heavyFont());
        const QFontMetrics light(lightFont());
        return QSize(heavy.horizontalAdvance(first()) + light.horizontalAdvance(second()),
                     qMax(heavy.height(), light.height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetrics heavy(heavyFont());
        p.setFont(heavyFont());
        p.setPen(pal.accent);
        p.drawText(QPoint(0, heavy.ascent()), first());
        p.setFont(lightFont());
        p.setPen(pal.mutedText);
        // The light half starts where the heavy half's advance ends and uses the heavy font's
        // ascent as well, so both halves share one baseline.
        p.drawText(QPoint(heavy.horizontalAdvance(first()), heavy.ascent()), second());
    }

private:
    static QString name() { return QStringLiteral("QUORVANE"); }
    // For the eight letters returned by name() this gives QUOR here and VANE in second(). Width
    // and painting both use these two helpers, so they cannot disagree about the split.
    static QString first() { return name().left(4); }
    static QString second() { return name().mid(4); }
    static QFont heavyFont() { return elementFont(22, QFont::Black, 6); }
    static QFont lightFont() { return elementFont(22, QFont::Light, 6); }
};

// The kinds of documents the program compares, wrapped and centred in at most 480 px.
class FeatureChips : public QWidget
{
public:
    explicit FeatureChips(QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        retranslate();
    }
    // Rebuilds the chips in the current language. The translated labels change the line widths and
    // possibly the wrapping, so the layout must be told to ask for the size again, in addition to
    // the repaint.
    void retranslate()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        m_chips = {
            {icons::pictureAsPdf, QStringLiteral("PDF")},
            {icons::description, QStringLiteral("Word")},
            {icons::gridOn, QStringLiteral("Excel")},
            {icons::image, l10n.images()},
            {icons::archive, l10n.archives()},
            {icons::accountTree, QStringLiteral("Git")},
            {icons::cloud, l10n.remote()},
        };
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        // The size comes from the same layoutLines() that paintEvent() uses, so the painted lines
        // fit the widget. Two lines of 15 px with the 10 px gap between them ask for 2 * 15 + 10 =
        // 40 px; the gap is counted only between lines.
        const auto lines = layoutLines();
        int width = 0;
        for (const auto &line : lines)
            width = qMax(width, line.second);
        return QSize(width, lines.size() * lineHeight() + qMax(0, int(lines.size()) - 1) * 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const auto lines = layoutLines();
        int y = 0;
        // Runs on across the lines, because a line stores only how many chips it holds. It stays
        // in range because the counts of all lines add up to the number of chips.
        int index = 0;
        const QFont font = labelFont();
        for (const auto &line : lines) {
            // Each line is centred on its own, so a short last line sits in the middle under a
            // longer one.
            qreal x = (width() - line.second) / 2.0;
            for (int i = 0; i < line.first; ++i, ++index) {
                const Chip &chip = m_chips[index];
                paintIcon(p, QRectF(x, y, 13, lineHeight()), chip.icon, 13, pal.mutedText);
                x += 13 + 5;
                p.setFont(font);
                p.setPen(pal.mutedText);
                const int w = QFontMetrics(font).horizontalAdvance(chip.label);
                p.drawText(QRectF(x, y, w + 2, lineHeight()), Qt::AlignVCenter | Qt::AlignLeft,
                           chip.label);
                // The steps of 13 + 5, the label width and 16 must match chipWidth() and the gap
                // in layoutLines(); otherwise the line would no longer be centred or fit its
                // computed width.
                x += w + 16;
            }
            y += lineHeight() + 10;
        }
    }

private:
    struct Chip
    {
        char32_t icon;
        QString label;
    };
    static QFont labelFont()
    {
        // The pixel size is set first so that QFontInfo can report the matching point size, which
        // then replaces it. At 96 dpi, 12 px is 9 pt, and 9 * 11.5 / 12 gives 8.625 pt.
        QFont f = elementFont(12, QFont::Normal, 0.2);
        f.setPixelSize(12);
        // 11.5 px: pixel sizes are whole, so scale the point size instead.
        f.setPointSizeF(QFontInfo(f).pointSizeF() * 11.5 / 12.0);
        return f;
    }
    // Never less than the 13 px icon, even when the label font is lower.
    static int lineHeight() { return qMax(13, QFontMetrics(labelFont()).height()); }
    int chipWidth(const Chip &chip) const
    {
        return 13 + 5 + QFontMetrics(labelFont()).horizontalAdvance(chip.label);
    }
    // Each line as (number of chips, width).
    QList<QPair<int, int>> layoutLines() const
    {
        QList<QPair<int, int>> lines;
        int count = 0;
        int width = 0;
        for (const Chip &chip : m_chips) {
            const int w = chipWidth(chip);
            // Fills lines greedily; a line of exactly 480 px still fits. Widths of 200, 200 and
            // 100 give 200, then 416, and then 532, which is too wide, so the result is (2, 416)
            // and (1, 100). The count check keeps a single chip wider than 480 px from producing
            // an empty line before it.
            if (count > 0 && width + 16 + w > 480) {
                lines.append({count, width});
                count = 0;
                width = 0;
            }
            width += (count > 0 ? 16 : 0) + w;
            ++count;
        }
        if (count > 0)
            lines.append({count, width});
        return lines;
    }

    QList<Chip> m_chips;
};

// One recent comparison: kind icon, the two paths, the kind badge and the age.
class RecentRow : public HoverButton
{
public:
    RecentRow(const RecentComparison &recent, const QString &age, bool last, QWidget *parent)
        : HoverButton(parent)
        , m_recent(recent)
        , m_age(age)
        , m_last(last)
    {
        // RecentComparisonList computes the height of its box from 52 px for each row, so the two
        // values have to change together.
        setFixedHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const AppLocalizations &l10n = AppLocalizations::of(this);
        // The badge and the age are fixed texts taken at construction. A new language or a later
        // time shows only after the list has been rebuilt.
        m_badge = recent.type == ComparisonType::file ? l10n.file() : l10n.folder();
        // The painted paths may be cut off with an ellipsis; the tooltip carries them in full.
        setToolTip(recent.leftPath + QStringLiteral("\n") + recent.rightPath);
    }
    const RecentComparison &recent() const { return m_recent; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hovered())
            p.fillRect(rect(), pal.surfaceRaised);
        // A separator lies under each row but the last, where the frame of the surrounding box
        // already closes the list.
        if (!m_last)
            p.fillRect(QRect(0, height() - 1, width(), 1), pal.border);
        const char32_t icon =
            m_recent.type == ComparisonType::directory ? icons::folder : icons::insertDriveFile;
        paintIcon(p, QRectF(14, 0, 16, height()), icon, 16, pal.mutedText);

        const QFont badgeFont = elementFont(9, QFont::Bold, 0.5);
        const QFont ageFont = elementFont(10);
        const QFontMetrics badgeFm(badgeFont);
        const QFontMetrics ageFm(ageFont);
        // The right column is as wide as the wider of the badge, with 6 px padding on both sides,
        // and the age. This keeps the paths clear of both.
        const int rightWidth =
            qMax(badgeFm.horizontalAdvance(m_badge) + 12, ageFm.horizontalAdvance(m_age));
        const int rightX = width() - 14 - rightWidth;

        const QFont pathFont = monoFont(12);
        const QFontMetrics pathFm(pathFont);
        const int textX = 14 + 16 + 12;
        // In a row 578 px wide with a 50 px right column, rightX is 514 and the text gets 514 - 12
        // - 42 = 460 px. A very narrow row is held at zero so the width never turns negative.
        const int textWidth = qMax(0, rightX - 12 - textX);
        p.setFont(pathFont);
        p.setPen(pal.primaryText);
        const int lineH = pathFm.height();
        // Centres the two text lines as one block: with 16 px lines the first starts at (52 - 32)
        // / 2 = 10. The badge shares the first line's top and the age takes the second line.
        const int top = (height() - 2 * lineH) / 2;
        p.drawText(QRect(textX, top, textWidth, lineH), Qt::AlignVCenter | Qt::AlignLeft,
                   pathFm.elidedText(m_recent.leftPath, Qt::ElideRight, textWidth));
        p.setPen(pal.mutedText);
        p.drawText(QRect(textX, top + lineH, textWidth, lineH), Qt::AlignVCenter | Qt::AlignLeft,
                   pathFm.elidedText(QStringLiteral("\u2194  ") + m_recent.rightPath,
                                     Qt::ElideRight, textWidth));

        const QRectF badge(width() - 14 - badgeFm.horizontalAdvance(m_badge) - 12, top,
                           badgeFm.horizontalAdvance(m_badge) + 12, badgeFm.height() + 2);
        p.setPen(QPen(fadedColor(pal.accent, 0.45), 1));
        p.setBrush(fadedColor(pal.accent, 0.12));
        // The half pixel inset puts the centre of the 1 px outline on pixel centres, which keeps
        // the antialiased edge sharp and inside the rectangle.
        p.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setFont(badgeFont);
        p.setPen(pal.accent);
        p.drawText(badge, Qt::AlignCenter, m_badge);
        p.setFont(ageFont);
        p.setPen(pal.dimText);
        p.drawText(QRect(rightX, top + lineH, rightWidth, lineH), Qt::AlignVCenter | Qt::AlignRight,
                   m_age);
    }

private:
    RecentComparison m_recent;
    QString m_age;
    QString m_badge;
    bool m_last;
};

// The rounded surface box around the recent rows.
class RecentBox : public QWidget
{
public:
    explicit RecentBox(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

// Turns an age into a short label, trying the smallest unit first. Divisions drop the remainder,
// so 90 minutes read "1h ago". Days are spans of 24 hours, not calendar days: 47 hours are
// "Yesterday" and seven full days already give the date. A timestamp later than `now` yields a
// negative age and falls into "Just now".
QString relativeTimeLabel(const QDateTime &timestamp, const QDateTime &now)
{
    // Millisecond clocks: the age in microseconds is a multiple of 1000.
    const qint64 d = timestamp.msecsTo(now) * 1000;
    const qint64 m = d / 60'000'000;
    if (m < 1)
        return QStringLiteral("Just now");
    if (m < 60)
        return QString::number(m) + QStringLiteral("m ago");
    const qint64 h = d / 3'600'000'000;
    if (h < 24)
        return QString::number(h) + QStringLiteral("h ago");
    const qint64 n = d / 86'400'000'000;
    if (n == 1)
        return QStringLiteral("Yesterday");
    if (n < 7)
        return QString::number(n) + QStringLiteral(" days ago");
    // The date is that of the local time zone, so a timestamp kept in UTC near midnight may show
    // the neighbouring day. Month and day are padded to two digits.
    const QDate date = timestamp.toLocalTime().date();
    return QString::number(date.year()) + QLatin1Char('-') +
           QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) + QLatin1Char('-') +
           QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

// --- StartBackdrop ---

StartBackdrop::StartBackdrop(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent() fills the whole rectangle itself, so an automatic fill beforehand would be
    // wasted.
    setAutoFillBackground(false);
}

void StartBackdrop::resizeEvent(QResizeEvent *event)
{
    m_grid = QPixmap();
    QWidget::resizeEvent(event);
}

void StartBackdrop::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    const bool dark = AppPalette::isDark(palette());
    QPainter p(this);
    p.fillRect(rect(), pal.background);

    const QColor dot = fadedColor(pal.primaryText, dark ? 0.05 : 0.12);
    // The dots are kept in a pixmap because drawing them is the costly part: 1280 by 720 px takes
    // 46 columns and 26 rows, 1196 antialiased circles. The picture is rebuilt only when it is
    // missing, the size differs or the theme has changed the dot colour.
    if (m_grid.isNull() || m_gridColor != dot || m_grid.size() != size()) {
        m_gridColor = dot;
        m_grid = QPixmap(size());
        // A new pixmap has undefined content; without this fill the background painted underneath
        // would not show between the dots.
        m_grid.fill(Qt::transparent);
        QPainter g(&m_grid);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(dot);
        for (int x = 0; x <= width(); x += kDotSpacing)
            for (int y = 0; y <= height(); y += kDotSpacing)
                g.drawEllipse(QPointF(x, y), 1, 1);
    }
    p.drawPixmap(0, 0, m_grid);

    QLinearGradient bar(0, 0, width(), 0);
    bar.setColorAt(0, pal.accent);
    bar.setColorAt(1, kGradientEnd);
    p.fillRect(QRect(0, 0, width(), 3), bar);

    // The glow is centred on the top right corner and fades to nothing at 300 px, so the 300 px
    // square at that corner covers all of it that is visible.
    QRadialGradient glow(QPointF(width(), 0), 300);
    glow.setColorAt(0, fadedColor(pal.accent, 0.07));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(QRect(width() - 300, 0, 300, 300), glow);

    p.setRenderHint(QPainter::Antialiasing);
    QPen bracket(fadedColor(pal.accent, 0.4), 1.5);
    bracket.setCapStyle(Qt::SquareCap);
    p.setPen(bracket);
    // `s` is the length of a bracket arm and `in` the distance from the window's edge; `r` and `b`
    // are the same inset measured from the far sides. At a width of 1000 the right brackets start
    // at 980 and reach back to 960.
    const qreal s = 20;
    const qreal in = 20;
    const qreal r = width() - in;
    const qreal b = height() - in;
    // Each bracket starts at its box's corner nearest the window's corner.
    p.drawLine(QPointF(in, in), QPointF(in + s, in));
    p.drawLine(QPointF(in, in), QPointF(in, in + s));
    p.drawLine(QPointF(r, in), QPointF(r - s, in));
    p.drawLine(QPointF(r, in), QPointF(r, in + s));
    p.drawLine(QPointF(in, b), QPointF(in + s, b));
    p.drawLine(QPointF(in, b), QPointF(in, b - s));
    p.drawLine(QPointF(r, b), QPointF(r - s, b));
    p.drawLine(QPointF(r, b), QPointF(r, b - s));
}

// --- StartPathRow ---

StartPathRow::StartPathRow(const QString &letter, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startPathRow") + letter);
    // A short screen takes its space from the recent list, never from the rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(0);
    m_badge = new QLabel(letter, this);
    m_badge->setFont(elementFont(10, QFont::Bold));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedSize(20, 18);
    row->addWidget(m_badge);
    row->addSpacing(10);
    m_field = new BareLineEdit(monoFont(12), this);
    row->addWidget(m_field, 1);
    m_browse = new HeaderIconButton(icons::folderOpen, QString(), this);
    row->addWidget(m_browse);
    // The menu is built anew on each click, so its entries are in the current language. popup()
    // returns at once, so the menu must live on the heap and delete itself when it closes.
    connect(m_browse, &QAbstractButton::clicked, this, [this] {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu->addAction(l10n.chooseFile()), &QAction::triggered, this,
                &StartPathRow::browseFile);
        connect(menu->addAction(l10n.chooseFolder()), &QAction::triggered, this,
                &StartPathRow::browseFolder);
        menu->popup(m_browse->mapToGlobal(QPoint(0, m_browse->height())));
    });
    // Both calls use the children created above and so have to come last. The browse button has no
    // tooltip until the first one runs.
    retranslate();
    applyColors();
}

void StartPathRow::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_field->setPlaceholderText(l10n.filePathOrUrl());
    m_browse->setToolTip(l10n.browseForFileOrFolder());
}

void StartPathRow::browseFile()
{
    // An empty answer means the dialog was cancelled, and the text already in the field stays.
    // Setting a chosen path emits textChanged, through which the panel updates its compare button.
    const QString chosen = pickLocalFile(this, QString());
    if (!chosen.isEmpty())
        m_field->setText(QDir::toNativeSeparators(chosen));
}

void StartPathRow::browseFolder()
{
    const QString chosen = pickLocalFolder(this, QString());
    if (!chosen.isEmpty())
        m_field->setText(QDir::toNativeSeparators(chosen));
}

void StartPathRow::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(pal.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The side badge: black letter on the accent.
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accent);
    // The accent patch is painted by the row at the label's position. Child widgets are painted
    // after their parent, so the letter lands on top of it.
    p.drawRoundedRect(QRectF(m_badge->geometry()), 4, 4);
}

void StartPathRow::changeEvent(QEvent *event)
{
    // The colours used in paintEvent() are read afresh each time, but those handed to the label
    // and the field are stored there and have to be set again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void StartPathRow::applyColors()
{
    const AppPalette &pal = AppPalette::of(palette());
    setTextColor(m_badge, Qt::black);
    m_field->setColors(pal.primaryText, pal.dimText);
}

// --- StartPathPanel ---

StartPathPanel::StartPathPanel(AppState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_left(new StartPathRow(QStringLiteral("L"), this))
    , m_right(new StartPathRow(QStringLiteral("R"), this))
    , m_compare(new AccentButton(QString(), this))
    , m_hint(new RoleLabel(QString(), &AppPalette::mutedText, 11, QFont::Normal, this))
{
    setFixedWidth(460);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_left);
    column->addSpacing(8);
    column->addWidget(m_right);
    column->addSpacing(16);
    m_compare->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_compare);
    column->addSpacing(10);
    m_hint->setAlignment(Qt::AlignCenter);
    column->addWidget(m_hint);
    // Both fields are wired alike: Return in either one submits, even while the other is still
    // empty.
    for (StartPathRow *row : {m_left, m_right}) {
        connect(row->field(), &QLineEdit::textChanged, this, &StartPathPanel::updateCompareEnabled);
        connect(row->field(), &QLineEdit::returnPressed, this, &StartPathPanel::submit);
    }
    connect(m_compare, &QAbstractButton::clicked, this, &StartPathPanel::submit);
    // Tab goes from path to path to the button; the browse buttons come after.
    setTabOrder(m_left->field(), m_right->field());
    setTabOrder(m_right->field(), m_compare);
    retranslate();
    // Nothing has been typed yet, so no textChanged has fired; this call gives the button its
    // initial disabled state.
    updateCompareEnabled();
}

void StartPathPanel::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_compare->setText(l10n.compareAction());
    m_hint->setText(l10n.orDropFilesAnywhere());
    m_left->retranslate();
    m_right->retranslate();
}

void StartPathPanel::updateCompareEnabled()
{
    // One path is enough to compare; blanks alone do not count, in line with the trimming in
    // submit().
    m_compare->setEnabled(!m_left->field()->text().trimmed().isEmpty() ||
                          !m_right->field()->text().trimmed().isEmpty());
}

void StartPathPanel::submit()
{
    const QString left = m_left->field()->text().trimmed();
    const QString right = m_right->field()->text().trimmed();
    // Return in a field gets here without passing through the disabled button, so the check for
    // two empty paths is needed again. If only one is missing, it is passed on as an empty text.
    if (left.isEmpty() && right.isEmpty())
        return;
    if (m_state)
        m_state->openComparison(left, right);
}

// --- RecentComparisonList ---

RecentComparisonList::RecentComparisonList(const QList<RecentComparison> &recent,
                                           const QDateTime &now,
                                           std::function<void(const RecentComparison &)> onOpen,
                                           QWidget *parent)
    : QWidget(parent)
{
    // Builds a snapshot: rows and ages are made once from `recent` and `now` and do not follow
    // later changes. The owner creates a new list instead.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (recent.isEmpty()) {
        auto *empty = new RoleLabel(AppLocalizations::of(this).noRecentComparisons(),
                                    &AppPalette::mutedText, 12, QFont::Normal, this);
        empty->setObjectName(QStringLiteral("noRecentComparisons"));
        empty->setAlignment(Qt::AlignCenter);
        outer->addWidget(empty, 0, Qt::AlignHCenter);
        return;
    }
    auto *box = new RecentBox(this);
    box->setFixedWidth(580);
    auto *boxLayout = new QVBoxLayout(box);
    // One pixel on each side keeps the rows from painting over the frame of the box.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_scroll = new QScrollArea(box);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows sit on the box's own rounded surface.
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget, QWidget#recentRows { background: transparent; }"));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("recentRows"));
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < recent.size(); ++i) {
        auto *row = new RecentRow(recent[i], relativeTimeLabel(recent[i].timestamp, now),
                                  i == recent.size() - 1, content);
        // The handler keeps its own copy, because `recent` refers to the caller's list, which may
        // be gone by the time of the click.
        const RecentComparison item = recent[i];
        connect(row, &QAbstractButton::clicked, this, [onOpen, item] {
            if (onOpen)
                onOpen(item);
        });
        rows->addWidget(row);
        m_rows << row;
    }
    // The scroll area takes ownership of the content here, which is why it was created without a
    // parent.
    m_scroll->setWidget(content);
    boxLayout->addWidget(m_scroll);
    // At most 280 pixels; on a short screen down to one row, the rest scrolls.
    const int contentHeight = recent.size() * 52 + 2;
    box->setMinimumHeight(qMin(52 + 2, contentHeight));
    box->setMaximumHeight(qMin(280, contentHeight));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    outer->addWidget(box, 0, Qt::AlignHCenter);
}

// --- RecentToggle ---

class RecentToggle : public HoverButton
{
public:
    explicit RecentToggle(QWidget *parent)
        : HoverButton(parent, 120)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFont(elementFont(12));
    }
    // Changes only the icons and the accent; showing the list itself is the work of
    // StartScreen::setRecentShown(), which calls this.
    void setShown(bool shown)
    {
        m_shown = shown;
        update();
    }
    QSize sizeHint() const override
    {
        // The summands are the horizontal steps of paintEvent() in order: padding, icon, gap,
        // text, gap, arrow, padding. A text of 150 px gives 212 px. A changed step has to be
        // changed in both places.
        return QSize(10 + 16 + 6 + QFontMetrics(font()).horizontalAdvance(text()) + 4 + 16 + 10,
                     30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal t = hoverLevel();
        if (t > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(fadedColor(pal.surfaceRaised, t));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QColor color = pal.mutedText;
        qreal x = 10;
        paintIcon(p, QRectF(x, 0, 16, height()), m_shown ? icons::historyToggleOff : icons::history,
                  16, m_shown ? pal.accent : color);
        x += 16 + 6;
        p.setFont(font());
        p.setPen(color);
        const int w = QFontMetrics(font()).horizontalAdvance(text());
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += w + 4;
        paintIcon(p, QRectF(x, 0, 16, height()), m_shown ? icons::expandLess : icons::expandMore,
                  16, color);
    }

private:
    bool m_shown = false;
};

// --- StartScreen ---

StartScreen::StartScreen(AppState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_drop(new FileDropTarget(FileDropTarget::Kind::wholeArea, this))
{
    setObjectName(QStringLiteral("startScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_drop);

    m_backdrop = new StartBackdrop;
    m_drop->setChild(m_backdrop);
    auto *centre = new QVBoxLayout(m_backdrop);
    centre->setContentsMargins(24, 24, 24, 24);
    // This stretch and its twin below the column share the spare height, which keeps the column
    // vertically centred.
    centre->addStretch(1);
    m_column = new QVBoxLayout;
    m_column->setSpacing(0);
    centre->addLayout(m_column);
    centre->addStretch(1);

    m_column->addWidget(new LogoTriangle(m_backdrop), 0, Qt::AlignHCenter);
    m_column->addSpacing(24);
    m_column->addWidget(new WordMark(m_backdrop), 0, Qt::AlignHCenter);
    m_column->addSpacing(8);
    // Labels of a palette role take the new colour on every theme change.
    m_tagLine = new RoleLabel(QString(), &AppPalette::mutedText, 13, QFont::Normal, m_backdrop);
    m_tagLine->setFont(elementFont(13, QFont::Normal, 1));
    m_column->addWidget(m_tagLine, 0, Qt::AlignHCenter);
    m_column->addSpacing(18);
    m_chips = new FeatureChips(m_backdrop);
    m_column->addWidget(m_chips, 0, Qt::AlignHCenter);
    m_column->addSpacing(28);
    m_panel = new StartPathPanel(state, m_backdrop);
    m_column->addWidget(m_panel, 0, Qt::AlignHCenter);
    m_column->addSpacing(20);
    m_toggle = new RecentToggle(m_backdrop);
    m_toggle->setObjectName(QStringLiteral("recentToggle"));
    m_column->addWidget(m_toggle, 0, Qt::AlignHCenter);
    // The gap above the list is a widget rather than layout spacing so that it can be hidden along
    // with the list.
    m_recentGap = new QWidget(m_backdrop);
    m_recentGap->setFixedHeight(12);
    m_recentGap->hide();
    m_column->addWidget(m_recentGap);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { setRecentShown(!m_recentShown); });

    m_drop->onDropOne = [this](const QString &path, bool isDir) { openDroppedItem(path, isDir); };
    // The third argument is ignored: a pair goes to openComparison() without its kind.
    m_drop->onDropTwo = [this](const QString &a, const QString &b, bool) { openDroppedPair(a, b); };
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &StartScreen::retranslate);
    // Fills in the texts left empty above and must stay behind the creation of the tag line,
    // chips, panel and toggle, all of which it uses.
    retranslate();
}

QWidget *StartScreen::recentToggle() const
{
    return m_toggle;
}

void StartScreen::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_tagLine->setText(l10n.compareFilesFoldersAndMore());
    // The cast holds because the constructor creates m_chips as a FeatureChips.
    static_cast<FeatureChips *>(m_chips)->retranslate();
    m_panel->retranslate();
    m_toggle->setText(l10n.recentComparisonsTitle());
    // The toggle has a fixed size policy and its hint depends on the text, so the layout must
    // measure it again.
    m_toggle->updateGeometry();
    // The rows and the empty message hold finished texts, so a visible list is replaced as a
    // whole. The ages are brought up to date on the way.
    if (m_recentShown)
        rebuildRecentList();
}

void StartScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        retranslate();
    QWidget::changeEvent(event);
}

void StartScreen::setRecentShown(bool shown)
{
    m_recentShown = shown;
    m_toggle->setShown(shown);
    m_recentGap->setVisible(shown);
    if (shown) {
        rebuildRecentList();
    } else if (m_recentList) {
        // The list may be closing from within a click on one of its own rows, so it is hidden at
        // once but destroyed only later from the event loop. Clearing the pointer keeps the next
        // rebuild from touching the old list.
        m_recentList->hide();
        m_recentList->deleteLater();
        m_recentList = nullptr;
    }
}

void StartScreen::rebuildRecentList()
{
    if (m_recentList) {
        m_recentList->hide();
        m_recentList->deleteLater();
    }
    const QList<RecentComparison> recent =
        m_state ? m_state->tabManager().recentComparisons() : QList<RecentComparison>();
    m_recentList = new RecentComparisonList(
        recent, QDateTime::currentDateTime(), [this](const RecentComparison &r) { openRecent(r); },
        m_backdrop);
    // The list is added at the end of the column, below the toggle and the gap. A replaced list is
    // already hidden and takes no space while it waits for deletion.
    m_column->addWidget(m_recentList, 0, Qt::AlignHCenter);
}

void StartScreen::openDroppedItem(const QString &path, bool isDirectory)
{
    if (!m_state)
        return;
    // The directory test comes first, so a folder whose name looks like an archive still opens as
    // a folder. A real archive gets its own kind of tab with the other side left empty.
    if (!isDirectory && isArchivePath(path)) {
        m_state->tabManager().addArchiveTab(path, QString());
        return;
    }
    m_state->addTab(isDirectory ? ComparisonType::directory : ComparisonType::file, path);
}

void StartScreen::openDroppedPair(const QString &first, const QString &second)
{
    if (m_state)
        m_state->openComparison(first, second);
}

void StartScreen::openRecent(const RecentComparison &recent)
{
    // Closes the list before the comparison opens. `recent` refers to the copy held by the clicked
    // row's handler and remains valid below only because setRecentShown() defers the deletion.
    setRecentShown(false);
    if (m_state)
        m_state->openComparison(recent.leftPath, recent.rightPath);
}

} // namespace quorvane
