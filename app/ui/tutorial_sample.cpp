/*
 * Writes the tour's two sample texts to the user's runtime folder and opens them in a comparison
 * tab. openTutorialSample gathers the folder and both bundled texts first, then writes the files,
 * then adds the tab, so a tab is added only once both files are on disk.
 */
#include "app/ui/tutorial_sample.h"

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/bundle_assets.h"
#include "platform/user_runtime_folder.h"

#include <QDir>
#include <QSaveFile>

namespace quorvane {

namespace {

bool writeSample(const QString &path, const QString &text)
{
    // A save file never writes through a link or leaves half a file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // A short write skips commit(), and the uncommitted temporary file is dropped, which leaves an
    // earlier sample at this path as it was.
    return file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

std::optional<QString> tutorialSampleFolder()
{
    const std::optional<QString> own = userRuntimeFolder();
    if (!own)
        return std::nullopt;
    return QDir(*own).filePath(QStringLiteral("quorvane_tutorial"));
}

std::optional<QString> openTutorialSample(AppState &state)
{
    const std::optional<QString> folder = tutorialSampleFolder();
    const std::optional<QString> before = bundleAssetText(QStringLiteral("tutorial/before.txt"));
    const std::optional<QString> after = bundleAssetText(QStringLiteral("tutorial/after.txt"));
    // mkpath stands last in the chain, so no folder is made when a text is missing.
    if (!folder || !before || !after || !QDir().mkpath(*folder))
        return std::nullopt;
    const QString left = QDir(*folder).filePath(QStringLiteral("before.txt"));
    const QString right = QDir(*folder).filePath(QStringLiteral("after.txt"));
    if (!writeSample(left, *before) || !writeSample(right, *after))
        return std::nullopt;
    state.addTab(ComparisonType::file, left, right, QStringLiteral("Sample"));
    const QList<ComparisonTab> &tabs = state.tabManager().tabs();
    const int current = state.tabManager().currentIndex();
    if (current < 0 || current >= tabs.size())
        return std::nullopt;
    return tabs[current].id;
}

} // namespace quorvane
