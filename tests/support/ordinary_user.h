#pragma once

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::testing {

// Runs `action` with the rights of an ordinary user: root lists every folder.
// `root` is made reachable for that user first.
template <typename Action> void asOrdinaryUser(const QString &root, Action &&action)
{
    if (::getuid() != 0) {
        action();
        return;
    }
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ::chmod(QFile::encodeName(root).constData(), 0755);
    ASSERT_EQ(::setegid(nobody->pw_gid), 0);
    ASSERT_EQ(::seteuid(nobody->pw_uid), 0);
    action();
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);
}

} // namespace quorvane::testing
