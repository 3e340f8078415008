#include "app/ui/identical_notice.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/snack_bar.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvane {

namespace {

std::function<void(int)> &exitHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

} // namespace

void setProgramExitHandler(std::function<void(int)> handler)
{
    exitHandler() = std::move(handler);
}

void exitProgram(int code)
{
    if (exitHandler())
        exitHandler()(code);
    else
        QCoreApplication::exit(code);
}

IdenticalDialog::IdenticalDialog(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setObjectName(QStringLiteral("identicalDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlag(Qt::FramelessWindowHint);
    const AppPalette &pal = AppPalette::of(parent ? parent->palette() : palette());
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 16, 12);
    column->setSpacing(16);
    auto *title = new QLabel(l10n.filesIdenticalNotice(), this);
    title->setObjectName(QStringLiteral("identicalTitle"));
    title->setFont(elementFont(14));
    QPalette titlePal = title->palette();
    titlePal.setColor(QPalette::WindowText, pal.primaryText);
    title->setPalette(titlePal);
    column->addWidget(title);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *ok = new PlainTextButton(l10n.ok(), this, pal.accent);
    ok->setObjectName(QStringLiteral("identicalOk"));
    row->addWidget(ok);
    column->addLayout(row);
    connect(ok, &QAbstractButton::clicked, this, [this] {
        accept();
        exitProgram(0);
    });
    setMinimumWidth(280);
}

void IdenticalDialog::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(parentWidget() ? parentWidget()->palette() : palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(pal.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void IdenticalDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape would close the dialog without its button's meaning.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void showIdenticalNotice(QWidget *context, bool identicalPopup)
{
    if (!context)
        return;
    if (!identicalPopup) {
        showSnackBar(context, AppLocalizations::of(context).filesIdenticalNotice(), 2000);
        return;
    }
    auto *dialog = new IdenticalDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace quorvane
