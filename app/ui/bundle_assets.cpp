#include "app/ui/bundle_assets.h"

#include <QFile>

// A resource compiled into a static library is linked only when something names it.
static void initBundleAssets()
{
    Q_INIT_RESOURCE(quorvane_assets);
}

namespace quorvane {

std::optional<QString> bundleAssetText(const QString &name)
{
    static const bool once = (initBundleAssets(), true);
    Q_UNUSED(once);
    QFile file(QStringLiteral(":/assets/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace quorvane
