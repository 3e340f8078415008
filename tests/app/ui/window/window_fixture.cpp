/*
 * Builds the home window on real tab, state and settings objects over an ini file in a temporary
 * folder, with services that take queued answers and record calls in members. SetUp makes only the
 * store; build creates the rest, and restart repeats it over the same store. The window holds raw
 * pointers to the state and settings, and the state one to the tab manager, so the window is
 * always ended first.
 */
#include "window_fixture.h"

#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"

#include <QApplication>
#include <QTest>

namespace quorvane::testing {

namespace {

// takeFirst() must not be called on an empty list. A test that queues too few answers therefore
// sees a cancelled pick.
QString takeFront(QStringList &list)
{
    return list.isEmpty() ? QString() : list.takeFirst();
}

} // namespace

void WindowFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_store = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")),
                                          QSettings::IniFormat);
    // Nothing of the licence page or the tour gets in the way of these tests.
    m_store->setValue(QLatin1String(prefKeys::eulaAccepted), true);
    m_store->setValue(QLatin1String(prefKeys::tutorialCompleted), true);
}

void WindowFixture::build(AppLaunch launch)
{
    m_tabManager = std::make_unique<TabManager>(m_store.get());
    // The path stays the same across restart(), so the next run finds what the last one saved.
    m_tabManager->setAutosavePath(m_dir.filePath(QStringLiteral("autosave.quorvane")));
    m_state = std::make_unique<AppState>(m_tabManager.get(), m_store.get(), std::move(launch));
    m_settings = std::make_unique<AppSettings>(m_store.get());

    HomeScreenServices services;
    services.pickFiles = [this](QWidget *) {
        ++m_pickerCalls;
        return m_fileAnswers.isEmpty() ? QStringList() : m_fileAnswers.takeFirst();
    };
    services.pickFile = [this](QWidget *) {
        ++m_pickerCalls;
        return takeFront(m_singleFileAnswers);
    };
    services.pickFolder = [this](QWidget *) {
        ++m_pickerCalls;
        return takeFront(m_folderAnswers);
    };
    // Shares the queue and the counter with pickFolder, so a test that uses both has to queue its
    // folders in the order of the calls.
    services.pickRepositoryFolder = services.pickFolder;
    services.gitTopLevel = [this](const QString &folder) -> std::optional<QString> {
        return m_gitTopLevels.contains(folder) ? m_gitTopLevels.value(folder)
                                               : std::optional<QString>();
    };
    services.pickWorkspaceToSave = [this](QWidget *) { return takeFront(m_saveWorkspaceAnswers); };
    services.pickWorkspaceToOpen = [this](QWidget *) { return takeFront(m_openWorkspaceAnswers); };
    services.exitProcess = [this](int code) { m_exitCodes << code; };
    services.openUrl = [this](const QString &url) { m_openedUrls << url; };
    services.showNotice = [this](QWidget *, const QString &text, int) { m_notices << text; };
    // No file is written; the path is recorded and its document and edited bytes are dropped from
    // the state. A path in m_failingSaves throws before any of that, so its edits stay.
    services.saveSide = [this](AppState *state, const QString &path) {
        if (m_failingSaves.contains(path))
            throw std::runtime_error("disk full");
        m_savedPaths << path;
        state->discardDocument(path);
        state->discardEditedBytes(path);
    };
    // Read only here, so a test has to set m_realSaves before build() or restart().
    if (m_realSaves)
        services.saveSide = HomeScreenServices::platformDefaults().saveSide;
    m_window = std::make_unique<HomeScreen>(m_state.get(), m_settings.get(), services);
    m_window->resize(1000, 700);
    m_window->show();
    // If the window is not exposed in time, the assertion leaves build() and load() is not called.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    m_state->load();
}

// Pending autosave writes are finished before the new objects read that file. The new run gets the
// default launch, not the one given to the first build().
void WindowFixture::restart()
{
    m_window.reset();
    m_state->dispose();
    m_tabManager->waitForAutosaveWrites();
    m_tabManager->dispose();
    build();
}

void WindowFixture::TearDown()
{
    m_window.reset();
    // The pointers are null when a test ends without having called build().
    if (m_state)
        m_state->dispose();
    if (m_tabManager) {
        m_tabManager->waitForAutosaveWrites();
        m_tabManager->dispose();
    }
    m_settings.reset();
    m_state.reset();
    m_tabManager.reset();
}

QStringList WindowFixture::titles() const
{
    QStringList out;
    for (const ComparisonTab &tab : tabs())
        out << tab.title;
    return out;
}

OverlayDialog *WindowFixture::openDialog() const
{
    return OverlayDialog::openDialogOf(m_window.get());
}

void WindowFixture::answerDialog(const QString &label)
{
    OverlayDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << "no dialog open";
    PlainTextButton *button = dialog->button(label);
    ASSERT_NE(button, nullptr) << "no button " << label.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

} // namespace quorvane::testing
