#include "app/core/preferences_store.h"

#include "engine/app_log.h"
#include "platform/file_owner.h"

namespace quorvane {

std::unique_ptr<QSettings> openPreferencesStore()
{
    auto store =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("Quorvane"), QStringLiteral("Quorvane"));
    restrictPreferencesStore(*store);
    return store;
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
