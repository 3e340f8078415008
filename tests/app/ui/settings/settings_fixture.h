#pragma once

#include "app/ui/settings/settings_screen.h"
#include "tests/app/ui/window/window_fixture.h"

#include <QStringList>
#include <functional>

namespace quorvane::testing {

// The home window with the settings page open over it; the page's dialogs and its
// process runner are scripted.
class SettingsFixture : public WindowFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window (after `m_store` was seeded) and opens the page.
    void openPage();
    SettingsScreen *page() const { return m_page; }

    QStringList m_editorAnswers;
    QStringList m_importAnswers;
    QStringList m_exportAnswers;
    ProgramRunner m_runner;
    QString m_exePath = QStringLiteral("/nonexistent/quorvane");

private:
    SettingsScreen *m_page = nullptr;
};

} // namespace quorvane::testing
