/*
 * Looks for a newer release at most once a day at start and offers it with its changelog text when
 * that can be had. checkForUpdatesAtStart asks an UpdateFetcher for the JSON feed,
 * parseReleaseFeed turns it into a ReleaseInfo only when its version is newer than the running
 * one, and a second request gets the notes. Both requests share one size-limited get, and failures
 * arrive as an empty optional rather than an error. The configuration comes from the caller;
 * updateFeedConfig gives the override if one is set.
 */
#include "app/core/update_check.h"

#include "app/core/app_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#ifndef QUORVANE_RELEASE_HOST
// Stands only when the build does not define a host of its own.
#define QUORVANE_RELEASE_HOST "https://releases.quorvane.app"
#endif

namespace quorvane {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// A static inside a function is built at its first use, so it does not depend on the
// initialisation order of other files.
std::optional<UpdateFeedConfig> &configOverride()
{
    static std::optional<UpdateFeedConfig> config;
    return config;
}

// A text member: absent gives the empty text, another type gives none.
std::optional<QString> textMember(const QJsonObject &object, const char *name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isUndefined())
        return QString();
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

// Absent notes leave those already in the copy as they are.
ReleaseInfo ReleaseInfo::withNotes(const std::optional<QString> &newNotes) const
{
    ReleaseInfo copy = *this;
    if (newNotes)
        copy.notes = newNotes;
    return copy;
}

std::optional<std::array<int, 3>> parseVersion(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return std::nullopt;
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) {
        // Decimal digits only: no sign, no blanks, no suffix.
        const QString &part = parts[i];
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            return std::nullopt;
        // Digits alone can still overflow an int: 99999999999 fails here.
        bool ok = false;
        out[size_t(i)] = part.toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return out;
}

bool isNewerVersion(const QString &text)
{
    const auto candidate = parseVersion(text);
    const auto running = parseVersion(QLatin1String(runningVersion));
    // Arrays compare number by number from the left, so 1.10.0 is newer than 1.9.5, which a text
    // comparison would get wrong. If either version cannot be parsed, the answer is no.
    return candidate && running && *candidate > *running;
}

// Gives the address back unchanged, or an empty text when it is not strictly valid, has no host or
// uses a scheme outside the list.
QString acceptedAddress(const QString &address, const QStringList &schemes)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        !schemes.contains(url.scheme(), Qt::CaseInsensitive))
        return QString();
    return address;
}

std::optional<ReleaseInfo> parseReleaseFeed(const QByteArray &body, const QStringList &schemes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject feed = document.object();
    const std::optional<QString> version = textMember(feed, "version");
    // A missing version is an empty text here, which parseVersion refuses, so it ends the same way
    // as one of the wrong type.
    if (!version || !isNewerVersion(*version))
        return std::nullopt;
    const QJsonValue downloads = feed.value(QLatin1String("downloads"));
    if (!downloads.isUndefined() && !downloads.isObject())
        return std::nullopt;
    // Without a downloads member, toObject gives an empty object and the address is empty text. A
    // member of the wrong type rejects the whole feed, while an address that is not accepted is
    // merely left empty.
    const std::optional<QString> windows = textMember(downloads.toObject(), "windows");
    const std::optional<QString> changelog = textMember(feed, "changelogUrl");
    if (!windows || !changelog)
        return std::nullopt;
    return ReleaseInfo{*version, acceptedAddress(*changelog, schemes),
                       acceptedAddress(*windows, schemes), std::nullopt};
}

bool updateCheckDue(const std::optional<QDateTime> &lastCheck, const QDateTime &now)
{
    if (!lastCheck)
        return true;
    const qint64 since = lastCheck->msecsTo(now);
    // Exactly 24 hours is enough: after a check at 09:00, the next is due at 09:00 the day after.
    return since >= kDayMs;
}

UpdateFeedConfig updateFeedConfig()
{
    if (configOverride())
        return *configOverride();
    UpdateFeedConfig config;
    config.releaseHost = QUrl(QStringLiteral(QUORVANE_RELEASE_HOST));
    return config;
}

void setUpdateFeedConfig(std::optional<UpdateFeedConfig> config)
{
    configOverride() = std::move(config);
}

UpdateFetcher::UpdateFetcher(UpdateFeedConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_network(new QNetworkAccessManager(this))
{
}

UpdateFetcher::~UpdateFetcher() = default;

// Calls done with the body of a 200 answer of at most limit bytes, and with nothing otherwise.
void UpdateFetcher::get(const QUrl &url, qint64 limit,
                        std::function<void(std::optional<QByteArray>)> done)
{
    QNetworkRequest request(url);
    // A 3xx is an answer like any other that is not 200: it is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_config.timeoutMs);
    if (m_config.ssl)
        request.setSslConfiguration(*m_config.ssl);
    QNetworkReply *reply = m_network->get(request);
    // Shared by both handlers, which outlive this call.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, limit, tooLarge](qint64 received, qint64 total) {
                // total is the announced length, or -1 when unknown, so a large body can be
                // stopped before it arrives; received covers the unknown case. The flag is set
                // before abort, because abort emits finished at once.
                if (received > limit || total > limit) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this, [reply, limit, tooLarge, done] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*tooLarge || reply->error() != QNetworkReply::NoError || status != 200) {
            done(std::nullopt);
            return;
        }
        // One byte more than the limit tells a body that just fits from one that is too long.
        const QByteArray body = reply->read(limit + 1);
        if (body.size() > limit) {
            done(std::nullopt);
            return;
        }
        done(body);
    });
}

void UpdateFetcher::fetchReleaseInfo(std::function<void(std::optional<ReleaseInfo>)> done)
{
    QUrl url = m_config.releaseHost;
    // setPath replaces whatever path the configured host carries.
    url.setPath(QStringLiteral("/latest.json"));
    const QStringList schemes = m_config.schemes;
    get(url, m_config.feedLimit, [done, schemes](const std::optional<QByteArray> &body) {
        done(body ? parseReleaseFeed(*body, schemes) : std::nullopt);
    });
}

void UpdateFetcher::fetchChangelog(const QString &address,
                                   std::function<void(std::optional<QString>)> done)
{
    const QString accepted = acceptedAddress(address, m_config.schemes);
    // An empty changelog address from the feed ends here too, and done then runs before this
    // method returns.
    if (accepted.isEmpty()) {
        done(std::nullopt);
        return;
    }
    get(QUrl(accepted), m_config.notesLimit, [done](const std::optional<QByteArray> &body) {
        done(body ? std::optional<QString>(QString::fromUtf8(*body)) : std::nullopt);
    });
}

void checkForUpdatesAtStart(AppSettings *settings, QObject *context,
                            std::function<void(const ReleaseInfo &)> offer, UpdateFeedConfig config)
{
    if (!settings || !context || !settings->autoCheckUpdates())
        return;
    if (!updateCheckDue(settings->lastUpdateCheck(), config.now()))
        return;
    const QPointer<QObject> alive(context);
    const QPointer<AppSettings> store(settings);
    // As a child of context, the fetcher goes with it, and its pending callbacks are then not
    // called.
    auto *fetcher = new UpdateFetcher(config, context);
    fetcher->fetchReleaseInfo([=](std::optional<ReleaseInfo> release) {
        // Recorded before the result is looked at, so a failed fetch also counts as the day's
        // check.
        if (store)
            store->recordUpdateCheck(fetcher->config().now());
        if (!release || !alive || !store ||
            store->skippedUpdateVersion() == std::optional<QString>(release->version)) {
            // Deleted later, not at once, since this runs inside the fetcher's own callback.
            fetcher->deleteLater();
            return;
        }
        fetcher->fetchChangelog(release->changelogUrl, [=](std::optional<QString> notes) {
            fetcher->deleteLater();
            // Missing notes do not hold back the offer.
            if (alive)
                offer(release->withNotes(notes));
        });
    });
}

} // namespace quorvane
