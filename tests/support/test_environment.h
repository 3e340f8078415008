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

// Remote tests also get a HOME of their own (known_hosts, the shared AWS
// credentials file) and none of the caller's AWS_* variables.
inline void isolateRemoteEnvironment()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quorvane_home_XXXXXX"));
    if (home.isValid())
        qputenv("HOME", home.path().toLocal8Bit());
    for (const char *var :
         {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_PROFILE",
          "AWS_REGION", "AWS_DEFAULT_REGION", "AWS_SHARED_CREDENTIALS_FILE", "AWS_CONFIG_FILE"})
        qunsetenv(var);
}
