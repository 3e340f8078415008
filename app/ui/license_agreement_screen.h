#pragma once

#include "app/ui/window_layer.h"

#include <functional>

class QLabel;
class QStackedWidget;
class QTextBrowser;

namespace quorvane {

class AccentButton;
class AppSettings;
class PlainTextButton;

// The full page over the home window that asks for the end-user agreement before the
// program is first used. Its only ways out are its two buttons: accepting records it and
// closes the page, declining ends the program at once.
class LicenseAgreementScreen : public WindowLayer
{
    Q_OBJECT
public:
    // `declineAndQuit` ends the process; the page calls it and does nothing else.
    LicenseAgreementScreen(AppSettings *settings, std::function<void()> declineAndQuit,
                           QWidget *window);

    PlainTextButton *declineButton() const { return m_decline; }
    AccentButton *acceptButton() const { return m_accept; }
    QTextBrowser *textView() const { return m_text; }
    // True once the agreement text has arrived.
    bool hasText() const;

signals:
    // The page was closed by "Accept"; it deletes itself afterwards.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showText();
    void restyle();
    void retranslate();
    void accept();

    AppSettings *m_settings;
    std::function<void()> m_declineAndQuit;
    QStackedWidget *m_body;
    QTextBrowser *m_text;
    PlainTextButton *m_decline;
    AccentButton *m_accept;
    QList<QWidget *> m_dividers;
    QLabel *m_title;
    QLabel *m_subtitle;
};

// Opens the agreement page over the window and gives it the keyboard focus.
LicenseAgreementScreen *showLicenseAgreement(QWidget *window, AppSettings *settings,
                                             std::function<void()> declineAndQuit);

} // namespace quorvane
