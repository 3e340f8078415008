#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Tests never touch the user's real settings, runtime folder or caches: each
// test process gets fresh per-user folders below one temporary directory.
inline void isolateUserFolders()
{
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/quorvane_test_XXXXXX"));
    if (!root.isValid())
        return;
    const char *vars[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    for (const char *var : vars) {
        const QString dir = root.path() + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv(var, dir.toLocal8Bit());
    }
}
