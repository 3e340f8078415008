#pragma once

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/home_window.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace quorvane::testing {

// A home window over fresh state in a temporary preferences file, with the
// platform dialogs replaced by scripted answers.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds state and window; `prepare` may seed the store or the autosave first.
    void build(AppLaunch launch = {});

    QString tempPath(const QString &name) const { return dir_.filePath(name); }
    const QList<ComparisonTab> &tabs() const { return tabManager_->tabs(); }
    QStringList titles() const;
    // The dialog open over the window, or null.
    class OverlayDialog *openDialog() const;
    // Clicks the dialog button with this label; fails when there is none.
    void answerDialog(const QString &label);

    QTemporaryDir dir_;
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<TabManager> tabManager_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<HomeScreen> window_;

    // Scripted answers of the pickers, consumed front first; empty means cancelled.
    QList<QStringList> fileAnswers_;
    QStringList singleFileAnswers_;
    QStringList folderAnswers_;
    QStringList saveWorkspaceAnswers_;
    QStringList openWorkspaceAnswers_;
    QStringList notices_;
    QStringList openedUrls_;
    QList<int> exitCodes_;
    QStringList savedPaths_;
    QStringList failingSaves_;
    int pickerCalls_ = 0;
};

} // namespace quorvane::testing
