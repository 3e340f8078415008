#include "app/core/preferences_store.h"

namespace quorvane {

std::unique_ptr<QSettings> openPreferencesStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Quorvane"), QStringLiteral("Quorvane"));
}

} // namespace quorvane
