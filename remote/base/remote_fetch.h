#pragma once

#include "engine/quorvane_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvane {

// What every remote fetcher returns and throws, whatever its protocol.

// Per fetched file, for every protocol; a file of exactly this size is accepted.
inline constexpr qint64 remoteSizeLimit = 52428800;

enum class RemoteFetchErrorKind {
    cancelled,
    connectionRefused,
    hostKeyMismatch,
    isDirectory,
    notFound,
    timeout,
    tlsUntrusted,
    tooLarge,
    unauthorized,
    unknown
};

QString remoteFetchErrorKindName(RemoteFetchErrorKind kind);

// The one error that leaves the remote layer. Its message never holds a secret:
// the fetchers clean every text they put into it.
class RemoteFetchException : public KindedError<RemoteFetchException, RemoteFetchErrorKind>
{
public:
    RemoteFetchException(RemoteFetchErrorKind kind, const QString &message,
                         std::optional<int> httpStatus = std::nullopt);

    std::optional<int> httpStatus() const { return m_httpStatus; }

    // For a certificate that was not trusted: the digest (lower-case hexadecimal
    // SHA-256 of its DER form) and subject of the server's certificate, so that
    // "allow self-signed" can trust exactly that one.
    std::optional<QString> certificateSha256;
    std::optional<QString> certificateSubject;
    // Shown beside it before the user trusts it.
    std::optional<QString> certificateIssuer;
    std::optional<QDateTime> certificateValidFrom;
    std::optional<QDateTime> certificateValidUntil;

    static RemoteFetchException cancelled();
    static RemoteFetchException timedOut();

private:
    std::optional<int> m_httpStatus;
};

struct RemoteFetchResult
{
    QByteArray bytes;
    std::optional<QString> contentType;
    std::optional<qint64> contentLength;
    std::optional<QDateTime> lastModified; // UTC
    std::optional<QString> etag;           // verbatim, quotes included
};

// What a watch compares: each part may be absent.
struct RemoteStat
{
    std::optional<QString> etag;
    std::optional<QDateTime> lastModified;
    std::optional<qint64> size;

    static RemoteStat fromFetchResult(const RemoteFetchResult &result);
    friend bool operator==(const RemoteStat &, const RemoteStat &) = default;
};

// One per running fetch. cancel() marks it and runs the action the fetcher
// installed (each reader installs its own, replacing an earlier one).
class CancelToken
{
public:
    bool isCancelled() const { return m_cancelled; }
    void setOnCancel(std::function<void()> action) { m_onCancel = std::move(action); }
    void cancel()
    {
        m_cancelled = true;
        if (m_onCancel)
            m_onCancel();
    }

private:
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
};

using CancelTokenPtr = std::shared_ptr<CancelToken>;
// A fraction from 0 to 1.
using ProgressCallback = std::function<void(double)>;

// The outcome of an asynchronous remote operation: a value or the error.
template <typename T> using RemoteOutcome = std::variant<T, RemoteFetchException>;
template <typename T> using RemoteDone = std::function<void(RemoteOutcome<T>)>;

} // namespace quorvane
