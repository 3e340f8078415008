#pragma once

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "views/text/text_compare_view.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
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

namespace quorvane::testing {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A text screen over one file tab of its own state, shown and left to settle.
struct TextScreenParts : StateParts
{
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>(store.get());
    std::unique_ptr<TextCompareView> view;

    void open(const QString &left, const QString &right,
              const std::function<void(TextCompareView &)> &beforeShow = {})
    {
        tabs->addFileComparisonTab(left, right);
        view = std::make_unique<TextCompareView>(*state, *settings, *tabs->currentTab());
        if (beforeShow)
            beforeShow(*view);
        view->resize(900, 500);
        view->show();
        waitIdle();
    }

    // Until no run or save is in flight.
    void waitIdle()
    {
        QTest::qWait(1);
        for (int i = 0; i < 500 && (view->busy() || view->loading()); ++i)
            QTest::qWait(10);
    }
};

} // namespace quorvane::testing
