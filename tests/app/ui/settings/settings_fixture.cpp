/*
 * Opens the settings page over the home window, with its pickers and program runner replaced by
 * callbacks that read the fixture's members. `SetUp()` does not open the page, so a test class
 * calls `openPage()` once its stored settings are in place.
 */
#include "settings_fixture.h"

#include "app/ui/home_window.h"

#include <QApplication>
#include <QTest>

namespace quorvane::testing {

namespace {

QString takeFront(QStringList &list)
{
    // An empty string plays the part of a cancelled picker.
    return list.isEmpty() ? QString() : list.takeFirst();
}

} // namespace

void SettingsFixture::SetUp()
{
    WindowFixture::SetUp();
    // Until a test sets its own runner, each program fails to start, and `done` is called before
    // the runner returns.
    m_runner = [](const QString &, const QStringList &, QObject *, ProgramDone done) {
        ProgramOutcome outcome;
        outcome.startError = QStringLiteral("not scripted");
        done(outcome);
    };
}

void SettingsFixture::TearDown()
{
    // The registered callback captures `this`, so it must not outlive the fixture.
    registerSettingsPage({});
    WindowFixture::TearDown();
}

void SettingsFixture::openPage()
{
    build();
    registerSettingsPage([this](QWidget *window) -> QWidget * {
        auto *home = qobject_cast<HomeScreen *>(window);
        SettingsScreenServices services;
        services.openUrl = home->services().openUrl;
        services.pickEditorProgram = [this](QWidget *) { return takeFront(m_editorAnswers); };
        services.pickProfilesToImport = [this](QWidget *) { return takeFront(m_importAnswers); };
        services.pickProfilesExport = [this](QWidget *) { return takeFront(m_exportAnswers); };
        services.runProgram = [this](const QString &program, const QStringList &arguments,
                                     QObject *context, ProgramDone done) {
            // `m_runner` is read at each call, so a test can replace it while the page is open.
            // `m_exePath` is read once, when the page is made.
            m_runner(program, arguments, context, std::move(done));
        };
        services.executablePath = m_exePath;
        m_page = new SettingsScreen(home->appState(), home->settings(), services);
        return m_page;
    });
    m_window->openSettingsPage();
    ASSERT_NE(m_page, nullptr);
    ASSERT_TRUE(m_page->isVisible());
    QCoreApplication::processEvents();
}

} // namespace quorvane::testing
