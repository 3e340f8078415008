/*
 * Keeps what the screens share in memory and ties it to the tab manager and the preferences store.
 * load() fills the path history, profiles, cache and restore offer first, then announces
 * readiness, and only after that opens the tabs asked for at launch. Tab operations go straight to
 * the tab manager, whose changes come back through a relay as this object's changed(). Lines,
 * encodings and edited bytes sit in separate hashes under the same path text, so replacing a
 * document means clearing several of them together with its undo entries and cached diffs. Profile
 * edits update memory, notify and then write the store.
 */
#include "app/core/app_state.h"

#include "app/core/app_settings.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/core/text_document_save.h"
#include "app/core/workspace_file.h"
#include "app/core/write_guard.h"
#include "engine/app_log.h"
#include "remote/base/location_secrets.h"

#include <QFile>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace quorvane {

namespace {

using nlohmann::json;

// All or nothing: malformed text, a document that is not an array or a single element that is not
// a string gives an empty history, not a partial one.
QStringList pathHistoryFromJson(const QString &text)
{
    try {
        const json document = json::parse(text.toStdString());
        if (!document.is_array())
            return {};
        QStringList history;
        for (const json &element : document) {
            if (!element.is_string())
                return {};
            // Entries kept by earlier versions may still hold secrets.
            history.append(
                withoutLocationSecrets(QString::fromStdString(element.get<std::string>())));
        }
        return history;
    } catch (const std::exception &) {
        return {};
    }
}

QString pathHistoryToJson(const QStringList &history)
{
    json array = json::array();
    for (const QString &path : history)
        array.push_back(path.toStdString());
    // The replace handler writes a substitute character for invalid UTF-8, where the default would
    // throw. The indent of -1 keeps the array on one line.
    return QString::fromStdString(array.dump(-1, ' ', false, json::error_handler_t::replace));
}

} // namespace

AppState::AppState(TabManager *tabManager, QSettings *store, AppLaunch launch, QObject *parent)
    : QObject(parent)
    , m_tabManager(tabManager)
    , m_store(store)
    , m_launch(std::move(launch))
{
    // The connection is kept so that dispose() can cut this relay alone and leave other listeners
    // of the tab manager connected.
    m_relay = connect(m_tabManager, &TabManager::changed, this, &AppState::changed);
    // Started, not awaited: the load runs once the event loop turns.
    QTimer::singleShot(0, this, &AppState::load);
}

AppState::~AppState() = default;

void AppState::load()
{
    // After a direct call, the queued one from the constructor ends here. The flag is set before
    // any work, so a call made from a listener during loading does nothing either.
    if (m_loadStarted)
        return;
    m_loadStarted = true;

    m_pathHistory =
        pathHistoryFromJson(m_store->value(QLatin1String(prefKeys::pathHistory), "[]").toString());
    m_tabManager->loadRecentComparisons();
    try {
        m_profiles = diffProfilesFromStoredJson(
            m_store->value(QLatin1String(prefKeys::diffProfiles), "[]").toString());
    } catch (const std::exception &error) {
        // Profiles that cannot be parsed do not stop the start: the fault is logged, the list
        // stays empty and the remaining values still load.
        logWarning(QStringLiteral("Failed to parse diff profiles"),
                   QString::fromUtf8(error.what()));
        m_profiles.clear();
    }
    const QString defaultId = m_store->value(QLatin1String(prefKeys::defaultProfileId)).toString();
    // persistProfiles() stores "no default" as an empty text, so empty and missing both mean none.
    m_defaultProfileId = defaultId.isEmpty() ? std::nullopt : std::optional<QString>(defaultId);
    bool ok = false;
    const int cacheSize =
        m_store->value(QLatin1String(prefKeys::diffCacheSize), defaultDiffCacheSize).toInt(&ok);
    // A new cache replaces the initial one, so results put in before load() are gone. A stored
    // size that is not an integer gives the default size.
    m_diffCache = DiffResultCache(ok ? cacheSize : defaultDiffCacheSize);
    // Read now: the tabs of a start with paths autosave over the file soon,
    // and its unsaved edits must still be offered.
    if (autosaveOfferable(m_tabManager->autosavePath())) {
        // When no workspace comes back, nothing is offered and the autosave is not held. Once
        // held, it waits for answerRestoreOffer() to release it.
        if (std::optional<Workspace> offered = readWorkspaceFile(m_tabManager->autosavePath())) {
            m_offeredWorkspace = std::make_shared<const Workspace>(std::move(*offered));
            m_restoreOfferPending = true;
            m_tabManager->holdAutosave();
        }
    }

    // Set before the signals, so a listener that asks isReady() gets true. Both signals go out
    // before the launch tabs open, when history, profiles and the offer are already in place.
    m_ready = true;
    emit ready();
    emit changed();

    if (!m_launch.paths.isEmpty()) {
        // value() gives an empty string past the end, so a single launch path opens with an empty
        // right side. Paths after the second open nothing here.
        const QString left = m_launch.paths.value(0);
        const QString right = m_launch.paths.value(1);
        const ComparisonType type = m_launch.type.value_or(ComparisonType::file);
        // Two workbooks or two archives open their own screens, as they do when
        // dropped or picked on the start screen.
        const bool ownScreen = !right.isEmpty() && ((isXlsxPath(left) && isXlsxPath(right)) ||
                                                    (isArchivePath(left) && isArchivePath(right)));
        // File is also the type when none was given, so two ".xlsx" paths without a type reach
        // openComparison(), while an explicit other type keeps its own tab.
        if (type == ComparisonType::file && ownScreen)
            openComparison(left, right);
        else
            addTab(type, left, right);
    }
    if (m_launch.merge) {
        // Copied and cleared before opening, so launchMerge() already reports none when the new
        // tab's signals arrive.
        const MergeRequest merge = *m_launch.merge;
        m_launch.merge.reset();
        openMerge(merge.base, merge.left, merge.output, merge.right);
    }
}

void AppState::openComparison(const QString &left, const QString &right)
{
    m_tabManager->openComparison(left, right);
}

void AppState::openFileComparison(const QString &left, const QString &right)
{
    m_tabManager->addFileComparisonTab(left, right);
}

void AppState::openThreeWay(const QString &base, const QString &left, const QString &output,
                            const QString &right, const std::optional<QString> &title)
{
    m_tabManager->addThreeWayTab(base, left, output, right, title);
}

void AppState::openMerge(const QString &base, const QString &left, const QString &output,
                         const QString &right)
{
    m_tabManager->addThreeWayTab(base, left, output, right);
}

void AppState::openGitRepository(const QString &path)
{
    m_tabManager->addGitTab(path);
}

void AppState::addTab(ComparisonType type, const QString &left, const QString &right,
                      const std::optional<QString> &title)
{
    m_tabManager->addTab(left, right, title, type);
}

void AppState::selectTab(int index)
{
    m_tabManager->setActiveIndex(index);
}

void AppState::closeTab(int index)
{
    m_tabManager->removeTab(index);
}

void AppState::restoreWorkspace(const Workspace &workspace)
{
    m_tabManager->restoreWorkspace(workspace);
}

// None means that no lines are held for the path; a held document without lines gives an empty
// list instead.
std::optional<QStringList> AppState::documentLines(const QString &path) const
{
    const auto found = m_documents.constFind(path);
    if (found == m_documents.constEnd())
        return std::nullopt;
    return *found;
}

void AppState::setDocumentLines(const QString &path, const QStringList &lines)
{
    // Stored before either signal, so a listener that reads documentLines() gets the new lines.
    m_documents.insert(path, lines);
    emit documentChanged(path);
    emit changed();
}

void AppState::updateDocumentLines(const QString &path, const QStringList &lines)
{
    m_documents.insert(path, lines);
    emit documentChanged(path);
}

// Everything tied to the old lines goes with them, so the next read starts without a chosen
// encoding, undo steps or cached results. Edited bytes under the same path stay, and
// documentChanged() is not emitted.
void AppState::discardDocument(const QString &path)
{
    m_documents.remove(path);
    m_documentEncodings.remove(path);
    m_tabManager->dropUndoEntries(path);
    m_diffCache.invalidatePath(path);
    emit changed();
}

std::optional<QString> AppState::documentEncoding(const QString &path) const
{
    const auto found = m_documentEncodings.constFind(path);
    if (found == m_documentEncodings.constEnd())
        return std::nullopt;
    return *found;
}

// None removes the entry, so an entry exists only for a chosen encoding. No signal is sent; a
// caller that needs a refresh must trigger it.
void AppState::setDocumentEncoding(const QString &path, const std::optional<QString> &encoding)
{
    if (encoding)
        m_documentEncodings.insert(path, *encoding);
    else
        m_documentEncodings.remove(path);
}

std::optional<QByteArray> AppState::editedBytesOf(const QString &path) const
{
    const auto found = m_editedBytes.constFind(path);
    if (found == m_editedBytes.constEnd())
        return std::nullopt;
    return *found;
}

void AppState::setEditedBytes(const QString &path, const QByteArray &bytes)
{
    m_editedBytes.insert(path, bytes);
    emit changed();
}

void AppState::discardEditedBytes(const QString &path)
{
    // remove() returns the number of entries taken out, so a path without edited bytes causes no
    // notification.
    if (m_editedBytes.remove(path) > 0)
        emit changed();
}

void AppState::removeEditedBytes(const QString &path)
{
    m_editedBytes.remove(path);
    emit changed();
}

void AppState::setReceivedBytes(const QString &path, const QByteArray &bytes)
{
    // The bytes go in and the old lines go out before any signal, so a listener never finds the
    // new bytes beside lines of the earlier content.
    m_editedBytes.insert(path, bytes);
    m_documents.remove(path);
    m_documentEncodings.remove(path);
    m_tabManager->dropUndoEntries(path);
    m_diffCache.invalidatePath(path);
    // The side's text is new even though no lines were stored.
    emit documentChanged(path);
    emit changed();
}

// A set, so repeated reports from one tab count once, and hasMergeConflictsLeft() turns false only
// when the last listed tab reports none left.
void AppState::setMergeConflictsLeft(const QString &tabId, bool left)
{
    if (left)
        m_mergeConflictTabs.insert(tabId);
    else
        m_mergeConflictTabs.remove(tabId);
}

// Only passes the report on as a signal; the set of tabs with conflicts is not touched.
void AppState::reportMergeSaved(const QString &tabId, bool resolved)
{
    emit mergeSaved(tabId, resolved);
}

void AppState::setBookmarks(const QString &path, const QList<Bookmark> &bookmarks)
{
    // An empty list removes the entry, so bookmarks() holds only paths that have some.
    if (bookmarks.isEmpty())
        m_bookmarks.remove(path);
    else
        m_bookmarks.insert(path, bookmarks);
    emit changed();
}

DiffRowList AppState::getCachedDiff(const QString &key)
{
    return m_diffCache.get(key);
}

void AppState::putCachedDiff(const QString &key, DiffRowList rows)
{
    m_diffCache.put(key, std::move(rows));
}

void AppState::addPathHistory(const QString &path)
{
    if (path.isEmpty())
        return;
    // Secrets are taken out before the comparison, so one location given with different secrets is
    // a single entry.
    const QString stored = withoutLocationSecrets(path);
    m_pathHistory.removeOne(stored);
    m_pathHistory.prepend(stored);
    // With 20 entries, a new path makes 21 and the oldest is dropped; a path already listed only
    // moves to the front and the count stays 20.
    while (m_pathHistory.size() > maxPathHistory)
        m_pathHistory.removeLast();
    savePathHistory();
}

void AppState::savePathHistory()
{
    m_store->setValue(QLatin1String(prefKeys::pathHistory), pathHistoryToJson(m_pathHistory));
    m_store->sync();
}

void AppState::restoreOfferedWorkspace()
{
    if (m_offeredWorkspace)
        m_tabManager->restoreWorkspace(*m_offeredWorkspace, true);
}

void AppState::answerRestoreOffer(bool restore)
{
    if (restore)
        restoreOfferedWorkspace();
    // Released on either answer, and only after the restore, so that autosaving resumes with the
    // restored tabs in place.
    m_tabManager->releaseAutosave();
}

bool AppState::takeRestoreOffer()
{
    // Reads and clears the flag in one step: the first call after an offer gives true, the next
    // false. The offered workspace itself stays available.
    return std::exchange(m_restoreOfferPending, false);
}

// The id is taken as it is, so a new profile needs one from newProfileId() first, as
// importDiffProfiles() does.
void AppState::addProfile(const DiffProfile &profile)
{
    QList<DiffProfile> next = m_profiles;
    next.append(profile);
    m_profiles = std::move(next);
    emit changed();
    persistProfiles();
}

// The profile keeps its place in the list. An id that is not listed changes nothing, yet still
// notifies and writes.
void AppState::replaceProfile(const DiffProfile &profile)
{
    QList<DiffProfile> next;
    for (const DiffProfile &existing : m_profiles)
        next.append(existing.id == profile.id ? profile : existing);
    m_profiles = std::move(next);
    emit changed();
    persistProfiles();
}

void AppState::deleteProfile(const QString &id)
{
    QList<DiffProfile> next;
    for (const DiffProfile &existing : m_profiles) {
        if (existing.id != id)
            next.append(existing);
    }
    m_profiles = std::move(next);
    // Cleared before the signal, so listeners do not see a default that names the deleted profile.
    // An unset default never equals an id.
    if (m_defaultProfileId == id)
        m_defaultProfileId.reset();
    emit changed();
    persistProfiles();
}

void AppState::setDefaultProfile(const std::optional<QString> &id)
{
    m_defaultProfileId = id;
    emit changed();
    persistProfiles();
}

// Writes both keys each time, since deleting a profile can change the list and the default
// together; one sync covers both.
void AppState::persistProfiles()
{
    m_store->setValue(QLatin1String(prefKeys::diffProfiles), diffProfilesToStoredJson(m_profiles));
    m_store->setValue(QLatin1String(prefKeys::defaultProfileId),
                      m_defaultProfileId.value_or(QString()));
    m_store->sync();
}

QString AppState::newProfileId()
{
    return m_profileIds.next(m_tabManager->clock());
}

std::optional<int> AppState::importDiffProfiles(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    int added = 0;
    try {
        const json document = json::parse(text.constData(), text.constData() + text.size());
        if (!document.is_array())
            return std::nullopt;
        for (const json &element : document) {
            // Elements that are not objects are skipped and not counted: an array of two valid
            // profiles and a number gives 2, an empty array 0.
            if (!element.is_object())
                continue;
            DiffProfile profile = DiffProfile::fromJson(element);
            // The id from the file is replaced, so importing the same file twice adds a second set
            // and does not clash with the first.
            profile.id = newProfileId();
            // Notifies and writes the store for each profile, which is why those added before a
            // later fault remain.
            addProfile(profile);
            ++added;
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return added;
}

QString AppState::exportDiffProfiles(const QString &chosenPath)
{
    const QList<DiffProfile> profiles = m_profiles;
    // The extension is settled first, so the guard, the write and the returned path all name the
    // same file.
    const QString path = profileExportPathWithExtension(chosenPath);
    WriteGuard::run({path}, [&] { writeFileBytes(path, diffProfilesExportText(profiles)); });
    return path;
}

void AppState::dispose()
{
    disconnect(m_relay);
    // The null receiver and method are wildcards: every listener of this signal is cut, whoever
    // connected it.
    disconnect(this, &AppState::changed, nullptr, nullptr);
    disconnect(this, &AppState::ready, nullptr, nullptr);
}

} // namespace quorvane
