#pragma once

// What the screenshot programs of the remote dialogs share.

#include "platform/secret_store.h"

#include <QCoreApplication>
#include <QTimer>

namespace quorvane::screenshots {

// Keeps the sample entries in memory only.
class SampleStore : public SecretStore
{
public:
    void readAll(ReadDone done) override
    {
        QTimer::singleShot(0, [done] { done({}, std::nullopt); });
    }
    void write(const QString &, const QString &, Done done) override
    {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }
    void remove(const QString &, Done done) override
    {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }
};

inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace quorvane::screenshots
