/*
 * Shows a tab that compares two files: a path bar for each side and a swap button above a viewer
 * picked from the kinds of both sides. Submitted paths, swaps and single drops are written to the
 * tab manager, and rebuild() reads the tab back on a change signal and brings bars and viewer in
 * line. Where a name does not tell text from binary, a worker thread reads the content and its
 * answer leads to another rebuild. Once a side proves to be a folder, the tab becomes a directory
 * comparison and this view stops rebuilding.
 */
#include "app/ui/file_tab.h"

#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/ui/accent_button.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/remote_window_parts.h"
#include "app/ui/screen_registry.h"
#include "app/ui/source_header_bar.h"
#include "engine/text_decoding.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

ScreenRegistry<FileViewType, FileViewerBuilder> &fileViewers()
{
    // Created on the first call, so a registration made during static initialisation elsewhere
    // still finds it ready.
    static ScreenRegistry<FileViewType, FileViewerBuilder> registry;
    return registry;
}

std::optional<MessageId> viewerNameOf(FileViewType type)
{
    switch (type) {
    case FileViewType::text:
        return MessageId::screenKindTextComparison;
    case FileViewType::binary:
        return MessageId::screenKindByteComparison;
    case FileViewType::image:
        return MessageId::screenKindImageComparison;
    case FileViewType::pdf:
        return MessageId::screenKindPdfComparison;
    case FileViewType::word:
        return MessageId::screenKindWordComparison;
    case FileViewType::empty:
        break;
    }
    return std::nullopt;
}

// The prefix keeps keys of different viewers apart for the same two paths, as when a pair first
// shown as bytes turns out to be text.
QString viewerPrefix(FileViewType type)
{
    switch (type) {
    case FileViewType::text:
        return QStringLiteral("text_");
    case FileViewType::binary:
        return QStringLiteral("bin_");
    case FileViewType::image:
        return QStringLiteral("img_");
    case FileViewType::pdf:
        return QStringLiteral("pdf_");
    case FileViewType::word:
        return QStringLiteral("word_");
    case FileViewType::empty:
        break;
    }
    return QString();
}

} // namespace

// The clipboard counts as text. For a local path the name decides first and the content is asked
// when the name leaves it open; without a content lookup, isTextPath() decides alone. For a remote
// path the kind found by the fetch comes first, and failing that, a held document means text.
bool isTextSide(const QString &path, bool clipboard, bool remote, const FileSideFacts &facts)
{
    if (clipboard)
        return true;
    if (!remote) {
        if (!facts.textByContent)
            return isTextPath(path);
        if (const std::optional<bool> byName = isTextPathByName(path))
            return *byName;
        // No answer yet counts as not text. fileViewTypeFor() returns empty for such a side before
        // it gets this far.
        return facts.textByContent(path).value_or(false);
    }
    const RemoteFetchState state =
        facts.fetchState ? facts.fetchState(path) : RemoteFetchState::idleState();
    if (state.contentKind)
        return *state.contentKind == RemoteContentKind::text;
    return facts.hasDocument && facts.hasDocument(path);
}

// The order of the tests matters: a missing side, then a remote side with no content held, then
// the viewers for special formats, then content still being looked up, and last text against
// bytes. The first three cases that give empty mean that no viewer can be built yet, not that the
// files are empty.
FileViewType fileViewTypeFor(const QString &left, const QString &right, const FileSideFacts &facts)
{
    if (left.isEmpty() || right.isEmpty())
        return FileViewType::empty;
    const bool leftRemote = isRemoteLocation(left);
    const bool rightRemote = isRemoteLocation(right);
    const auto held = [&facts](const QString &p) {
        return (facts.hasDocument && facts.hasDocument(p)) ||
               (facts.hasEditedBytes && facts.hasEditedBytes(p));
    };
    if (leftRemote && !held(left))
        return FileViewType::empty;
    if (rightRemote && !held(right))
        return FileViewType::empty;
    const bool leftClipboard = left == clipboardPath;
    const bool rightClipboard = right == clipboardPath;
    // These viewers need two local paths of the same format. A PDF beside an image matches none of
    // the pairs and goes on to the choice between text and bytes.
    if (!leftClipboard && !rightClipboard && !leftRemote && !rightRemote) {
        if (isPdfPath(left) && isPdfPath(right))
            return FileViewType::pdf;
        if (isImagePath(left) && isImagePath(right))
            return FileViewType::image;
        if (isDocxPath(left) && isDocxPath(right))
            return FileViewType::word;
    }
    // A side whose content is still being looked at gets no viewer yet.
    const auto pending = [&facts](const QString &p, bool memory) {
        // Both tests are on optionals: a side is pending while neither name nor content has an
        // answer, and a content answer of false ends the wait. Without a content lookup nothing is
        // pending.
        return !memory && facts.textByContent && !isTextPathByName(p) && !facts.textByContent(p);
    };
    if (pending(left, leftClipboard || leftRemote) || pending(right, rightClipboard || rightRemote))
        return FileViewType::empty;
    if (isTextSide(left, leftClipboard, leftRemote, facts) &&
        isTextSide(right, rightClipboard, rightRemote, facts))
        return FileViewType::text;
    // One side that is not text is enough to show both as bytes.
    return FileViewType::binary;
}

QString fileViewerKey(FileViewType type, const QString &left, const QString &right)
{
    if (type == FileViewType::empty)
        return QString();
    // Text sides a.txt and b.txt give "text_a.txt_b.txt". The order is part of the key, so a swap
    // changes it, and rebuild() has to treat swaps apart.
    return viewerPrefix(type) + left + QLatin1Char('_') + right;
}

QString folderConversionTitle(const QString &left, const QString &right)
{
    const QString l = pathBaseName(left);
    const QString r = pathBaseName(right);
    // Two folders both named src give the title "src"; src and lib give both names with the arrow
    // between them.
    if (l == r)
        return l;
    return l + QStringLiteral(" \u2194 ") + r;
}

void registerFileViewer(FileViewType type, FileViewerBuilder builder)
{
    // A type with no builder when a tab needs it gets the UnavailableScreen panel in rebuild().
    fileViewers().set(type, std::move(builder));
}

FileTabView::FileTabView(const QString &tabId, AppState *state, RemoteSourceAccess *remote,
                         AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_tabId(tabId)
    , m_state(state)
    , m_remote(remote)
    , m_settings(settings)
    , m_drop(new FileDropTarget(FileDropTarget::Kind::twoSided, this))
{
    setObjectName(QStringLiteral("fileTabView"));
    // Takes the focus when shown; keys it does not handle go on to the window.
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_drop);

    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *bars = new QHBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    const HeaderBarServices services{state, remote, settings};
    m_leftBar = new SourceHeaderBar(QStringLiteral("L"), false, services, content);
    m_swap = new SwapSidesButton(content);
    m_rightBar = new SourceHeaderBar(QStringLiteral("R"), false, services, content);
    bars->addWidget(m_leftBar, 1, Qt::AlignTop);
    bars->addWidget(m_swap, 0, Qt::AlignTop);
    bars->addWidget(m_rightBar, 1, Qt::AlignTop);
    m_column->addLayout(bars);
    // The drop target becomes the owner of the content and watches the bars in it for drags.
    // Viewers added to the column later are picked up as new children.
    m_drop->setChild(content);

    m_leftBar->onSubmit = [this](const QString &text) {
        if (m_state) {
            TabChanges changes;
            // One side is filled in, and the bar is not updated here: the new path comes back
            // through rebuild().
            changes.leftPath = text;
            m_state->tabManager().updateTab(m_tabId, changes);
        }
    };
    m_rightBar->onSubmit = [this](const QString &text) {
        if (m_state) {
            TabChanges changes;
            changes.rightPath = text;
            m_state->tabManager().updateTab(m_tabId, changes);
        }
    };
    connect(m_swap, &QAbstractButton::clicked, this, &FileTabView::swapSides);
    m_drop->onDropOne = [this](const QString &path, bool left) { dropOne(path, left); };
    m_drop->onDropTwo = [this](const QString &a, const QString &b, bool) { dropTwo(a, b); };

    if (m_state) {
        connect(m_state, &AppState::changed, this, &FileTabView::rebuild);
        // Edits store their document quietly; only the marks of this tab's bars follow.
        connect(m_state, &AppState::documentChanged, this, [this](const QString &path) {
            if (m_haveTab && (path == m_tab.leftPath || path == m_tab.rightPath))
                refreshEditedMarks();
        });
    }
    if (m_remote)
        connect(m_remote, &RemoteSourceAccess::changed, this, &FileTabView::rebuild);
    // No change signal announces the tab as it stands now, so the first fill is done by hand.
    rebuild();
}

void FileTabView::setTextViewerExtra(const QVariant &extra)
{
    if (extra == m_textViewerExtra)
        return;
    // The viewer is known here as a plain QWidget, so the call below goes by method name. A text
    // viewer that wants the key while it is live needs an invokable setNavigationKey taking a
    // QString.
    m_textViewerExtra = extra;
    // The live text viewer takes it at once; a later one gets it when it is built.
    if (m_viewer && m_viewType == FileViewType::text)
        QMetaObject::invokeMethod(m_viewer, "setNavigationKey", Q_ARG(QString, extra.toString()));
}

FileSideFacts FileTabView::facts() const
{
    FileSideFacts f;
    AppState *state = m_state;
    RemoteSourceAccess *remote = m_remote;
    // A missing state answers false and a missing remote answers idle, so the rules for the view
    // type need no null checks of their own.
    f.hasDocument = [state](const QString &p) { return state && state->hasDocument(p); };
    f.hasEditedBytes = [state](const QString &p) { return state && state->hasEditedBytes(p); };
    f.fetchState = [remote](const QString &p) {
        return remote ? remote->fetchStateOf(p) : RemoteFetchState::idleState();
    };
    // A copy of the answers, cheap because QHash shares its data until one side writes. The
    // returned facts do not reach back into this view's table.
    const QHash<QString, bool> known = m_textByContent;
    f.textByContent = [known](const QString &p) -> std::optional<bool> {
        const auto it = known.constFind(p);
        return it == known.constEnd() ? std::nullopt : std::optional<bool>(*it);
    };
    return f;
}

void FileTabView::classifyContents()
{
    // Paths that stay sides (a swap) keep their answer.
    const QStringList sides{m_tab.leftPath, m_tab.rightPath};
    // erase() returns the entry after the removed one, which lets the loop drop entries as it
    // walks.
    for (auto it = m_textByContent.begin(); it != m_textByContent.end();)
        it = sides.contains(it.key()) ? std::next(it) : m_textByContent.erase(it);
    // Raised even when nothing is unknown, so that a lookup started for earlier sides is outdated
    // from here on. If lookup 4 is running when the sides move, the number becomes 5 and the
    // result of 4 is dropped; a path that stayed a side but has no answer yet is asked about
    // again.
    const quint64 generation = ++m_classifyGeneration;
    QStringList unknown;
    for (const QString &path : sides)
        if (!path.isEmpty() && path != clipboardPath && !isRemoteLocation(path) &&
            !isTextPathByName(path) && !m_textByContent.contains(path) && !unknown.contains(path))
            unknown << path;
    if (unknown.isEmpty())
        return;
    using Answers = QHash<QString, bool>;
    // The watcher belongs to the view, so destroying the view also drops the callback. The worker
    // itself gets a copy of the paths and touches no member.
    auto *watcher = new QFutureWatcher<Answers>(this);
    connect(watcher, &QFutureWatcher<Answers>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_classifyGeneration)
            return;
        m_textByContent.insert(watcher->result());
        // The sides have not moved in this rebuild, so it picks a viewer from the new answers
        // without starting another lookup.
        rebuild();
    });
    watcher->setFuture(QtConcurrent::run([unknown] {
        Answers answers;
        for (const QString &path : unknown)
            answers.insert(path, isTextFile(path));
        return answers;
    }));
}

FileViewType FileTabView::viewTypeFor() const
{
    return fileViewTypeFor(m_tab.leftPath, m_tab.rightPath, facts());
}

void FileTabView::rebuild()
{
    if (!m_state || m_converted)
        return;
    const ComparisonTab *tab = m_state->tabManager().tabById(m_tabId);
    // A tab that the manager no longer knows leaves the view as it was.
    if (!tab)
        return;
    // Both comparisons need the old paths, so they come before m_tab is overwritten. The first
    // rebuild counts as a move, which starts the lookup and the fetch for the initial sides.
    const bool sidesMoved =
        !m_haveTab || tab->leftPath != m_tab.leftPath || tab->rightPath != m_tab.rightPath;
    const bool swapped = m_haveTab && sidesMoved && tab->leftPath == m_tab.rightPath &&
                         tab->rightPath == m_tab.leftPath;
    m_tab = *tab;
    m_haveTab = true;
    // Old answers have to be dropped and new lookups started before viewTypeFor() reads the table
    // below.
    if (sidesMoved)
        classifyContents();

    if (m_remote &&
        (m_remote->isDirectorySide(m_tab.leftPath) || m_remote->isDirectorySide(m_tab.rightPath))) {
        // The conversion waits for the event loop, so the tab does not change in the middle of
        // this rebuild. The flag keeps further rebuilds from queuing it again.
        if (!m_conversionScheduled) {
            m_conversionScheduled = true;
            QTimer::singleShot(0, this, &FileTabView::convertToFolderComparison);
        }
    }

    m_leftBar->setPath(m_tab.leftPath);
    m_rightBar->setPath(m_tab.rightPath);
    refreshEditedMarks();

    const FileViewType type = viewTypeFor();
    const QString key = fileViewerKey(type, m_tab.leftPath, m_tab.rightPath);
    // Null when there is no viewer or when it cannot swap in place; a swap then goes the way of
    // any other new key.
    auto *swapping = dynamic_cast<SideSwappingViewer *>(m_viewer);
    if (swapped && swapping && type == m_viewType) {
        swapping->swapSides(m_tab);
        // The viewer keeps its loaded state through the swap. Its key has to follow, or the next
        // rebuild would find a mismatch and replace it after all.
        m_viewerKey = key;
    } else if (!m_viewer || type != m_viewType || key != m_viewerKey) {
        // A new key drops the old viewer with its loaded state.
        if (m_viewer) {
            // Hidden at once so that it does not show beside its successor, but deleted later,
            // since this rebuild may have been set off from within the viewer's own code.
            m_viewer->hide();
            m_viewer->deleteLater();
            m_viewer = nullptr;
        }
        m_viewType = type;
        m_viewerKey = key;
        QWidget *host = m_column->parentWidget();
        const FileViewerBuilder *builder =
            type == FileViewType::empty ? nullptr : fileViewers().find(type);
        if (builder)
            m_viewer = (*builder)(
                FileViewerContext{m_tab, key, m_textViewerExtra, m_state, m_settings, m_remote},
                host);
        // Reached for an empty type, for a type without a builder and for a builder that returned
        // null, so m_viewer is set from here on.
        if (!m_viewer) {
            // The area under the bars: empty while a side is missing, else the
            // panel of a viewer that is not part of this build.
            m_viewer = new UnavailableScreen(viewerNameOf(type), host);
            m_viewer->setObjectName(type == FileViewType::empty ? QStringLiteral("emptyViewer")
                                                                : QStringLiteral("plainViewer"));
        }
        // The key becomes the object name unless the builder, or the branch above, has already
        // given one.
        m_viewer->setObjectName(m_viewer->objectName().isEmpty() ? key : m_viewer->objectName());
        m_column->addWidget(m_viewer, 1);
        m_viewer->show();
    }

    // Comes last, when bars and viewer already match the new sides. Rebuilds for other reasons
    // skip it, so they do not repeat the folder check or the fetch.
    if (sidesMoved)
        sidesChanged();
}

void FileTabView::refreshEditedMarks()
{
    // Uses m_state without a check: the callers are rebuild(), which returns early without a
    // state, and a signal of the state itself. A remote side gets no mark, because a held document
    // there may simply be the fetched content.
    const auto editedMark = [this](const QString &path) {
        return !path.isEmpty() && !isRemoteLocation(path) &&
               (m_state->hasDocument(path) || m_state->hasEditedBytes(path));
    };
    m_leftBar->setEdited(editedMark(m_tab.leftPath));
    m_rightBar->setEdited(editedMark(m_tab.rightPath));
}

void FileTabView::sidesChanged()
{
    const QPointer<FileTabView> guard(this);
    const QString left = m_tab.leftPath;
    if (!left.isEmpty() && !isRemoteLocation(left) && isFolderOnDisk(left) &&
        !m_conversionScheduled) {
        m_conversionScheduled = true;
        QTimer::singleShot(0, this, &FileTabView::convertToFolderComparison);
    }
    // By the time this runs, fetchRemoteSides() reads the paths the tab has then, so sides that
    // changed in between are not fetched under their old names.
    QTimer::singleShot(0, this, &FileTabView::fetchRemoteSides);
}

void FileTabView::convertToFolderComparison()
{
    m_conversionScheduled = false;
    if (!m_state || m_converted)
        return;
    // Set before the update, because the change it reports can call rebuild() again, which then
    // returns at once.
    m_converted = true;
    TabChanges changes;
    changes.type = ComparisonType::directory;
    changes.title = folderConversionTitle(m_tab.leftPath, m_tab.rightPath);
    m_state->tabManager().updateTab(m_tabId, changes);
}

void FileTabView::fetchRemoteSides()
{
    if (!m_remote || m_converted)
        return;
    // The braces hold copies of both paths, so the loop stays valid if a fetch reports a change
    // and rebuild() replaces m_tab meanwhile.
    for (const QString &path : {m_tab.leftPath, m_tab.rightPath}) {
        if (path.trimmed().isEmpty() || !isRemoteLocation(path))
            continue;
        // A side in another phase is left alone, so moving the sides or swapping them does not
        // start a second fetch for it.
        if (m_remote->fetchStateOf(path).phase == RemoteFetchPhase::idle)
            m_remote->fetchSide(path, credentialPromptOver(this));
    }
}

void FileTabView::swapSides()
{
    if (!m_state)
        return;
    // Both paths go into one update. Sent one by one, the first would make both sides equal for a
    // moment, and rebuild() would not recognise a swap.
    TabChanges changes;
    changes.leftPath = m_tab.rightPath;
    changes.rightPath = m_tab.leftPath;
    m_state->tabManager().updateTab(m_tabId, changes);
}

void FileTabView::dropOne(const QString &path, bool onLeftHalf)
{
    // A single folder dropped on a file tab is ignored and both sides stay as they are.
    if (!m_state || isFolderOnDisk(path))
        return;
    TabChanges changes;
    if (onLeftHalf)
        changes.leftPath = path;
    else
        changes.rightPath = path;
    m_state->tabManager().updateTab(m_tabId, changes);
}

void FileTabView::dropTwo(const QString &first, const QString &second)
{
    // A pair goes to the application state as a new request to compare, without writing to this
    // tab's sides here.
    if (m_state)
        m_state->openComparison(first, second);
}

void FileTabView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // focusWidget() names the child that last had the focus in this view. If there is one, it
    // keeps its claim, so returning to the tab does not pull the focus out of a path field.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
}

} // namespace quorvane
