/*
 * Stores named secrets in the system keychain and answers through callbacks, or answers each call
 * with an error when the build has no keychain library. The keychain variant queues its
 * operations: one runs at a time, made of chained asynchronous jobs, and the next starts when the
 * current one calls the step it was given. Each path through an operation must therefore call that
 * step once, after the caller's callback, or the queue stands still. Writes and removals touch the
 * secret first and the index of keys second, and reading everything starts from that index.
 */
#include "platform/keychain/user_secret_store.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <nlohmann/json.hpp>

#if defined(QUORVANE_HAVE_QTKEYCHAIN)
#if QT_VERSION_MAJOR >= 6
#include <qt6keychain/keychain.h>
#else
#include <qt5keychain/keychain.h>
#endif
#endif

namespace quorvane {

namespace {

// Answers from the event loop, after the call has returned, so a caller sees the same order of
// events as with a real keychain.
class UnavailableSecretStore : public SecretStore
{
public:
    void readAll(ReadDone done) override
    {
        QTimer::singleShot(0, [done] { done({}, unavailable()); });
    }
    void write(const QString &, const QString &, Done done) override
    {
        QTimer::singleShot(0, [done] { done(unavailable()); });
    }
    void remove(const QString &, Done done) override
    {
        QTimer::singleShot(0, [done] { done(unavailable()); });
    }

private:
    static QString unavailable() { return QStringLiteral("No secret store is available"); }
};

#if defined(QUORVANE_HAVE_QTKEYCHAIN)

// The keychain cannot list its entries, so the store keeps one entry of its own
// with the keys it wrote (a JSON array), updated after each write and delete.
// Operations run one after another, so that two of them never update the index
// at the same time.
class KeychainSecretStore : public QObject, public SecretStore
{
public:
    explicit KeychainSecretStore(QString service)
        : m_service(std::move(service))
    {
    }

    void readAll(ReadDone done) override
    {
        enqueue([this, done](Step next) {
            readIndex([this, done, next](QStringList keys, std::optional<QString> error) {
                if (error) {
                    done({}, error);
                    return next();
                }
                // Shared because the reads run as a chain of callbacks that outlive this scope.
                auto entries = std::make_shared<Entries>();
                readEach(keys, entries, [done, entries, next] {
                    done(*entries, std::nullopt);
                    next();
                });
            });
        });
    }

    void write(const QString &key, const QString &value, Done done) override
    {
        // The key is listed after its value is stored. With the index at ["a"], writing "b" makes
        // it ["a","b"], and writing "a" again leaves the list as it was. A failed write leaves the
        // index untouched.
        enqueue([this, key, value, done](Step next) {
            auto *job = new QKeychain::WritePasswordJob(m_service, this);
            prepare(job, key);
            job->setTextData(value);
            connect(job, &QKeychain::Job::finished, this,
                    [this, key, done, next](QKeychain::Job *j) {
                        if (j->error() != QKeychain::NoError) {
                            done(errorText(j));
                            return next();
                        }
                        updateIndex(
                            [key](QStringList &keys) {
                                if (!keys.contains(key))
                                    keys << key;
                            },
                            [done, next](std::optional<QString> error) {
                                done(error);
                                next();
                            });
                    });
            job->start();
        });
    }

    void remove(const QString &key, Done done) override
    {
        enqueue([this, key, done](Step next) {
            auto *job = new QKeychain::DeletePasswordJob(m_service, this);
            prepare(job, key);
            connect(job, &QKeychain::Job::finished, this,
                    [this, key, done, next](QKeychain::Job *j) {
                        // An entry that is already gone counts as removed, so the index is still
                        // cleared of its key and a repeated removal succeeds.
                        if (j->error() != QKeychain::NoError &&
                            j->error() != QKeychain::EntryNotFound) {
                            done(errorText(j));
                            return next();
                        }
                        updateIndex([key](QStringList &keys) { keys.removeAll(key); },
                                    [done, next](std::optional<QString> error) {
                                        done(error);
                                        next();
                                    });
                    });
            job->start();
        });
    }

private:
    using Step = std::function<void()>;
    using Operation = std::function<void(Step next)>;

    void enqueue(Operation operation)
    {
        // While an operation runs, new ones just wait, including those a caller adds from inside
        // its callback.
        m_queue.push_back(std::move(operation));
        if (!m_running)
            runNext();
    }

    void runNext()
    {
        if (m_queue.empty()) {
            m_running = false;
            return;
        }
        m_running = true;
        Operation operation = std::move(m_queue.front());
        m_queue.pop_front();
        // The caller's callback runs before the step and may destroy the store, so the step checks
        // that it still exists. The next operation starts from a timer, after the current
        // callbacks have unwound, which also keeps a long queue from nesting calls.
        QPointer<QObject> self(this);
        operation([this, self] {
            if (self)
                QTimer::singleShot(0, this, [this] { runNext(); });
        });
    }

    static void prepare(QKeychain::Job *job, const QString &key)
    {
        // Jobs free themselves after they finish; their parent, the store, frees those still
        // pending when it is destroyed.
        job->setAutoDelete(true);
        // A secret is never written in the clear, whatever the platform offers.
        job->setInsecureFallback(false);
        job->setKey(key);
    }

    static QString errorText(QKeychain::Job *job)
    {
        QString text = job->errorString();
        if (text.isEmpty())
            text = QStringLiteral("error %1").arg(int(job->error()));
        return QStringLiteral("The secret store failed: ") + text;
    }

    void readIndex(std::function<void(QStringList, std::optional<QString>)> done)
    {
        auto *job = new QKeychain::ReadPasswordJob(m_service, this);
        prepare(job, QString::fromLatin1(secretStoreIndexKey));
        connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job *j) {
            // A missing index reads as an empty list, not an error, so the first write can create
            // it.
            if (j->error() == QKeychain::EntryNotFound)
                return done({}, std::nullopt);
            if (j->error() != QKeychain::NoError)
                return done({}, errorText(j));
            QStringList keys;
            // The last argument turns exceptions off: text that is not JSON gives a discarded
            // value, which is no array, so the list stays empty. Elements that are not strings are
            // dropped.
            const auto json = nlohmann::json::parse(
                static_cast<QKeychain::ReadPasswordJob *>(j)->textData().toStdString(), nullptr,
                false);
            if (json.is_array())
                for (const auto &key : json)
                    if (key.is_string())
                        keys << QString::fromStdString(key.get<std::string>());
            done(keys, std::nullopt);
        });
        job->start();
    }

    // Reads the keys one by one; a listed key without an entry is skipped.
    void readEach(QStringList keys, std::shared_ptr<Entries> entries, Step finished)
    {
        if (keys.isEmpty())
            return finished();
        const QString key = keys.takeFirst();
        auto *job = new QKeychain::ReadPasswordJob(m_service, this);
        prepare(job, key);
        connect(job, &QKeychain::Job::finished, this,
                [this, key, keys, entries, finished](QKeychain::Job *j) {
                    if (j->error() == QKeychain::NoError)
                        entries->insert(key,
                                        static_cast<QKeychain::ReadPasswordJob *>(j)->textData());
                    // Each finished job starts the next with the shortened list, so keys ["a","b"]
                    // take two jobs in turn and a third call with an empty list that finishes.
                    readEach(keys, entries, finished);
                });
        job->start();
    }

    void updateIndex(std::function<void(QStringList &)> change,
                     std::function<void(std::optional<QString>)> done)
    {
        // Read, change and write back are separate jobs, and only the queue keeps another
        // operation from slipping between them and losing a key. A failed read stops here, before
        // the list is overwritten.
        readIndex([this, change, done](QStringList keys, std::optional<QString> error) {
            if (error)
                return done(error);
            change(keys);
            nlohmann::json json = nlohmann::json::array();
            for (const QString &key : keys)
                json.push_back(key.toStdString());
            auto *job = new QKeychain::WritePasswordJob(m_service, this);
            prepare(job, QString::fromLatin1(secretStoreIndexKey));
            job->setTextData(QString::fromStdString(json.dump()));
            connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job *j) {
                done(j->error() == QKeychain::NoError ? std::nullopt
                                                      : std::optional<QString>(errorText(j)));
            });
            job->start();
        });
    }

    QString m_service;
    std::deque<Operation> m_queue;
    // True from the start of an operation until the queue is found empty.
    bool m_running = false;
};

#endif

} // namespace

std::unique_ptr<SecretStore> createUserSecretStore(const QString &service)
{
#if defined(QUORVANE_HAVE_QTKEYCHAIN)
    return std::make_unique<KeychainSecretStore>(service);
#else
    Q_UNUSED(service);
    return std::make_unique<UnavailableSecretStore>();
#endif
}

} // namespace quorvane
