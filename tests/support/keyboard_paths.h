#pragma once

// Keyboard paths through a shown window: Tab to a widget, its focus ring, its keys.

#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/window_painting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace quorvane::keyboard {

// Tab from wherever the window's focus is until it reaches the widget; on failure names the
// widgets the focus went through.
inline ::testing::AssertionResult tabTo(QWidget *target)
{
    QStringList visited;
    for (int i = 0; i < 80; ++i) {
        // The window's own focus: a closed menu may leave no window active
        // here, unlike on a desktop.
        QWidget *focus = target->window()->focusWidget();
        if (focus == target)
            return ::testing::AssertionSuccess();
        visited << (focus ? QString::fromLatin1(focus->metaObject()->className()) +
                                QLatin1Char('/') + focus->objectName()
                          : QStringLiteral("none"));
        QTest::keyClick(focus ? focus : target->window(), Qt::Key_Tab);
    }
    visited.removeDuplicates();
    return ::testing::AssertionFailure() << visited.join(QLatin1Char(' ')).toStdString();
}

// The colour where a focus ring runs: the widget's left edge, half-way down.
inline QColor focusRingEdge(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(1, image.height() / 2);
}

// In the light and the dark theme: Tab reaches the button, which then shows the accent ring
// (and none without the focus), and Enter and Space each press it once. `afterPress` runs
// after each press, for what the press opened (a menu to close, say).
inline void expectKeyboardButton(QAbstractButton *button, const char *name,
                                 const std::function<void()> &afterPress = {})
{
    const QPalette before = QApplication::palette();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    int presses = 0;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(themePalette(AppPalette::forBrightness(dark)));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            // The press may hand the focus on (back to the text, say): start each from Tab.
            if (QWidget *focus = button->window()->focusWidget())
                focus->clearFocus();
            // A menu the last press opened may have taken the activation with it.
            button->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([button] {
                return QApplication::activeWindow() == button->window();
            })) << name;
            ASSERT_TRUE(tabTo(button)) << name;
            EXPECT_EQ(focusRingEdge(button), paletteOf(button).accent)
                << name << (dark ? " dark" : " light") << ", focus " << button->hasFocus();
            QTest::keyClick(button, key);
            ++presses;
            EXPECT_EQ(clicks.count(), presses) << name << " key " << key;
            if (afterPress)
                afterPress();
        }
    }
    if (QWidget *focus = button->window()->focusWidget())
        focus->clearFocus();
    EXPECT_NE(focusRingEdge(button), paletteOf(button).accent) << name << " without the focus";
    QApplication::setPalette(before);
}

} // namespace quorvane::keyboard
