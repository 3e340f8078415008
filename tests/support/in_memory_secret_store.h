#pragma once

#include "platform/secret_store.h"

#include <QStringList>
#include <QTimer>

namespace quorvane {

// A secret store in memory for tests: completes like the real one, later on the
// event loop; failWrites and failDeletes make the next operations fail.
class InMemorySecretStore : public SecretStore
{
public:
    Entries entries;
    bool failReads = false;
    bool failWrites = false;
    bool failDeletes = false;
    QStringList operations; // "write KEY", "delete KEY", "read", in order

    void readAll(ReadDone done) override
    {
        operations << QStringLiteral("read");
        const Entries copy = entries;
        const bool fail = failReads;
        QTimer::singleShot(0, [done, copy, fail] {
            if (fail)
                done({}, QStringLiteral("store unreadable"));
            else
                done(copy, std::nullopt);
        });
    }
    void write(const QString &key, const QString &value, Done done) override
    {
        operations << QStringLiteral("write ") + key;
        if (!failWrites)
            entries.insert(key, value);
        const bool fail = failWrites;
        QTimer::singleShot(0, [done, fail] {
            done(fail ? std::optional<QString>(QStringLiteral("write refused")) : std::nullopt);
        });
    }
    void remove(const QString &key, Done done) override
    {
        operations << QStringLiteral("delete ") + key;
        if (!failDeletes)
            entries.remove(key);
        const bool fail = failDeletes;
        QTimer::singleShot(0, [done, fail] {
            done(fail ? std::optional<QString>(QStringLiteral("delete refused")) : std::nullopt);
        });
    }
};

} // namespace quorvane
