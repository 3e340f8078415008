#include "window_fixture.h"

#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"

#include <QApplication>
#include <QTest>

namespace quorvane::testing {

namespace {

QString takeFront(QStringList &list)
{
    return list.isEmpty() ? QString() : list.takeFirst();
}

} // namespace

void WindowFixture::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    store_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("prefs.ini")),
                                         QSettings::IniFormat);
    // Nothing of the licence page or the tour gets in the way of these tests.
    store_->setValue(QLatin1String(prefKeys::eulaAccepted), true);
    store_->setValue(QLatin1String(prefKeys::tutorialCompleted), true);
}

void WindowFixture::build(AppLaunch launch)
{
    tabManager_ = std::make_unique<TabManager>(store_.get());
    tabManager_->setAutosavePath(dir_.filePath(QStringLiteral("autosave.quorvane")));
    state_ = std::make_unique<AppState>(tabManager_.get(), store_.get(), std::move(launch));
    settings_ = std::make_unique<AppSettings>(store_.get());

    HomeScreenServices services;
    services.pickFiles = [this](QWidget *) {
        ++pickerCalls_;
        return fileAnswers_.isEmpty() ? QStringList() : fileAnswers_.takeFirst();
    };
    services.pickFile = [this](QWidget *) {
        ++pickerCalls_;
        return takeFront(singleFileAnswers_);
    };
    services.pickFolder = [this](QWidget *) {
        ++pickerCalls_;
        return takeFront(folderAnswers_);
    };
    services.pickWorkspaceToSave = [this](QWidget *) { return takeFront(saveWorkspaceAnswers_); };
    services.pickWorkspaceToOpen = [this](QWidget *) { return takeFront(openWorkspaceAnswers_); };
    services.exitProcess = [this](int code) { exitCodes_ << code; };
    services.openUrl = [this](const QString &url) { openedUrls_ << url; };
    services.showNotice = [this](QWidget *, const QString &text, int) { notices_ << text; };
    services.saveSide = [this](AppState *state, const QString &path) {
        if (failingSaves_.contains(path))
            throw std::runtime_error("disk full");
        savedPaths_ << path;
        state->discardDocument(path);
        state->discardEditedBytes(path);
    };
    window_ = std::make_unique<HomeScreen>(state_.get(), settings_.get(), services);
    window_->resize(1000, 700);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    state_->load();
}

void WindowFixture::TearDown()
{
    window_.reset();
    if (state_)
        state_->dispose();
    if (tabManager_) {
        tabManager_->waitForAutosaveWrites();
        tabManager_->dispose();
    }
    settings_.reset();
    state_.reset();
    tabManager_.reset();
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
    return OverlayDialog::openDialogOf(window_.get());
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
