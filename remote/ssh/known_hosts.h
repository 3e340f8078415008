#pragma once

#include "remote/ssh/ssh_connection.h"
#include "remote/ssh/ssh_host_key.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvane {

// One key line of an OpenSSH known_hosts file.
struct KnownHostsLine
{
    enum class Marker { none, revoked, certAuthority };
    Marker marker = Marker::none;
    QString hostPatterns; // the first field: patterns, or one hashed name "|1|salt|hash"
    QString keyType;
    QByteArray keyBlob;
};

// The user's known_hosts as OpenSSH reads it: hashed names, the patterns "*", "?" and
// "!", "[host]:port", several keys per host, every key type and @revoked lines.
class KnownHostsFile
{
public:
    static KnownHostsFile parse(const QStringList &lines);
    // Never fails: a missing or unreadable file has no lines.
    static KnownHostsFile load(const QString &path);
    // HOME (or USERPROFILE) / .ssh / known_hosts with the platform's separator; empty
    // when neither variable is set.
    static QString defaultPath();

    // Key lines whose host patterns name host and port (certificate authorities left out).
    QList<KnownHostsLine> linesFor(const QString &host, int port) const;
    const QList<KnownHostsLine> &lines() const { return m_lines; }

private:
    QList<KnownHostsLine> m_lines;
};

// The name OpenSSH looks a host up by: the host in lower case, as "[host]:port" unless
// the port is 22.
QString knownHostsName(const QString &host, int port);
// Whether a known_hosts host field (pattern list or hashed name) names the given name.
bool knownHostsPatternsMatch(const QString &patterns, const QString &name);

enum class HostKeyDecision { trustForSession, cancel };

struct HostKeyPromptRequest
{
    QString host;
    int port = 22;
    QString keyType;
    QString fingerprint;
    // Set when known_hosts lists the host, but only with keys of these types, which
    // this client cannot check: the host counts as unknown.
    QStringList otherKnownKeyTypes;
};

// Asks the user about a host known_hosts does not list. It may be called from the
// connection's worker thread; a window-side prompt has to hop to its own thread.
using HostKeyPrompt = std::function<HostKeyDecision(const HostKeyPromptRequest &)>;

// The run-wide knowledge of host keys: the user's known_hosts file, read once, and the
// keys the user trusted for this run, kept in memory only and never written anywhere.
// Safe to use from several connection workers at once.
class KnownHostsStore
{
public:
    // The file at path, or the user's known_hosts when path is empty.
    explicit KnownHostsStore(QString path = {});

    QStringList knownKeyTypes(const QString &host, int port);
    // Accepts the key or throws: SshException (hostKey) for a changed, revoked or (without
    // a prompt) unknown key; SshHostKeyPromptCancelled when the prompt was cancelled.
    void verify(const QString &host, int port, const SshHostKey &key, const HostKeyPrompt *prompt);

private:
    struct SessionKey
    {
        QString fingerprint;
        QString keyType;
    };
    const KnownHostsFile &file();

    QMutex m_mutex;
    QString m_path;
    std::optional<KnownHostsFile> m_file;
    QHash<QString, SessionKey> m_session; // "host:port" as the location gives it
};

// The host-key check of one connection: the store, with or without a prompt.
class KnownHostsCheck : public SshHostKeyCheck
{
public:
    KnownHostsCheck(KnownHostsStore &store, HostKeyPrompt prompt = {})
        : m_store(store)
        , m_prompt(std::move(prompt))
    {
    }
    QStringList knownKeyTypes(const QString &host, int port) override;
    void verify(const QString &host, int port, const SshHostKey &key) override;

private:
    KnownHostsStore &m_store;
    HostKeyPrompt m_prompt;
};

} // namespace quorvane
