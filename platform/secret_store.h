#pragma once

#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace quorvane {

// The user's encrypted secret store, used with three operations. Every operation
// completes once, later, on the event loop of the thread that started it; an
// error is an English text that names no secret.
class SecretStore
{
public:
    using Entries = QMap<QString, QString>;
    // Either the entries or the error.
    using ReadDone =
        std::function<void(const Entries &entries, const std::optional<QString> &error)>;
    using Done = std::function<void(const std::optional<QString> &error)>;

    virtual ~SecretStore() = default;
    virtual void readAll(ReadDone done) = 0;
    virtual void write(const QString &key, const QString &value, Done done) = 0;
    // Deleting a key that is not there succeeds.
    virtual void remove(const QString &key, Done done) = 0;
};

} // namespace quorvane
