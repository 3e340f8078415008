#pragma once

#include "app/core/update_check.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace quorvane {

class AccentButton;
class AppSettings;
class ProgressSpinner;

// The dialog that offers a newer release: its version, the running one and the release
// notes as plain text, with "Skip this version", "Remind me later" and, when the feed
// gave a download address, "Download".
class UpdateDialog : public OverlayDialog
{
    Q_OBJECT
public:
    enum Answer { skip = 1, remindLater = 2, download = 3 };

    explicit UpdateDialog(const ReleaseInfo &release, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    QLabel *notesLabel() const { return m_notes; }
    QScrollArea *notesArea() const { return m_notesArea; }
    AccentButton *downloadButton() const { return m_download; }

private:
    QLabel *m_title;
    QLabel *m_notes;
    QScrollArea *m_notesArea;
    AccentButton *m_download = nullptr;
};

// Opens the dialog over the window of `context`. "Skip this version" stores the version
// as skipped; "Download" hands the download address to `openUrl`.
UpdateDialog *showUpdateDialog(QWidget *context, const ReleaseInfo &release, AppSettings *settings,
                               std::function<void(const QString &)> openUrl);

// The automatic check of a window, with its dialog over the window.
void startUpdateCheckAtStart(QWidget *window, AppSettings *settings,
                             std::function<void(const QString &)> openUrl);

// The settings screen's "Check for updates": while a check runs it is disabled and shows a
// small spinner in place of its label. Without a newer release it shows "You're up to
// date" for 3 seconds through `showNotice`.
class UpdateCheckButton : public HoverButton
{
    Q_OBJECT
public:
    UpdateCheckButton(AppSettings *settings, std::function<void(const QString &)> openUrl,
                      std::function<void(const QString &, int)> showNotice,
                      QWidget *parent = nullptr);
    bool isChecking() const { return m_checking; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void checkForUpdatesManually();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setChecking(bool on);

    AppSettings *m_settings;
    std::function<void(const QString &)> m_openUrl;
    std::function<void(const QString &, int)> m_showNotice;
    bool m_checking = false;
    qreal m_angle = 0;
    QVariantAnimation *m_turn;
};

} // namespace quorvane
