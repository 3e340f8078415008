/*
 * Keeps the path of the running program in per-user settings, where another process can look it
 * up. Registering resolves the path and passes it to the writer; reader and writer open the same
 * store and key, so what one writes the other finds.
 */
#include "platform/exe_path_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <memory>

namespace quorvane {

namespace {

const char *const exePathKey = "ExePath";

std::unique_ptr<QSettings> exePathSettings()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Quorvane"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Quorvane"), QStringLiteral("exe_path"));
#endif
}

} // namespace

void writeExePath(const QString &exePath)
{
    auto settings = exePathSettings();
    settings->setValue(QString::fromLatin1(exePathKey), exePath);
    settings->sync();
}

void registerExePath()
{
    if (!QCoreApplication::instance())
        return;
    const QString path = QCoreApplication::applicationFilePath();
    // Links are resolved here; the result is empty when the file does not exist, and then the
    // unresolved path is stored.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // The extension reads the value as a Windows path: backslashes, not Qt's "/".
    writeExePath(QDir::toNativeSeparators(resolved.isEmpty() ? path : resolved));
}

std::optional<QString> registeredExePath()
{
    auto settings = exePathSettings();
    const QVariant value = settings->value(QString::fromLatin1(exePathKey));
    // A missing value gives none, while a stored empty string gives an empty path.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace quorvane
