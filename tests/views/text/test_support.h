#pragma once

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// An app state of its own over a settings file and an autosave in a
// temporary folder, for the screens' fixtures.
struct StateParts
{
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store =
        std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    std::unique_ptr<quorvane::TabManager> tabs = [this] {
        auto manager = std::make_unique<quorvane::TabManager>(store.get());
        manager->setAutosavePath(dir.filePath("autosave.quorvane"));
        return manager;
    }();
    std::unique_ptr<quorvane::AppState> state =
        std::make_unique<quorvane::AppState>(tabs.get(), store.get(), quorvane::AppLaunch{});
};
