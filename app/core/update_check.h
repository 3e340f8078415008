#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quorvane {

class AppSettings;

// The version this program is; the update check compares the feed's against it.
inline constexpr const char *runningVersion = "1.1.0";

// One release named by the feed.
struct ReleaseInfo
{
    QString version;
    // Only https addresses count; anything else is kept as the empty text.
    QString changelogUrl;
    QString downloadUrl;
    // None as read from the feed; filled in by withNotes.
    std::optional<QString> notes;

    // A copy with these notes; none keeps the notes of this one.
    ReleaseInfo withNotes(const std::optional<QString> &newNotes) const;
    bool operator==(const ReleaseInfo &) const = default;
};

// Major, minor and patch of a dotted version; parts after the third are ignored.
std::optional<std::array<int, 3>> parseVersion(const QString &text);
// Whether the text names a version above the running one.
bool isNewerVersion(const QString &text);

// The address when its scheme is one of `schemes` (https only, outside tests) and it
// names a host; otherwise the empty text, so that a feed can never make the program
// open a local file or hand a custom scheme to the system.
QString acceptedAddress(const QString &address, const QStringList &schemes);

// The release of a feed body when it names a newer version; none for a body that is
// not a JSON object, a member of the wrong type or a version that is not newer.
std::optional<ReleaseInfo> parseReleaseFeed(const QByteArray &body,
                                            const QStringList &schemes = {"https"});

// Whether the automatic check may run now: never checked, or 24 hours or more ago (a
// last check in the future stops it).
bool updateCheckDue(const std::optional<QDateTime> &lastCheck, const QDateTime &now);

// Where and how the feed is read: a setting of the build outside tests.
struct UpdateFeedConfig
{
    QUrl releaseHost;
    int timeoutMs = 5000;
    qint64 feedLimit = 64 * 1024;
    qint64 notesLimit = 1024 * 1024;
    QStringList schemes{QStringLiteral("https")};
    // The TLS settings of every request; none keeps Qt's default (the system's CAs,
    // peer verification on). Tests trust their own CA here and nowhere else.
    std::optional<QSslConfiguration> ssl;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// The built-in configuration, or the one a test put in its place.
UpdateFeedConfig updateFeedConfig();
void setUpdateFeedConfig(std::optional<UpdateFeedConfig> config);

// Reads the release feed and the release notes. Every failure is the absence of an
// answer: no redirect is followed, a status other than 200, a time-out, a network
// error or a body above its limit all give none. The callbacks run on the thread of
// the object, never after it is gone.
class UpdateFetcher : public QObject
{
    Q_OBJECT
public:
    explicit UpdateFetcher(UpdateFeedConfig config = updateFeedConfig(), QObject *parent = nullptr);
    ~UpdateFetcher() override;

    const UpdateFeedConfig &config() const { return m_config; }
    void fetchReleaseInfo(std::function<void(std::optional<ReleaseInfo>)> done);
    void fetchChangelog(const QString &address, std::function<void(std::optional<QString>)> done);

private:
    void get(const QUrl &url, qint64 limit, std::function<void(std::optional<QByteArray>)> done);

    UpdateFeedConfig m_config;
    QNetworkAccessManager *m_network;
};

// The check after the window's first frame: at most once a day, while automatic checks
// are on, recording the check whatever its outcome; a release the user skipped is not
// offered. `offer` gets the release with its notes.
void checkForUpdatesAtStart(AppSettings *settings, QObject *context,
                            std::function<void(const ReleaseInfo &)> offer,
                            UpdateFeedConfig config = updateFeedConfig());

} // namespace quorvane
