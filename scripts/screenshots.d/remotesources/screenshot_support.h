#pragma once

// What the screenshot programs of the remote dialogs share.

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "platform/secret_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace quorvane::screenshots {

// Keeps the sample entries in memory only.
class SampleStore : public SecretStore
{
public:
    void readAll(ReadDone done) override
    {
        QTimer::singleShot(0, [done] { done({}, std::nullopt); });
    }
    void write(const QString &, const QString &, Done done) override
    {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }
    void remove(const QString &, Done done) override
    {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }
};

// The application state of a sample window, its settings in a scratch folder.
class SampleApp
{
public:
    SampleApp()
        : m_store(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , m_tabs(&m_store)
    {
        m_tabs.setAutosavePath(m_dir.filePath(QStringLiteral("autosave.quorvane")));
        m_state = std::make_unique<AppState>(&m_tabs, &m_store, AppLaunch{});
    }
    ~SampleApp()
    {
        m_state->dispose();
        m_tabs.dispose();
    }
    SampleApp(const SampleApp &) = delete;
    SampleApp &operator=(const SampleApp &) = delete;

    QSettings &store() { return m_store; }
    AppState &state() { return *m_state; }

private:
    QTemporaryDir m_dir;
    QSettings m_store;
    TabManager m_tabs;
    std::unique_ptr<AppState> m_state;
};

inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace quorvane::screenshots
