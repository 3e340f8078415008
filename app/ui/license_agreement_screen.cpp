#include "app/ui/license_agreement_screen.h"

#include "app/core/app_settings.h"
#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/bundle_assets.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFrame>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    return line;
}

} // namespace

LicenseAgreementScreen::LicenseAgreementScreen(AppSettings *settings,
                                               std::function<void()> declineAndQuit,
                                               QWidget *window)
    : WindowLayer(window)
    , m_settings(settings)
    , m_declineAndQuit(std::move(declineAndQuit))
    , m_body(new QStackedWidget(this))
    , m_text(new QTextBrowser)
    , m_decline(new PlainTextButton(QString(), this))
    , m_accept(new AccentButton(QString(), this))
    , m_title(new QLabel(QStringLiteral("End User License Agreement"), this))
    , m_subtitle(
          new QLabel(QStringLiteral("Please read and accept the agreement to use Quorvane."), this))
{
    setObjectName(QStringLiteral("licenseAgreement"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title->setFont(elementFont(16, QFont::DemiBold));
    m_title->setContentsMargins(24, 24, 24, 4);
    m_subtitle->setFont(elementFont(12));
    m_subtitle->setContentsMargins(24, 0, 24, 12);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    m_dividers << divider(this);
    column->addWidget(m_dividers.last());

    // Until the text arrives the area shows a spinner; it stays when the text never does.
    auto *waiting = new QWidget;
    auto *centre = new QVBoxLayout(waiting);
    centre->addWidget(new ProgressSpinner(waiting), 0, Qt::AlignCenter);
    m_body->addWidget(waiting);
    m_text->setObjectName(QStringLiteral("agreementText"));
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setReadOnly(true);
    m_text->setOpenLinks(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setLineWrapMode(QTextEdit::NoWrap);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(11);
    m_text->setFont(mono);
    m_body->addWidget(m_text);
    column->addWidget(m_body, 1);

    m_dividers << divider(this);
    column->addWidget(m_dividers.last());
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_decline->setObjectName(QStringLiteral("declineAndQuit"));
    m_accept->setObjectName(QStringLiteral("accept"));
    buttons->addWidget(m_decline);
    buttons->addWidget(m_accept);
    column->addLayout(buttons);

    connect(m_decline, &QAbstractButton::clicked, this, [this] {
        if (m_declineAndQuit)
            m_declineAndQuit();
    });
    connect(m_accept, &QAbstractButton::clicked, this, &LicenseAgreementScreen::accept);
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &LicenseAgreementScreen::retranslate);
    retranslate();
    restyle();

    // The text is read after the page is up, like any asset; a page closed by then drops it.
    const QPointer<LicenseAgreementScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->showText();
    });
}

bool LicenseAgreementScreen::hasText() const
{
    return m_body->currentWidget() == m_text;
}

void LicenseAgreementScreen::showText()
{
    const std::optional<QString> text = bundleAssetText(QStringLiteral("eula.txt"));
    if (!text)
        return;
    m_text->setPlainText(*text);
    // Line height 1.6 for every block of the agreement.
    QTextCursor cursor(m_text->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    QTextFrameFormat frame = m_text->document()->rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setLeftMargin(24);
    frame.setRightMargin(24);
    frame.setTopMargin(16);
    frame.setBottomMargin(16);
    m_text->document()->rootFrame()->setFrameFormat(frame);
    m_text->moveCursor(QTextCursor::Start);
    m_body->setCurrentWidget(m_text);
}

void LicenseAgreementScreen::accept()
{
    const QPointer<LicenseAgreementScreen> self(this);
    if (m_settings)
        m_settings->acceptEula();
    if (!self)
        return;
    hide();
    emit closed();
    deleteLater();
}

void LicenseAgreementScreen::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_decline->setText(l10n.declineAndQuit());
    m_accept->setText(l10n.accept());
    m_decline->updateGeometry();
    m_accept->updateGeometry();
}

void LicenseAgreementScreen::restyle()
{
    const AppPalette &pal = AppPalette::of(palette());
    setTextColor(m_title, pal.primaryText);
    setTextColor(m_subtitle, pal.mutedText);
    for (QWidget *line : m_dividers) {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, pal.border);
        line->setPalette(p);
    }
    // The page's own surface under the text, whatever the theme gives text fields.
    m_text->setStyleSheet(
        QStringLiteral("QTextBrowser { background: %1; color: %2; border: none; }")
            .arg(pal.surface.name(), pal.mutedText.name()));
    update();
}

void LicenseAgreementScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppPalette::of(palette()).surface);
}

void LicenseAgreementScreen::keyPressEvent(QKeyEvent *event)
{
    // No key leaves the page, and none reaches the window's shortcuts under it.
    // Enter accepts, as the emphasised button does; a focused button takes
    // its own Enter before the page sees it.
    event->accept();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_accept->isEnabled() && m_accept->isVisible())
        m_accept->click();
}

void LicenseAgreementScreen::changeEvent(QEvent *event)
{
    WindowLayer::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

LicenseAgreementScreen *showLicenseAgreement(QWidget *window, AppSettings *settings,
                                             std::function<void()> declineAndQuit)
{
    auto *page = new LicenseAgreementScreen(settings, std::move(declineAndQuit), window);
    page->show();
    page->raise();
    page->setFocus();
    return page;
}

} // namespace quorvane
