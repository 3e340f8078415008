/*
 * Decides whether a server's host key is accepted, from the known_hosts file and the keys trusted
 * during this run. The file is loaded on first use and kept; a lookup turns host and port into the
 * file's name form and tests every line against it. Lines with a checkable key settle the matter
 * first, then a session key, and only a host without either reaches the prompt. One mutex guards
 * the loaded file and the session keys, and it is released while the prompt is open.
 */
#include "remote/ssh/known_hosts.h"

#include "remote/ssh/ssh_crypto.h"
#include "remote/ssh/ssh_exception.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>

namespace quorvane {

namespace {

// Glob match with "*" and "?" (both sides already in lower case).
bool globMatches(QStringView pattern, QStringView text)
{
    // starP is the last star seen and starT the text position up to which it currently reaches. On
    // a mismatch that star takes one more character and matching resumes behind it. With "a*c"
    // against "abcc" the star first covers "b", the pattern then ends too early, and the star
    // grows to "bc" so that the last "c" fits.
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++p, ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may only be stars, which also match
    // nothing.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool hashedNameMatches(const QString &field, const QString &name)
{
    // |1|base64(salt)|base64(HMAC-SHA1(salt, name))
    const QStringList parts = field.split(QLatin1Char('|'));
    // The field begins with a bar, so a well-formed one splits into four parts of which the first
    // is empty.
    if (parts.size() != 4 || !parts[0].isEmpty() || parts[1] != QLatin1String("1"))
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
    // An HMAC-SHA1 value is 20 bytes long, and OpenSSH uses a salt of the same length.
    if (salt.size() != 20 || hash.size() != 20)
        return false;
    return sshcrypto::constantTimeEquals(sshcrypto::hmacSha1(salt, name.toUtf8()), hash);
}

QString changedMessage(const QString &keyText, const QString &expected, const QString &got)
{
    return QStringLiteral("host key for %1 has changed (expected %2, got %3); refusing to "
                          "connect")
        .arg(keyText, expected, got);
}

} // namespace

QString knownHostsName(const QString &host, int port)
{
    const QString lower = host.toLower();
    if (port == 22)
        return lower;
    // Example.org on port 2222 becomes "[example.org]:2222". The brackets are compared literally,
    // as globMatches gives meaning to "*" and "?" alone.
    return QStringLiteral("[%1]:%2").arg(lower).arg(port);
}

bool knownHostsPatternsMatch(const QString &patterns, const QString &name)
{
    // A hashed field holds a single name, so it is not split at commas and knows no wildcards or
    // negation.
    if (patterns.startsWith(QLatin1Char('|')))
        return hashedNameMatches(patterns, name);
    // A positive hit must not end the loop, because a negation may follow:
    // "*.example.org,!db.example.org" first matches db.example.org and then rejects it. A list of
    // negations alone matches nothing.
    bool positive = false;
    for (const QString &entry : patterns.split(QLatin1Char(','))) {
        const bool negated = entry.startsWith(QLatin1Char('!'));
        const QString pattern = (negated ? entry.mid(1) : entry).toLower();
        if (pattern.isEmpty() || !globMatches(pattern, name))
            continue;
        if (negated)
            return false; // a matching negation wins over every positive pattern
        positive = true;
    }
    return positive;
}

// A line that can't be used is skipped on its own, so one damaged entry doesn't cost the user the
// others.
KnownHostsFile KnownHostsFile::parse(const QStringList &lines)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    KnownHostsFile file;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList fields = line.split(whitespace, Qt::SkipEmptyParts);
        KnownHostsLine entry;
        // A line with an unknown marker is dropped whole, since reading it as a plain key would
        // ignore what the marker says. A known marker is removed, so that the host patterns are at
        // index 0 either way.
        if (fields[0].startsWith(QLatin1Char('@'))) {
            if (fields[0] == QLatin1String("@revoked"))
                entry.marker = KnownHostsLine::Marker::revoked;
            else if (fields[0] == QLatin1String("@cert-authority"))
                entry.marker = KnownHostsLine::Marker::certAuthority;
            else
                continue;
            fields.removeFirst();
        }
        // Host patterns, key type and key are required; further fields are comments and ignored.
        if (fields.size() < 3)
            continue;
        entry.hostPatterns = fields[0];
        entry.keyType = fields[1];
        const auto decoded = QByteArray::fromBase64Encoding(
            fields[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            continue;
        entry.keyBlob = decoded.decoded;
        file.m_lines.append(entry);
    }
    return file;
}

KnownHostsFile KnownHostsFile::load(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // known_hosts files are small; a huge one is not a known_hosts file.
    constexpr qint64 maxSize = 16 * 1024 * 1024;
    const QString text = QString::fromUtf8(f.read(maxSize));
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return parse(text.split(lineEnd));
}

QString KnownHostsFile::defaultPath()
{
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty())
        home = qgetenv("USERPROFILE");
    if (home.isEmpty())
        return {};
    return QDir::toNativeSeparators(QString::fromLocal8Bit(home) +
                                    QStringLiteral("/.ssh/known_hosts"));
}

QList<KnownHostsLine> KnownHostsFile::linesFor(const QString &host, int port) const
{
    const QString name = knownHostsName(host, port);
    QList<KnownHostsLine> out;
    for (const KnownHostsLine &line : m_lines) {
        // A certificate authority's key is not the host's own and would look like a changed key.
        // Revoked lines stay in, because verify has to refuse their keys.
        if (line.marker != KnownHostsLine::Marker::certAuthority &&
            knownHostsPatternsMatch(line.hostPatterns, name))
            out.append(line);
    }
    return out;
}

KnownHostsStore::KnownHostsStore(QString path)
    : m_path(std::move(path))
{
}

// Callers hold m_mutex, as the first call fills m_file. Later edits of the file on disk are not
// seen, and a file that could not be read stays empty for the life of the store.
const KnownHostsFile &KnownHostsStore::file()
{
    if (!m_file)
        m_file = KnownHostsFile::load(m_path.isEmpty() ? KnownHostsFile::defaultPath() : m_path);
    return *m_file;
}

QStringList KnownHostsStore::knownKeyTypes(const QString &host, int port)
{
    QMutexLocker lock(&m_mutex);
    QStringList types;
    for (const KnownHostsLine &line : file().linesFor(host, port)) {
        // Revoked lines are left out, and each type is listed once, in the order of the file.
        if (line.marker == KnownHostsLine::Marker::none && !types.contains(line.keyType))
            types << line.keyType;
    }
    // The key has to be built exactly as in verify, which stores the entry; unlike the name for
    // known_hosts, the host is not put in lower case.
    const auto it = m_session.constFind(host + QLatin1Char(':') + QString::number(port));
    // A session key exists only where known_hosts has none this client can check.
    if (it != m_session.constEnd() && !types.contains(it->keyType))
        types << it->keyType;
    return types;
}

void KnownHostsStore::verify(const QString &host, int port, const SshHostKey &key,
                             const HostKeyPrompt *prompt)
{
    const QString keyText = host + QLatin1Char(':') + QString::number(port);
    const QString fingerprint = hostKeyFingerprint(key.blob);
    QStringList otherTypes;
    {
        // The lock covers this block only. Held across the prompt, it would stall every other
        // connection until the user answers.
        QMutexLocker lock(&m_mutex);
        const QList<KnownHostsLine> lines = file().linesFor(host, port);
        const QStringList verifiable = sshVerifiableHostKeyTypes();
        const KnownHostsLine *expected = nullptr;
        bool matched = false;
        // The loop doesn't return at a match, because a revoked line further down must still win
        // over it.
        for (const KnownHostsLine &line : lines) {
            const bool same = line.keyBlob == key.blob;
            if (line.marker == KnownHostsLine::Marker::revoked) {
                if (same)
                    throw SshException(SshErrorKind::hostKey,
                                       QStringLiteral("host key for %1 is revoked (%2); "
                                                      "refusing to connect")
                                           .arg(keyText, fingerprint));
                continue;
            }
            // A key of a type this client cannot check says nothing about the key the
            // server showed: it is neither a match nor a change.
            if (!verifiable.contains(line.keyType)) {
                if (!otherTypes.contains(line.keyType))
                    otherTypes << line.keyType;
                continue;
            }
            matched = matched || same;
            // Picks the line a change is reported against: the first checkable one, unless a later
            // one has the offered key's type. With an ssh-rsa line before an ssh-ed25519 line and
            // a different ssh-ed25519 key offered, the message shows the fingerprint of the
            // second.
            if (!expected || (expected->keyType != key.keyType() && line.keyType == key.keyType()))
                expected = &line;
        }
        // One equal key is enough, even if other lines list different keys for the host.
        if (matched)
            return;
        if (expected)
            throw SshException(
                SshErrorKind::hostKey,
                changedMessage(keyText, hostKeyFingerprint(expected->keyBlob), fingerprint));
        // Reached only when the file has no checkable key for the host, so a session key can't
        // override known_hosts.
        const auto it = m_session.constFind(keyText);
        if (it != m_session.constEnd()) {
            if (it->fingerprint == fingerprint)
                return;
            throw SshException(SshErrorKind::hostKey,
                               changedMessage(keyText, it->fingerprint, fingerprint));
        }
    }
    // Unknown host: never trusted unseen.
    if ((!prompt || !*prompt) && !otherTypes.isEmpty())
        throw SshException(
            SshErrorKind::hostKey,
            QStringLiteral("known_hosts lists %1 only with key types this client "
                           "cannot verify (%2); the server offered %3 %4; add "
                           "that key to known_hosts to connect")
                .arg(keyText, otherTypes.join(QStringLiteral(", ")), key.keyType(), fingerprint));
    if (!prompt || !*prompt)
        throw SshException(SshErrorKind::hostKey,
                           QStringLiteral("host key for %1 is not known (%2); add it to "
                                          "known_hosts to connect")
                               .arg(keyText, fingerprint));
    // Runs on the calling thread and without the lock, so verify waits here for the answer.
    const HostKeyDecision decision =
        (*prompt)({host, port, key.keyType(), fingerprint, otherTypes});
    if (decision != HostKeyDecision::trustForSession)
        throw SshHostKeyPromptCancelled();
    QMutexLocker lock(&m_mutex);
    const auto it = m_session.constFind(keyText);
    // Another connection may have trusted a different key while the prompt was open.
    if (it != m_session.constEnd() && it->fingerprint != fingerprint)
        throw SshException(SshErrorKind::hostKey,
                           changedMessage(keyText, it->fingerprint, fingerprint));
    // Two connections that accepted the same key both get here; the second just stores an equal
    // entry.
    m_session.insert(keyText, {fingerprint, key.keyType()});
}

QStringList KnownHostsCheck::knownKeyTypes(const QString &host, int port)
{
    return m_store.knownKeyTypes(host, port);
}

void KnownHostsCheck::verify(const QString &host, int port, const SshHostKey &key)
{
    // The address is never null, but the function behind it may be empty, which is why the store
    // tests both.
    m_store.verify(host, port, key, &m_prompt);
}

} // namespace quorvane
