/*
 * Writes up to two PDFs into a temporary directory, opens them in a file tab and waits until the
 * comparison view has loaded, so a test starts on a finished screen. Settings, tabs, state and
 * view are built in that order because each takes pointers to earlier ones.
 */
#pragma once

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/snack_bar.h"
#include "pdf/screen/pdf_compare_view.h"
#include "pdf/screen/pdf_result_view.h"
#include "tests/pdf/screen/pdf_screen_fixtures.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace pdfscreen {

// Two PDF files in a file tab of a real app state, the screen on them, loaded.
struct Screen
{
    Screen(const QByteArray &left, const QByteArray &right, bool identicalPopup = false,
           const QString &leftName = QStringLiteral("left.pdf"),
           const QString &rightName = QStringLiteral("right.pdf"))
    {
        using namespace quorvane;
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")),
                                               QSettings::IniFormat);
        tabs = std::make_unique<TabManager>(settings.get());
        tabs->setAutosavePath(dir.filePath(QStringLiteral("autosave.json")));
        AppLaunch launch;
        launch.identicalPopup = identicalPopup;
        state = std::make_unique<AppState>(tabs.get(), settings.get(), launch);
        state->load();
        leftPath = dir.filePath(leftName);
        rightPath = dir.filePath(rightName);
        // A null array leaves the file unwritten, so the tab names a path that does not exist; an
        // empty but non-null one still creates an empty file.
        if (!left.isNull()) {
            EXPECT_TRUE(writeFile(leftPath, left));
        }
        if (!right.isNull()) {
            EXPECT_TRUE(writeFile(rightPath, right));
        }
        tabs->addTab(leftPath, rightPath, QStringLiteral("t"), ComparisonType::file);
        view = std::make_unique<PdfCompareView>(state.get(), nullptr, tab());
        view->resize(1200, 800);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        waitLoaded();
    }
    ~Screen()
    {
        // The view uses the state, so it goes first. The autosave wait comes last, so no write is
        // pending when the directory is removed.
        view.reset();
        state->dispose();
        tabs->dispose();
        tabs->waitForAutosaveWrites();
    }
    void waitLoaded()
    {
        // A load asked for by a click starts from the event loop.
        QCoreApplication::processEvents();
        // Running out of the 30 seconds records a failure, but the test goes on.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view->loading(); }, 30000));
        QCoreApplication::processEvents();
    }
    quorvane::ComparisonTab tab() const { return tabs->tabs().last(); }
    quorvane::PdfResultView *result() const { return view->resultView(); }
    quorvane::SnackBar *notice() const { return quorvane::currentSnackBar(view.get()); }

    // Members are destroyed in reverse order, so the directory outlives everything declared below
    // it.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<quorvane::TabManager> tabs;
    std::unique_ptr<quorvane::AppState> state;
    QString leftPath;
    QString rightPath;
    std::unique_ptr<quorvane::PdfCompareView> view;
};

} // namespace pdfscreen
