/*
 * Keeps the open tabs, the active index and the recent comparisons, and stores them. The methods
 * that add a tab fill in a ComparisonTab and pass it to appendTab, which activates it, emits
 * changed and schedules a delayed autosave; removeTab saves at once. autosave turns the tabs into
 * text on the calling thread and gives only that text to a one-thread pool, so the writer never
 * touches m_tabs. Recent comparisons go to the settings store as JSON, with location secrets
 * removed beforehand. After dispose no autosave is started.
 */
#include "app/core/tab_manager.h"

#include "app/core/app_settings.h"
#include "app/core/one_shot_timer.h"
#include "app/core/path_classification.h"
#include "app/core/workspace_file.h"
#include "engine/app_log.h"
#include "platform/file_owner.h"
#include "remote/base/location_secrets.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThreadPool>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace quorvane {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

QString threeWayTitle(const QString &basePath)
{
    return QStringLiteral("3-way: ") + sideBaseName(basePath);
}

QString gitTitle(const QString &repoPath)
{
    return QStringLiteral("Git: ") + sideBaseName(repoPath);
}

// The title updateTab gives a tab whose sides changed without a new title.
QString defaultSidesTitle(const QString &left, const QString &right)
{
    // With one side empty the other label stands alone; with both empty the result is empty, which
    // updateTab takes as a reason to keep the old title.
    const QString leftLabel = sideBaseName(left);
    const QString rightLabel = sideBaseName(right);
    if (leftLabel.isEmpty())
        return rightLabel;
    if (rightLabel.isEmpty())
        return leftLabel;
    return joinedSideTitle(leftLabel, rightLabel);
}

// Writes an autosave snapshot atomically, readable by the owner only.
void writeAutosaveSnapshot(const QString &path, const QByteArray &text)
{
    // Thrown as WorkspaceError because that is the type the worker in autosave catches and logs.
    if (const std::optional<QString> error = writeOwnerOnlyFile(path, text))
        throw WorkspaceError(WorkspaceErrorKind::io, *error);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

QString recentComparisonsToJson(const QList<RecentComparison> &list)
{
    // The ordered variant keeps the keys in the order they are set below.
    ordered_json array = ordered_json::array();
    for (const RecentComparison &entry : list) {
        ordered_json object = ordered_json::object();
        object["leftPath"] = utf8(entry.leftPath);
        object["rightPath"] = utf8(entry.rightPath);
        object["type"] = utf8(comparisonTypeName(entry.type));
        object["timestamp"] = utf8(isoLocalDateTime(entry.timestamp));
        array.push_back(std::move(object));
    }
    // One compact line. Invalid UTF-8 is replaced instead of making dump throw, so one odd path
    // cannot stop the list from being saved.
    return QString::fromStdString(array.dump(-1, ' ', false, json::error_handler_t::replace));
}

// All or nothing: bad JSON, a missing path or an unreadable time stamp throws, and no partial list
// is returned. loadRecentComparisons catches this.
QList<RecentComparison> recentComparisonsFromJson(const QString &text)
{
    const json document = json::parse(text.toStdString());
    if (!document.is_array())
        throw std::runtime_error("recent comparisons are not a list");
    QList<RecentComparison> list;
    for (const json &element : document) {
        if (!element.is_object())
            throw std::runtime_error("recent comparison is not an object");
        RecentComparison entry;
        // Entries kept by earlier versions may still hold secrets.
        entry.leftPath = withoutLocationSecrets(
            QString::fromStdString(element.at("leftPath").get<std::string>()));
        entry.rightPath = withoutLocationSecrets(
            QString::fromStdString(element.at("rightPath").get<std::string>()));
        // The type is the one lenient field: missing, not a string or unknown, it counts as a file
        // comparison.
        const auto type = element.find("type");
        const QString typeName = type != element.end() && type->is_string()
                                     ? QString::fromStdString(type->get<std::string>())
                                     : QString();
        entry.type = comparisonTypeFromName(typeName).value_or(ComparisonType::file);
        const QString stamp = QString::fromStdString(element.at("timestamp").get<std::string>());
        const auto parsed = parseIsoDateTime(stamp);
        if (!parsed)
            throw std::runtime_error("recent comparison time stamp is not a date-time");
        entry.timestamp = *parsed;
        list.append(entry);
    }
    return list;
}

// Without a place for the autosave file the path becomes empty, and autosave then does nothing.
TabManager::TabManager(QSettings *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(std::make_shared<StateClock>())
    , m_autosaveTimer(makeOneShotTimer())
    , m_autosaveWriter(std::make_unique<QThreadPool>())
    , m_autosavePath(autosaveFilePath().value_or(QString()))
{
    // One writer thread: autosaves land in the order they were taken, so the
    // file always ends up holding the newest state of the tabs.
    m_autosaveWriter->setMaxThreadCount(1);
}

TabManager::~TabManager()
{
    // Cancelled first so that nothing new is queued, then the writes already queued are allowed to
    // finish. An autosave still waiting for its delay is dropped, not written.
    m_autosaveTimer->cancel();
    m_autosaveWriter->waitForDone();
}

void TabManager::setClock(std::shared_ptr<const StateClock> clock)
{
    m_clock = std::move(clock);
}

void TabManager::setAutosaveTimer(std::unique_ptr<OneShotTimer> timer)
{
    m_autosaveTimer = std::move(timer);
}

void TabManager::setAutosavePath(const QString &path)
{
    m_autosavePath = path;
}

// setActiveIndex stores its value unchecked, so it is brought into range here: with three tabs, 7
// gives 2 and -1 gives 0. An empty list also gives 0, so the result is a valid index only when
// there are tabs.
int TabManager::currentIndex() const
{
    if (m_tabs.isEmpty())
        return 0;
    return std::clamp(m_activeIndex, 0, int(m_tabs.size()) - 1);
}

const ComparisonTab *TabManager::currentTab() const
{
    // Points into m_tabs, so it must not be kept across a change to the list.
    return m_tabs.isEmpty() ? nullptr : &m_tabs.at(currentIndex());
}

const ComparisonTab *TabManager::tabById(const QString &id) const
{
    for (const ComparisonTab &tab : m_tabs) {
        if (tab.id == id)
            return &tab;
    }
    return nullptr;
}

QString TabManager::newId()
{
    return m_ids.next(*m_clock);
}

// The shared last step for a new tab. The counter rises for every kind of tab, including those
// with their own title.
void TabManager::appendTab(ComparisonTab tab)
{
    ++m_tabCounter;
    m_tabs.append(std::move(tab));
    m_activeIndex = int(m_tabs.size()) - 1;
    emit changed();
    scheduleAutosave();
}

// Picks the kind of tab from the two paths: two local archives, then a local folder on the left,
// then two local xlsx files, and otherwise a plain file comparison. An xlsx file paired with
// another kind therefore opens as files.
void TabManager::openComparison(const QString &left, const QString &right)
{
    const bool leftRemote = isRemoteLocation(left);
    const bool rightRemote = isRemoteLocation(right);
    if (!leftRemote && !rightRemote && isArchivePath(left) && isArchivePath(right)) {
        addArchiveTab(left, right);
        return;
    }
    // Remote locations are left out before the file system is asked, since they are not local
    // paths.
    const bool leftIsFolder = !leftRemote && QFileInfo(left).isDir();
    ComparisonType type = ComparisonType::file;
    if (leftIsFolder)
        type = ComparisonType::directory;
    else if (!leftRemote && !rightRemote && isXlsxPath(left) && isXlsxPath(right))
        type = ComparisonType::excel;
    addTab(left, right, joinedSideTitle(tabLabelForPath(left), tabLabelForPath(right)), type);
}

void TabManager::addTab(const QString &left, const QString &right,
                        const std::optional<QString> &title, ComparisonType type)
{
    ComparisonTab tab;
    tab.id = newId();
    // Uses the counter before appendTab raises it: at 3 the title is "File #3". removeTab does not
    // lower the counter, so closing a tab does not free its number.
    tab.title = title.value_or(
        (type == ComparisonType::directory ? QStringLiteral("Dir #") : QStringLiteral("File #")) +
        QString::number(m_tabCounter));
    tab.type = type;
    tab.leftPath = left;
    tab.rightPath = right;
    appendTab(std::move(tab));
    // Only file and folder comparisons with both sides given are remembered; an excel tab is not.
    if ((type == ComparisonType::file || type == ComparisonType::directory) && !left.isEmpty() &&
        !right.isEmpty())
        addRecentComparison(left, right, type);
}

void TabManager::addFileComparisonTab(const QString &left, const QString &right)
{
    addTab(left, right, joinedSideTitle(pathBaseName(left), pathBaseName(right)),
           ComparisonType::file);
}

void TabManager::addArchiveTab(const QString &leftArchive, const QString &rightArchive)
{
    ComparisonTab tab;
    tab.id = newId();
    tab.kind = TabKind::archive;
    tab.type = ComparisonType::archive;
    tab.title = joinedSideTitle(sideBaseName(leftArchive), sideBaseName(rightArchive));
    // Archives have their own fields, so leftPath and rightPath are not filled in for this kind.
    tab.leftArchivePath = leftArchive;
    tab.rightArchivePath = rightArchive;
    appendTab(std::move(tab));
}

// The order is base, left, output, right, so output stands between the two sides. All are strings,
// and the compiler will not notice a swap.
void TabManager::addThreeWayTab(const QString &base, const QString &left, const QString &output,
                                const QString &right, const std::optional<QString> &title)
{
    ComparisonTab tab;
    tab.id = newId();
    tab.kind = TabKind::threeWay;
    tab.type = ComparisonType::threeWay;
    tab.title = title.value_or(threeWayTitle(base));
    tab.basePath = base;
    tab.leftPath = left;
    tab.rightPath = right;
    tab.outputPath = output;
    appendTab(std::move(tab));
}

void TabManager::addGitTab(const QString &repoPath)
{
    ComparisonTab tab;
    tab.id = newId();
    tab.kind = TabKind::git;
    tab.type = ComparisonType::git;
    tab.title = gitTitle(repoPath);
    tab.repoPath = repoPath;
    appendTab(std::move(tab));
}

void TabManager::removeTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    m_tabs.removeAt(index);
    // Removing the only tab leaves -1 here, which currentIndex reads as 0 and the next appendTab
    // overwrites.
    if (m_activeIndex >= m_tabs.size())
        m_activeIndex = int(m_tabs.size()) - 1;
    emit changed();
    // The save happens now instead of after the delay, so a closed tab does not linger in the
    // file. When the last tab goes, autosave clears the file.
    m_autosaveTimer->cancel();
    autosave();
}

// Schedules no autosave; the new index is stored with the next snapshot that is taken.
void TabManager::setActiveIndex(int index)
{
    m_activeIndex = index;
    emit changed();
}

void TabManager::updateTab(const QString &id, const TabChanges &changes)
{
    const auto found = std::find_if(m_tabs.begin(), m_tabs.end(),
                                    [&](const ComparisonTab &tab) { return tab.id == id; });
    // An unknown id changes nothing and emits nothing.
    if (found == m_tabs.end())
        return;
    TabChanges effective = changes;
    // A changed side without a title gets a new one made from both sides, using the present path
    // for the side that was not given. An explicit title is left as it is.
    if (!changes.title && (changes.leftPath || changes.rightPath)) {
        const QString title = defaultSidesTitle(changes.leftPath.value_or(found->leftPath),
                                                changes.rightPath.value_or(found->rightPath));
        if (!title.isEmpty())
            effective.title = title;
    }
    *found = found->copyWith(effective);
    emit changed();
}

void TabManager::dropUndoEntries(const QString &path)
{
    const ComparisonTab *tab = currentTab();
    if (!tab)
        return;
    const auto samePath = [&](const UndoEntry &entry) { return entry.path == path; };
    // Both stacks are filtered, so neither undo nor redo in the current tab can bring back an
    // entry for this path. Other tabs keep theirs.
    for (UndoStack *stack : {tab->undoStack.get(), tab->redoStack.get()})
        stack->erase(std::remove_if(stack->begin(), stack->end(), samePath), stack->end());
}

// Rebuilds the tabs with new ids and new titles, as neither is taken from the workspace. With
// keepOpenTabs and tabs already open, the restored ones go in front; otherwise they replace the
// list. No autosave is scheduled in either case.
void TabManager::restoreWorkspace(const Workspace &workspace, bool keepOpenTabs)
{
    QList<ComparisonTab> restored;
    // Counts entries of every type, so a folder comparison in third place becomes "Dir #3". After
    // three entries it stands at 4, the number for the next untitled tab.
    int counter = 1;
    for (const WorkspaceTab &entry : workspace.tabs) {
        ComparisonTab tab;
        tab.id = newId();
        if (entry.type == QLatin1String("threeWay")) {
            tab.kind = TabKind::threeWay;
            tab.type = ComparisonType::threeWay;
            tab.title = threeWayTitle(entry.basePath);
            tab.basePath = entry.basePath;
            tab.leftPath = entry.leftPath;
            tab.rightPath = entry.rightPath;
            tab.outputPath = entry.outputPath;
        } else if (entry.type == QLatin1String("git")) {
            tab.kind = TabKind::git;
            tab.type = ComparisonType::git;
            tab.title = gitTitle(entry.repoPath);
            tab.repoPath = entry.repoPath;
        } else if (entry.type == QLatin1String("archive")) {
            tab.kind = TabKind::archive;
            tab.type = ComparisonType::archive;
            tab.title = joinedSideTitle(sideBaseName(entry.leftArchivePath),
                                        sideBaseName(entry.rightArchivePath));
            tab.leftArchivePath = entry.leftArchivePath;
            tab.rightArchivePath = entry.rightArchivePath;
        } else {
            // An unknown type name opens as a file comparison instead of failing the whole
            // restore.
            tab.type = comparisonTypeFromName(entry.type).value_or(ComparisonType::file);
            tab.leftPath = entry.leftPath;
            tab.rightPath = entry.rightPath;
            tab.title =
                tab.type == ComparisonType::directory
                    ? QStringLiteral("Dir #") + QString::number(counter)
                    : joinedSideTitle(sideBaseName(entry.leftPath), sideBaseName(entry.rightPath));
        }
        ++counter;
        restored.append(std::move(tab));
    }
    if (keepOpenTabs && !m_tabs.isEmpty()) {
        // Keeps the same tab active: with two tabs put in front, index 1 becomes 3. The active
        // index stored in the workspace is not used here.
        m_activeIndex += int(restored.size());
        m_tabs = restored + m_tabs;
        // Never lowered, so numbers already given to the open tabs are not handed out again.
        m_tabCounter = std::max(m_tabCounter, counter);
        emit changed();
        return;
    }
    m_tabs = std::move(restored);
    m_tabCounter = counter;
    // The stored index may not fit the list. The empty case is split off because clamp needs an
    // upper bound that is not below the lower one.
    m_activeIndex =
        m_tabs.isEmpty() ? 0 : std::clamp(workspace.activeIndex, 0, int(m_tabs.size()) - 1);
    emit changed();
}

void TabManager::scheduleAutosave()
{
    if (m_disposed)
        return;
    m_autosaveTimer->start(autosaveDelayMs, [this] { autosave(); });
}

bool TabManager::isAutosavePending() const
{
    return m_autosaveTimer->isActive();
}

void TabManager::autosave()
{
    // No path: no private folder to keep it in, so no autosave.
    if (m_disposed || m_autosaveHeld || m_autosavePath.isEmpty())
        return;
    // A local copy for the worker, which must not read the member from another thread.
    const QString path = m_autosavePath;
    if (m_tabs.isEmpty()) {
        // Clearing goes through the same queue as writing, so an earlier snapshot cannot land
        // after it and bring the closed tabs back.
        m_autosaveWriter->start([path] {
            try {
                clearAutosave(path);
            } catch (const WorkspaceError &error) {
                // Caught and logged here, because an exception that leaves a pool thread would end
                // the program.
                logWarning(QStringLiteral("Autosave clear failed"), error.toString());
            }
        });
        return;
    }
    // Built before the task is queued, so later changes to the tabs do not reach this snapshot.
    const QByteArray text = workspaceFileText(m_tabs, currentIndex(), m_clock->nowLocal());
    m_autosaveWriter->start([path, text] {
        try {
            writeAutosaveSnapshot(path, text);
        } catch (const WorkspaceError &error) {
            logWarning(QStringLiteral("Autosave failed"), error.toString());
        }
    });
}

// While held, autosave returns without writing, even when the timer fires. Writes already queued
// still run; waitForAutosaveWrites waits for those.
void TabManager::holdAutosave()
{
    m_autosaveHeld = true;
}

void TabManager::releaseAutosave()
{
    // Without a hold in force this does nothing. Otherwise the present state is saved at once,
    // which makes up for saves skipped meanwhile and replaces one still waiting for its delay.
    if (!std::exchange(m_autosaveHeld, false))
        return;
    m_autosaveTimer->cancel();
    autosave();
}

void TabManager::waitForAutosaveWrites()
{
    // Covers queued writes only; an autosave whose delay is still running is not included.
    m_autosaveWriter->waitForDone();
}

void TabManager::addRecentComparison(const QString &left, const QString &right, ComparisonType type)
{
    if (left.isEmpty() || right.isEmpty())
        return;
    // Secrets go before the comparison below, so the same location with a different secret
    // replaces its old entry instead of adding another.
    const QString storedLeft = withoutLocationSecrets(left);
    const QString storedRight = withoutLocationSecrets(right);
    // The pair alone decides, not the type, so the newer type wins. Swapped sides count as a
    // different pair.
    m_recent.erase(std::remove_if(m_recent.begin(), m_recent.end(),
                                  [&](const RecentComparison &entry) {
                                      return entry.leftPath == storedLeft &&
                                             entry.rightPath == storedRight;
                                  }),
                   m_recent.end());
    // Newest first, so trimming from the end drops the oldest.
    m_recent.prepend({storedLeft, storedRight, type, m_clock->nowLocal()});
    while (m_recent.size() > maxRecentComparisons)
        m_recent.removeLast();
    saveRecentComparisons();
}

void TabManager::saveRecentComparisons()
{
    m_store->setValue(QLatin1String(prefKeys::recentComparisons),
                      recentComparisonsToJson(m_recent));
    // Writes the store out now instead of leaving it to a later moment.
    m_store->sync();
}

void TabManager::loadRecentComparisons()
{
    // The default is an empty JSON list, so a store without this key loads as no entries and logs
    // no warning.
    const QString text =
        m_store->value(QLatin1String(prefKeys::recentComparisons), QStringLiteral("[]")).toString();
    try {
        m_recent = recentComparisonsFromJson(text);
    } catch (const std::exception &error) {
        // Unreadable text leaves an empty list for this run; the stored text stays until the next
        // save replaces it.
        m_recent.clear();
        logWarning(QStringLiteral("Failed to parse recent comparisons"),
                   QString::fromUtf8(error.what()));
    }
}

// Stops delayed and direct autosaves and cuts every receiver off from changed. Writes already
// queued still run, and the destructor waits for them.
void TabManager::dispose()
{
    m_autosaveTimer->cancel();
    m_disposed = true;
    disconnect(this, &TabManager::changed, nullptr, nullptr);
}

} // namespace quorvane
