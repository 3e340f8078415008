#include "app/core/preferences_store.h"

#include "engine/app_log.h"
#include "platform/file_owner.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace quorvane {

namespace {

// A store that reads what the refused file held and writes only to a private
// file of its own, removed with it.
struct PrivateFolder
{
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/quorvane_settings_XXXXXX")};
};

class DetachedStore : private PrivateFolder, public QSettings
{
public:
    explicit DetachedStore(const QSettings &source)
        : QSettings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
    {
        for (const QString &key : source.allKeys())
            setValue(key, source.value(key));
    }
};

} // namespace

std::optional<QString> preferencesLinkRefusal(const QString &path)
{
    const QFileInfo link(path);
    if (!link.isSymLink())
        return std::nullopt;
    // Saving replaces the link's target: it must be the user's own regular file.
    const QFileInfo target(link.canonicalFilePath());
    if (!link.canonicalFilePath().isEmpty() && target.isFile() &&
        isOwnedByCurrentUser(target.filePath()))
        return std::nullopt;
    return QStringLiteral("The settings file %1 is a link to %2, which is not a file of your "
                          "own; settings are not saved")
        .arg(path, link.symLinkTarget());
}

namespace {

std::unique_ptr<QSettings> guardedStore(std::unique_ptr<QSettings> store)
{
#ifdef Q_OS_WIN
    // The native store is the user's part of the registry.
    if (store->format() == QSettings::NativeFormat)
        return store;
#endif
    if (const std::optional<QString> refusal = preferencesLinkRefusal(store->fileName())) {
        logWarning(QStringLiteral("Settings file refused"), *refusal);
        std::fprintf(stderr, "quorvane: %s\n", refusal->toLocal8Bit().constData());
        std::fflush(stderr);
        return std::make_unique<DetachedStore>(*store);
    }
    restrictPreferencesStore(*store);
    return store;
}

} // namespace

std::unique_ptr<QSettings> openPreferencesStoreAt(const QString &path, QSettings::Format format)
{
    return guardedStore(std::make_unique<QSettings>(path, format));
}

std::unique_ptr<QSettings> openPreferencesStore()
{
    return guardedStore(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                    QStringLiteral("Quorvane"),
                                                    QStringLiteral("Quorvane")));
}

void restrictPreferencesStore(const QSettings &store)
{
#ifdef Q_OS_WIN
    // The native store is the user's part of the registry.
    if (store.format() == QSettings::NativeFormat)
        return;
#endif
    if (!makeOwnerOnlyFile(store.fileName()))
        logWarning(QStringLiteral("Cannot limit the settings file to its owner"), store.fileName());
}

} // namespace quorvane
