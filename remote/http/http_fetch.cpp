/*
 * Runs HTTP requests without blocking and answers each through one callback, with a result or a
 * RemoteFetchException. The fetch and stat functions build a request, add the credential and start
 * an HttpExchange, which owns its client, sends again for each redirect and deletes itself after
 * answering. A fetch reads the body through HttpBodyReader; a stat stops at the response head.
 * Progress depends on Qt signals and timers, so the calling thread needs a running event loop. A
 * callback can also run before the starting function returns.
 */
#include "remote/http/http_fetch.h"

#include "remote/base/location_secrets.h"
#include "remote/http/http_body_reader.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace quorvane {

namespace {

// What an exchange hands to its callback. The optional fields are unset when the server did not
// send the header; the body stays empty for a stat.
struct HttpResponse
{
    int status = 0;
    QString reason;
    QByteArray body;
    std::optional<qint64> declaredLength;
    std::optional<QString> contentType;
    std::optional<QString> etag;
    std::optional<QString> lastModified;
    std::optional<QString> contentRange;
};

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &url) {
        return url.scheme().toLower() == QLatin1String("https") ? 443 : 80;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// What the network thread may hold of a body before this thread took it.
constexpr qint64 replyBufferSize = 256 * 1024;

// Other codes of the 3xx range, such as 304, are not followed and end as a status error.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<QString> rawHeader(QNetworkReply *reply, const char *name)
{
    // Keeps a missing header apart from one that is present but empty.
    if (!reply->hasRawHeader(name))
        return std::nullopt;
    return QString::fromLatin1(reply->rawHeader(name));
}

RemoteFetchException statusError(int status, const QString &reason)
{
    if (status == 401 || status == 403)
        return RemoteFetchException(RemoteFetchErrorKind::unauthorized,
                                    QStringLiteral("Authentication failed"), status);
    if (status == 404)
        return RemoteFetchException(RemoteFetchErrorKind::notFound, QStringLiteral("Not found"),
                                    status);
    // The trim matters when the server gives no reason: 500 then reads "HTTP 500" without a
    // trailing blank.
    return RemoteFetchException(
        RemoteFetchErrorKind::unknown,
        (QStringLiteral("HTTP ") + QString::number(status) + QLatin1Char(' ') + reason).trimmed(),
        status);
}

// Drives one request to its single completion: redirects, the head time-out,
// the stall time-out of the body, the status rules, the body read and
// cancellation. Deletes itself (and with it the client) when done.
class HttpExchange : public QObject
{
public:
    using Done = std::function<void(RemoteOutcome<HttpResponse>)>;

    HttpExchange(std::unique_ptr<HttpClient> client, HttpRequest request, bool readBody,
                 bool allowFallback, ProgressCallback progress, CancelTokenPtr cancel, Done done)
        : m_client(std::move(client))
        , m_request(std::move(request))
        , m_origin(m_request.url)
        , m_readBody(readBody)
        , m_allowFallback(allowFallback)
        , m_progress(std::move(progress))
        , m_cancel(std::move(cancel))
        , m_done(std::move(done))
    {
        // The complete header values count as secrets too, so a network error that quotes one is
        // masked before it is reported.
        for (const auto &header : m_request.authHeaders)
            m_request.secrets << QString::fromUtf8(header.second);
        // Both timers fire once per start, and starting one again pushes its deadline back.
        m_headTimer.setSingleShot(true);
        m_idleTimer.setSingleShot(true);
        connect(&m_headTimer, &QTimer::timeout, this,
                [this] { fail(RemoteFetchException::timedOut()); });
        connect(&m_idleTimer, &QTimer::timeout, this,
                [this] { fail(RemoteFetchException::timedOut()); });
    }

    void start()
    {
        if (m_cancel) {
            // Fails before anything is sent; the callback then runs inside this call.
            if (m_cancel->isCancelled())
                return fail(RemoteFetchException::cancelled());
            // The token may outlive the exchange. The guarded pointer turns a late cancel into a
            // no-op.
            QPointer<HttpExchange> self(this);
            m_cancel->setOnCancel([self] {
                if (self)
                    self->fail(RemoteFetchException::cancelled());
            });
        }
        send(m_request.url, m_request.method);
    }

private:
    // Sends one hop, the first request as well as each redirect, with a fresh reply and fresh head
    // state.
    void send(const QUrl &url, const QByteArray &method)
    {
        QNetworkRequest request(url);
        // Redirects are followed by hand, so that followRedirect can check the target and the
        // credentials can be held back from another origin.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // Asked for here, so the network layer hands the body over as it came and the
        // reader counts the decoded bytes against the limit.
        request.setRawHeader("Accept-Encoding", HttpBodyReader::acceptedEncodings());
        // setRawHeader replaces an earlier value of the same name. A header of the request can
        // therefore override Accept-Encoding, and an authentication header overrides both.
        for (const auto &[name, value] : m_request.headers)
            request.setRawHeader(name, value);
        // Credentials go only to the origin of the first request. The comparison is with that
        // origin and not with the previous hop, so a chain that leaves it and comes back carries
        // them again. The ordinary headers go to every hop.
        if (sameOrigin(url, m_origin))
            for (const auto &[name, value] : m_request.authHeaders)
                request.setRawHeader(name, value);
        m_client->prepare(request);
        m_method = method;
        m_headSeen = false;
        m_reply = m_client->network().sendCustomRequest(request, method);
        // The network thread stops reading the socket while this much waits here, so a
        // server faster than this thread cannot fill the memory.
        m_reply->setReadBufferSize(replyBufferSize);
        connect(m_reply, &QNetworkReply::sslErrors, this,
                [this, reply = m_reply](const QList<QSslError> &errors) {
                    m_client->decideOnCertificate(reply, errors);
                });
        // Qt emits this when the handshake is done, which includes certificates that raised no
        // error, so a pin mismatch can still end the exchange here.
        connect(m_reply, &QNetworkReply::encrypted, this, [this] {
            if (!m_client->acceptsEncryptedConnection(m_reply))
                fail(untrustedCertificate(m_client->refusedReason));
        });
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { onHead(); });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { onBody(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { onFinished(); });
        // Started anew for each hop: the limit applies to each response head and not to the
        // redirect chain as a whole.
        m_headTimer.start(httpTimeouts().headMilliseconds);
    }

    void onHead()
    {
        // metaDataChanged may come more than once for a reply, but the head must be judged once; a
        // second pass would replace m_response and the body reader.
        if (m_completed || m_headSeen)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status yet, so the head timer keeps running.
        if (!status.isValid())
            return;
        m_headSeen = true;
        m_headTimer.stop();
        m_response = HttpResponse{};
        m_response.status = status.toInt();
        m_response.reason =
            m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            m_response.declaredLength = length.toLongLong();
        m_response.contentType = rawHeader(m_reply, "Content-Type");
        m_response.etag = rawHeader(m_reply, "ETag");
        m_response.lastModified = rawHeader(m_reply, "Last-Modified");
        m_response.contentRange = rawHeader(m_reply, "Content-Range");

        const int code = m_response.status;
        // A redirect code without a Location header is not followed and falls through to the
        // status error.
        if (isRedirect(code) && m_reply->hasRawHeader("Location"))
            return followRedirect(code);
        // Completes as a success although the status is an error; sendStatRequest recognises the
        // code and turns it into an empty result.
        if (m_allowFallback && (code == 405 || code == 501))
            return complete(); // the caller tries the ranged GET
        if (code < 200 || code > 299)
            return fail(statusError(code, m_response.reason));
        // Refuses by the declared length before any of the body is read, for a stat as well as a
        // fetch. A body of undeclared length, or one that grows when decoded, is caught later by
        // append.
        if (m_response.declaredLength && *m_response.declaredLength > remoteSizeLimit)
            return fail(RemoteFetchException(RemoteFetchErrorKind::tooLarge,
                                             QStringLiteral("File too large")));
        // Ends a stat at the head; finishing drops the reply, so a body that the server sends
        // anyway is not read.
        if (!m_readBody)
            return complete();
        try {
            // The reader's constructor throws for an encoding it cannot decode.
            m_body.emplace(m_response.declaredLength, m_reply->rawHeader("Content-Encoding"),
                           m_progress);
        } catch (const RemoteFetchException &error) {
            return fail(error);
        }
        m_idleTimer.start(httpTimeouts().idleMilliseconds);
        // Bytes may have arrived while there was no reader yet, and onBody ignored their signal.
        // They are fetched now, since readyRead comes again only for new data.
        onBody();
    }

    void followRedirect(int code)
    {
        const QUrl target =
            m_reply->url().resolved(QUrl(QString::fromUtf8(m_reply->rawHeader("Location"))));
        detachReply();
        // Counts before comparing, so exactly httpRedirectLimit redirects are followed and the
        // next one fails.
        if (++m_redirects > httpRedirectLimit)
            return fail(RemoteFetchException(RemoteFetchErrorKind::unknown,
                                             QStringLiteral("Too many redirects")));
        // Judged by the first address: an exchange that began with https stays on https at every
        // hop, while one that began with http may move up to it.
        if (m_origin.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
            target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            return fail(RemoteFetchException(
                RemoteFetchErrorKind::unknown,
                QStringLiteral("Refused a redirect from https to an insecure address")));
        if (target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
            target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            return fail(
                RemoteFetchException(RemoteFetchErrorKind::unknown,
                                     QStringLiteral("Refused a redirect to another protocol")));
        // 303 turns a method such as POST into GET, but a HEAD stays a HEAD so that a stat does
        // not become a download. The other redirect codes keep the method.
        const QByteArray method = code == 303 && m_method != "HEAD" ? QByteArray("GET") : m_method;
        send(target, method);
    }

    void onBody()
    {
        if (m_completed || !m_body)
            return;
        const QByteArray chunk = m_reply->readAll();
        if (chunk.isEmpty())
            return;
        // Restarted by each chunk that holds data, so the timer limits the silence between chunks
        // and not the length of the transfer.
        m_idleTimer.start(httpTimeouts().idleMilliseconds);
        // The chunk is dropped without decoding; the callback set in start is what reports the
        // cancel.
        if (m_cancel && m_cancel->isCancelled())
            return;
        try {
            // False means that the decoded size passed the limit, which a small compressed body
            // can do as well.
            if (!m_body->append(chunk))
                fail(RemoteFetchException(RemoteFetchErrorKind::tooLarge,
                                          QStringLiteral("File too large")));
        } catch (const RemoteFetchException &error) {
            fail(error);
        }
    }

    void onFinished()
    {
        if (m_completed)
            return;
        if (!m_headSeen)
            onHead();
        if (m_completed || !m_reply)
            return;
        // A transfer that broke off after its head has an error here, so a partial body is not
        // handed on as a complete one.
        if (m_reply->error() != QNetworkReply::NoError)
            return fail(networkError());
        if (!m_headSeen)
            return fail(RemoteFetchException(RemoteFetchErrorKind::unknown,
                                             QStringLiteral("The server sent no HTTP answer")));
        // The last bytes may still be waiting in the reply. onBody can itself fail on them, hence
        // the check before completing.
        onBody();
        if (!m_completed)
            complete();
    }

    RemoteFetchException networkError()
    {
        const QNetworkReply::NetworkError code = m_reply->error();
        const QString text = errorTextWithoutSecrets(m_reply->errorString(), m_request.secrets);
        // Handshake and time-out codes are tested first because both lie within the numeric range
        // of network errors below. The reason noted by the client is preferred to Qt's general
        // handshake text.
        if (code == QNetworkReply::SslHandshakeFailedError) {
            return untrustedCertificate(m_client->refusedReason.isEmpty()
                                            ? m_reply->errorString()
                                            : m_client->refusedReason);
        }
        if (code == QNetworkReply::TimeoutError)
            return RemoteFetchException::timedOut();
        // Relies on the order of Qt's enumeration, where network errors and proxy errors form two
        // blocks. Other failures to connect, an unknown host among them, are reported under this
        // kind too, with Qt's text to tell them apart.
        if (code >= QNetworkReply::ConnectionRefusedError &&
            code <= QNetworkReply::UnknownNetworkError)
            return RemoteFetchException(RemoteFetchErrorKind::connectionRefused, text);
        if (code >= QNetworkReply::ProxyConnectionRefusedError &&
            code <= QNetworkReply::UnknownProxyError)
            return RemoteFetchException(RemoteFetchErrorKind::connectionRefused, text);
        return RemoteFetchException(RemoteFetchErrorKind::unknown, text);
    }

    RemoteFetchException untrustedCertificate(const QString &reason) const
    {
        RemoteFetchException error(RemoteFetchErrorKind::tlsUntrusted,
                                   errorTextWithoutSecrets(reason, m_request.secrets));
        // Adds the digest, names and validity dates noted at the refusal, so the receiver of the
        // error can show which certificate it was.
        m_client->describeRefusedCertificate(error);
        return error;
    }

    void detachReply()
    {
        if (!m_reply)
            return;
        // Has to come before abort, which emits finished at once and would lead back into
        // onFinished.
        m_reply->disconnect(this);
        // A reply that already failed ends by itself; aborting it again only
        // makes Qt complain. So does an answer with an error status, which the
        // network thread reports as an error once it is in: deleting the reply
        // ends that transfer without a second report.
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError && status < 400)
            m_reply->abort();
        // Deleted later because this often runs inside one of the reply's own signals. Clearing
        // the pointer makes a second call do nothing.
        m_reply->deleteLater();
        m_reply = nullptr;
    }

    void complete()
    {
        if (m_completed)
            return;
        if (m_body) {
            try {
                // take throws when a compressed body stopped before its end. m_completed is still
                // false at this point, so fail can report it.
                m_response.body = m_body->take();
            } catch (const RemoteFetchException &error) {
                return fail(error);
            }
        }
        finish(RemoteOutcome<HttpResponse>(std::move(m_response)));
    }

    void fail(RemoteFetchException error)
    {
        // The first ending wins; a time-out or cancel that comes after it is ignored.
        if (m_completed)
            return;
        finish(RemoteOutcome<HttpResponse>(std::move(error)));
    }

    void finish(RemoteOutcome<HttpResponse> outcome)
    {
        // Set first, so that nothing triggered by the steps below can finish the exchange a second
        // time.
        m_completed = true;
        m_headTimer.stop();
        m_idleTimer.stop();
        detachReply();
        // The callback is moved to a local and called last, so no member is used after it has run.
        // Deletion is deferred because this usually runs in a slot of the exchange.
        Done done = std::move(m_done);
        deleteLater();
        done(std::move(outcome));
    }

    std::unique_ptr<HttpClient> m_client;
    HttpRequest m_request;
    // Must stay declared after m_request: members are initialised in this order, and its
    // initialiser reads m_request.url.
    QUrl m_origin;
    bool m_readBody;
    bool m_allowFallback;
    ProgressCallback m_progress;
    CancelTokenPtr m_cancel;
    Done m_done;
    // Null before the first send, between two hops and after the end.
    QNetworkReply *m_reply = nullptr;
    QByteArray m_method;
    QTimer m_headTimer;
    QTimer m_idleTimer;
    bool m_headSeen = false;
    bool m_completed = false;
    int m_redirects = 0;
    HttpResponse m_response;
    // Empty until a head with a good status has been accepted, and throughout a stat; onBody and
    // complete test for that.
    std::optional<HttpBodyReader> m_body;
};

void exchange(std::unique_ptr<HttpClient> client, HttpRequest request, bool readBody,
              bool allowFallback, ProgressCallback progress, CancelTokenPtr cancel,
              HttpExchange::Done done)
{
    // No one keeps this pointer; the exchange deletes itself in finish.
    auto *running = new HttpExchange(std::move(client), std::move(request), readBody, allowFallback,
                                     std::move(progress), std::move(cancel), std::move(done));
    running->start();
}

std::optional<QDateTime> parsedDate(const std::optional<QString> &text)
{
    return text ? parseHttpDate(*text) : std::nullopt;
}

RemoteStat statOf(const HttpResponse &response)
{
    RemoteStat stat;
    stat.etag = response.etag;
    stat.lastModified = parsedDate(response.lastModified);
    static const QRegularExpression total(QStringLiteral("/(\\d+)\\s*$"));
    // A ranged answer declares the length of its part only. With "bytes 0-0/1234" the declared
    // length is 1 and the file's size is 1234, so the total is preferred.
    if (response.contentRange) {
        const QRegularExpressionMatch match = total.match(*response.contentRange);
        if (match.hasMatch())
            stat.size = match.captured(1).toLongLong();
    }
    if (!stat.size)
        stat.size = response.declaredLength;
    return stat;
}

HttpRequest requestFor(const HttpSource &source, const RemoteCredential &credential,
                       const QByteArray &method)
{
    HttpRequest request;
    request.url = source.uri;
    request.method = method;
    // Puts the credential into authHeaders and not headers, which is what lets send withhold it
    // from another origin.
    applyHttpAuth(request, credential);
    return request;
}

} // namespace

void applyHttpAuth(HttpRequest &request, const RemoteCredential &credential)
{
    const auto add = [&request](const QString &name, const QString &value) {
        request.authHeaders.append({name.toUtf8(), value.toUtf8()});
    };
    // Credential kinds without a branch here add no header.
    if (const auto *bearer = std::get_if<BearerCredential>(&credential)) {
        add(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + bearer->token);
    } else if (const auto *basic = std::get_if<BasicCredential>(&credential)) {
        // User and password are joined as UTF-8 before encoding: "a" and "b" become "a:b" and then
        // "YTpi".
        const QByteArray pair = (basic->username + QLatin1Char(':') + basic->password).toUtf8();
        add(QStringLiteral("Authorization"),
            QStringLiteral("Basic ") + QString::fromLatin1(pair.toBase64()));
    } else if (const auto *apiKey = std::get_if<ApiKeyCredential>(&credential)) {
        add(apiKey->headerName, apiKey->value);
    } else if (const auto *raw = std::get_if<RawHeadersCredential>(&credential)) {
        for (const auto &[name, value] : raw->headers)
            add(name, value);
    }
    request.secrets += credentialSecrets(credential);
}

void sendHttpRequest(std::unique_ptr<HttpClient> client, HttpRequest request,
                     ProgressCallback progress, CancelTokenPtr cancel,
                     RemoteDone<RemoteFetchResult> done)
{
    exchange(std::move(client), std::move(request), true, false, std::move(progress),
             std::move(cancel), [done](RemoteOutcome<HttpResponse> outcome) {
                 if (auto *error = std::get_if<RemoteFetchException>(&outcome))
                     return done(std::move(*error));
                 HttpResponse &response = std::get<HttpResponse>(outcome);
                 RemoteFetchResult result;
                 result.bytes = std::move(response.body);
                 result.contentType = response.contentType;
                 // This is the length declared for the transfer; for a compressed body it differs
                 // from the size of bytes.
                 result.contentLength = response.declaredLength;
                 result.lastModified = parsedDate(response.lastModified);
                 result.etag = response.etag;
                 done(std::move(result));
             });
}

void fetchHttpFile(const HttpSource &source, const RemoteCredential &credential,
                   const std::optional<TlsPolicy> &policy, ProgressCallback progress,
                   CancelTokenPtr cancel, RemoteDone<RemoteFetchResult> done)
{
    sendHttpRequest(createHttpClient(policy), requestFor(source, credential, "GET"),
                    std::move(progress), std::move(cancel), std::move(done));
}

void sendStatRequest(std::unique_ptr<HttpClient> client, HttpRequest request, bool allowFallback,
                     RemoteDone<std::optional<RemoteStat>> done)
{
    exchange(std::move(client), std::move(request), false, allowFallback, {}, {},
             [done, allowFallback](RemoteOutcome<HttpResponse> outcome) {
                 if (auto *error = std::get_if<RemoteFetchException>(&outcome))
                     return done(std::move(*error));
                 const HttpResponse &response = std::get<HttpResponse>(outcome);
                 // An empty optional says that the server does not support the method, as opposed
                 // to an error, and leaves the next step to the caller.
                 if (allowFallback && (response.status == 405 || response.status == 501))
                     return done(std::optional<RemoteStat>());
                 done(std::optional<RemoteStat>(statOf(response)));
             });
}

void statHttpFile(const HttpSource &source, const RemoteCredential &credential,
                  const std::optional<TlsPolicy> &policy, RemoteDone<RemoteStat> done)
{
    sendStatRequest(
        createHttpClient(policy), requestFor(source, credential, "HEAD"), true,
        [source, credential, policy, done](RemoteOutcome<std::optional<RemoteStat>> outcome) {
            if (auto *error = std::get_if<RemoteFetchException>(&outcome))
                return done(std::move(*error));
            if (const auto &stat = std::get<std::optional<RemoteStat>>(outcome))
                return done(*stat);
            HttpRequest ranged = requestFor(source, credential, "GET");
            // Asks for the first byte alone; the total then stands in Content-Range. The second
            // request needs a client of its own because the first went to the first exchange.
            ranged.headers.append(qMakePair(QByteArray("Range"), QByteArray("bytes=0-0")));
            sendStatRequest(
                createHttpClient(policy), std::move(ranged), false,
                [done](RemoteOutcome<std::optional<RemoteStat>> second) {
                    if (auto *error = std::get_if<RemoteFetchException>(&second))
                        return done(std::move(*error));
                    // With fallback off, 405 and 501 arrive as errors, so the optional holds a
                    // value here.
                    done(std::get<std::optional<RemoteStat>>(second).value_or(RemoteStat{}));
                });
        });
}

void statHttpRequest(HttpRequest request, RemoteDone<RemoteStat> done)
{
    // Sends the request as given, method and authentication included, with default trust and no
    // second attempt.
    sendStatRequest(createHttpClient(std::nullopt), std::move(request), false,
                    [done](RemoteOutcome<std::optional<RemoteStat>> outcome) {
                        if (auto *error = std::get_if<RemoteFetchException>(&outcome))
                            return done(std::move(*error));
                        done(std::get<std::optional<RemoteStat>>(outcome).value_or(RemoteStat{}));
                    });
}

RemoteFetchException toRemoteFetchException(const std::exception &error)
{
    // An error of the right type keeps its kind, status and certificate details. Any other becomes
    // unknown, with the addresses in its text cleaned; no list of secrets is at hand here.
    if (const auto *remote = dynamic_cast<const RemoteFetchException *>(&error))
        return *remote;
    return RemoteFetchException(RemoteFetchErrorKind::unknown,
                                errorTextWithoutSecrets(QString::fromUtf8(error.what()), {}));
}

std::optional<QDateTime> parseHttpDate(const QString &text)
{
    // asctime pads a one-digit day with a second blank, as in "Nov  6"; folding the blanks lets
    // the single format match it.
    const QString trimmed = text.simplified();
    // IMF-fixdate, RFC 850 and asctime; month and day names are English
    // whatever the locale.
    static const char *const formats[] = {"ddd, dd MMM yyyy HH:mm:ss 'GMT'",
                                          "dddd, dd-MMM-yy HH:mm:ss 'GMT'",
                                          "ddd MMM d HH:mm:ss yyyy"};
    const QLocale c = QLocale::c();
    for (const char *format : formats) {
        QDateTime time = c.toDateTime(trimmed, QString::fromLatin1(format));
        if (!time.isValid())
            continue;
        if (format == formats[1] && time.date().year() < 1970)
            time = time.addYears(100); // two-digit years: 70..99 and 00..69
        // Relabels the parsed figures as UTC without shifting them, as all three formats state the
        // time in GMT.
        time.setTimeSpec(Qt::UTC);
        return time;
    }
    return std::nullopt;
}

QString errorTextWithoutSecrets(const QString &text, const QList<QString> &secrets)
{
    static const QRegularExpression url(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]+"));
    QString result;
    int last = 0;
    auto it = url.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(last, match.capturedStart() - last);
        QString cleaned = withoutLocationSecrets(match.captured());
        // An error text keeps no query or fragment at all.
        const int cut = int(cleaned.indexOf(QRegularExpression(QStringLiteral("[?#]"))));
        if (cut >= 0)
            cleaned.truncate(cut);
        result += cleaned;
        last = int(match.capturedEnd());
    }
    result += text.mid(last);
    // Runs over the whole text after the addresses are cleaned, so secrets outside an address are
    // masked as well. One or two characters are not replaced, as they would match inside ordinary
    // words.
    for (const QString &secret : secrets)
        if (secret.size() >= 3)
            result.replace(secret, QStringLiteral("***"));
    return result;
}

} // namespace quorvane
