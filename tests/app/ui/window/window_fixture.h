#pragma once

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/home_window.h"

#include <QHash>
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
    // Ends this run's window and state and builds them again over the same store.
    void restart();

    QString tempPath(const QString &name) const { return m_dir.filePath(name); }
    const QList<ComparisonTab> &tabs() const { return m_tabManager->tabs(); }
    QStringList titles() const;
    // The dialog open over the window, or null.
    class OverlayDialog *openDialog() const;
    // Clicks the dialog button with this label; fails when there is none.
    void answerDialog(const QString &label);

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<TabManager> m_tabManager;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<HomeScreen> m_window;

    // Scripted answers of the pickers, consumed front first; empty means cancelled.
    QList<QStringList> m_fileAnswers;
    QStringList m_singleFileAnswers;
    QStringList m_folderAnswers;
    QStringList m_saveWorkspaceAnswers;
    QStringList m_openWorkspaceAnswers;
    QStringList m_notices;
    // The repository top folder of a picked folder; others are no repository.
    QHash<QString, QString> m_gitTopLevels;
    QStringList m_openedUrls;
    QList<int> m_exitCodes;
    QStringList m_savedPaths;
    QStringList m_failingSaves;
    // The program's own save instead of the recording one above.
    bool m_realSaves = false;
    int m_pickerCalls = 0;
};

} // namespace quorvane::testing
