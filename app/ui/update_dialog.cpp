/*
 * Offers a newer release in a dialog and runs the checks that lead to it. UpdateDialog builds the
 * card, while showUpdateDialog opens it and acts on the answer; the start-up check and
 * UpdateCheckButton both end there. The button's check makes two requests in turn, release
 * information and then the changelog, and holds m_checking from the start until the outcome is
 * known. That flag blocks a second check and switches the painting from label to spinner.
 */
#include "app/ui/update_dialog.h"

#include "app/core/app_settings.h"
#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvane {

namespace {

constexpr int kContentWidth = 480;
constexpr int kNotesMaxHeight = 240;
constexpr int kUpToDateMs = 3000;

// The box of the notes: background colour, 1-pixel border, corners rounded by 4.
class NotesBox : public QWidget
{
public:
    explicit NotesBox(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = paletteOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.background);
        // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole stroke
        // inside the widget: at width 100 the path runs from 0.5 to 99.5 and the stroke covers 0
        // to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

} // namespace

UpdateDialog::UpdateDialog(const ReleaseInfo &release, QWidget *parent)
    : OverlayDialog(parent)
{
    setObjectName(QStringLiteral("updateDialog"));
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    // paletteOf dereferences its argument, so a dialog without a parent falls back to its own
    // palette.
    const AppPalette &pal = paletteOf(parent ? parent : this);
    m_title = addTitle(QString(), QFont::DemiBold);
    m_title->setTextFormat(Qt::RichText);
    // The title is rich text only to colour the version, which is escaped so that a "<" in it
    // shows as a character. Both values go into one arg() call, so a "%1" inside the version is
    // not replaced in turn.
    m_title->setText(QStringLiteral("Quorvane <span style=\"color:%1\">%2</span> available")
                         .arg(pal.accent.name(), release.version.toHtmlEscaped()));
    // The same title without tags or escapes, for code that needs the readable text.
    m_title->setProperty("plainText", QStringLiteral("Quorvane %1 available").arg(release.version));

    auto *content = new QWidget(card());
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *have = new QLabel(l10n.youHaveVersion(), content);
    have->setFont(elementFont(12));
    have->setProperty("paletteRole", QStringLiteral("mutedText"));
    column->addWidget(have);
    column->addSpacing(16);
    auto *whatsNew = new QLabel(l10n.whatsNew(), content);
    whatsNew->setFont(elementFont(12, QFont::DemiBold));
    whatsNew->setProperty("paletteRole", QStringLiteral("primaryText"));
    column->addWidget(whatsNew);
    column->addSpacing(6);

    auto *box = new NotesBox(content);
    auto *boxColumn = new QVBoxLayout(box);
    // The 1-pixel margins keep the scroll area off the border drawn by NotesBox. They are also why
    // the area's maximum is 240 - 2 = 238, which brings the box back to 240.
    boxColumn->setContentsMargins(1, 1, 1, 1);
    m_notesArea = new QScrollArea(box);
    m_notesArea->setFrameShape(QFrame::NoFrame);
    m_notesArea->setWidgetResizable(true);
    m_notesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notesArea->setMaximumHeight(kNotesMaxHeight - 2);
    m_notesArea->viewport()->setAutoFillBackground(false);
    m_notesArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    boxColumn->addWidget(m_notesArea);
    // Created without a parent; setWidget() below hands its ownership to the scroll area.
    m_notes = new QLabel;
    m_notes->setObjectName(QStringLiteral("releaseNotes"));
    m_notes->setContentsMargins(10, 10, 10, 10);
    m_notes->setWordWrap(true);
    m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Only absent notes lead to the "unavailable" text; notes that are present but empty take the
    // first branch and leave the box blank.
    if (release.notes) {
        // The notes come from a server: they are shown as text, never as markup.
        m_notes->setTextFormat(Qt::PlainText);
        m_notes->setText(*release.notes);
        m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(12);
        m_notes->setFont(mono);
        m_notes->setProperty("paletteRole", QStringLiteral("primaryText"));
    } else {
        m_notes->setText(l10n.changelogUnavailable());
        QFont italic = elementFont(12);
        italic.setItalic(true);
        m_notes->setFont(italic);
        m_notes->setProperty("paletteRole", QStringLiteral("dimText"));
    }
    m_notes->setAutoFillBackground(false);
    m_notesArea->setWidget(m_notes);
    column->addWidget(box);
    addSection(content, QMargins(24, 8, 24, 16));

    addButton(l10n.skipThisVersion(), pal.dimText, skip);
    addButton(l10n.remindMeLater(), pal.mutedText, remindLater);
    // Without an address there is no button and m_download stays null, so users of
    // downloadButton() must check it.
    if (!release.downloadUrl.isEmpty())
        m_download = addAccentButton(l10n.download(), download);
    restyle();
}

UpdateDialog *showUpdateDialog(QWidget *context, const ReleaseInfo &release, AppSettings *settings,
                               std::function<void(const QString &)> openUrl)
{
    auto *dialog = new UpdateDialog(release, context ? context->window() : nullptr);
    // The settings object may be destroyed while the dialog is open, so the handler holds a
    // guarded pointer and copies of the release and openUrl. A remindLater answer matches neither
    // branch: nothing is stored and nothing is opened.
    const QPointer<AppSettings> store(settings);
    QObject::connect(
        dialog, &OverlayDialog::finished, dialog, [release, store, openUrl](int result) {
            if (result == UpdateDialog::skip && store)
                store->setSkippedUpdateVersion(release.version);
            else if (result == UpdateDialog::download && openUrl && !release.downloadUrl.isEmpty())
                openUrl(release.downloadUrl);
        });
    dialog->openOver(context);
    return dialog;
}

void startUpdateCheckAtStart(QWidget *window, AppSettings *settings,
                             std::function<void(const QString &)> openUrl)
{
    const QPointer<QWidget> host(window);
    // The answer may arrive after the window is gone; host is then null and the release is
    // dropped.
    checkForUpdatesAtStart(settings, window, [host, settings, openUrl](const ReleaseInfo &release) {
        if (host)
            showUpdateDialog(host, release, settings, openUrl);
    });
}

// --- UpdateCheckButton ---

UpdateCheckButton::UpdateCheckButton(AppSettings *settings,
                                     std::function<void(const QString &)> openUrl,
                                     std::function<void(const QString &, int)> showNotice,
                                     QWidget *parent)
    : HoverButton(parent)
    , m_settings(settings)
    , m_openUrl(std::move(openUrl))
    , m_showNotice(std::move(showNotice))
    , m_turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("checkForUpdates"));
    setText(AppLocalizations::of(parent).checkForUpdates());
    setFont(elementFont(11));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    // A loop count of -1 turns without end, one round a second, until setChecking(false) stops it.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &UpdateCheckButton::checkForUpdatesManually);
}

QSize UpdateCheckButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Adds 8 pixels on each side and 4 above and below: a label of 100 by 14 gives 116 by 22. The
    // label is measured during a check too, so the button keeps its size while the spinner shows.
    return QSize(fm.horizontalAdvance(text()) + 2 * 8, fm.height() + 2 * 4);
}

// Keeps the flag, the enabled state and the animation in step, so change m_checking only through
// here.
void UpdateCheckButton::setChecking(bool on)
{
    m_checking = on;
    setEnabled(!on);
    if (on)
        m_turn->start();
    else
        m_turn->stop();
    update();
}

void UpdateCheckButton::checkForUpdatesManually()
{
    // Disabling the button stops clicks, but this method is public and can be called directly
    // during a check.
    if (m_checking)
        return;
    setChecking(true);
    const QPointer<UpdateCheckButton> self(this);
    auto *fetcher = new UpdateFetcher(updateFeedConfig(), this);
    fetcher->fetchReleaseInfo([self, fetcher](std::optional<ReleaseInfo> release) {
        if (!self)
            return;
        if (!release) {
            // deleteLater() is needed because this code runs inside a callback of the fetcher
            // itself.
            fetcher->deleteLater();
            if (self->m_showNotice)
                self->m_showNotice(AppLocalizations::of(self).upToDate(), kUpToDateMs);
            self->setChecking(false);
            return;
        }
        // The same fetcher makes the second request and the button stays in its checking state
        // meanwhile. A missing changelog does not stop the offer: the dialog then shows its
        // "unavailable" text.
        fetcher->fetchChangelog(release->changelogUrl, [self, fetcher,
                                                        release](std::optional<QString> notes) {
            fetcher->deleteLater();
            if (!self)
                return;
            // The flag clears before the dialog closes; the
            // dialog does not wait for it.
            self->setChecking(false);
            showUpdateDialog(self, release->withNotes(notes), self->m_settings, self->m_openUrl);
        });
    });
}

void UpdateCheckButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (const qreal layer = stateLayerOpacity(); layer > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fadedColor(pal.accent, layer));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    if (m_checking) {
        const QRectF ring(QPointF(width() / 2.0 - 5.5, height() / 2.0 - 5.5), QSizeF(11, 11));
        p.setPen(QPen(pal.accent, 1.5, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. Negating the
        // angle makes the gap turn clockwise: at 90 the start is -1440, the bottom of the ring,
        // and the arc spans 270 * 16 = 4320. The 0.75 inset is half the pen width, which keeps the
        // stroke within the 11-pixel ring.
        p.drawArc(ring.adjusted(0.75, 0.75, -0.75, -0.75), int(-m_angle * 16), 270 * 16);
        return;
    }
    p.setPen(pal.accent);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace quorvane
