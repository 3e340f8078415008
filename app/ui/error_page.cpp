/*
 * Stacks an icon over a wrapping message, held in the vertical middle by an equal stretch at each
 * end of the column. Widgets added later go in ahead of the closing stretch, so the whole group
 * stays centred.
 */
#include "app/ui/error_page.h"

#include "app/ui/plain_text_button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvane {

ErrorPage::ErrorPage(QWidget *parent, int iconPixelSize, qreal textPixelSize)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    m_icon = new QLabel(QString::fromUcs4(&icons::errorOutline, 1), this);
    m_icon->setFont(glyphFont(iconPixelSize));
    m_icon->setAlignment(Qt::AlignCenter);
    m_column->addWidget(m_icon);
    m_column->addSpacing(12);
    m_text = new QLabel(this);
    m_text->setFont(elementFont(textPixelSize));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_column->addWidget(m_text);
    m_column->addStretch(1);
}

void ErrorPage::addBelow(QWidget *widget)
{
    // Before the closing stretch.
    const int at = m_column->count() - 1;
    // The new column has 5 items, so the first call puts the gap at 4 and the widget at 5, which
    // moves the stretch to 6. Later calls stack further down.
    m_column->insertSpacing(at, 10);
    m_column->insertWidget(at + 1, widget, 0, Qt::AlignHCenter);
}

void ErrorPage::showError(const QString &message, const QColor &color)
{
    setTextColor(m_icon, color);
    setTextColor(m_text, color);
    m_text->setText(message);
}

} // namespace quorvane
