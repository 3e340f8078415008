/*
 * Shows one repository in a tab and turns clicks, F5 and drags into calls on GitViewState. A row's
 * callback calls the state, its changed signal runs rebuild(), and that copies the state back into
 * the widgets; only the split ratios are written to the state and laid out at once. rebuild()
 * picks one page of the stack (progress, error or panes), and the lists make new rows only when
 * their data differs from what they last showed. Inside the panes layoutPanes() places the parts
 * by hand, as the two drag handles set their sizes.
 */
#include "views/folder/git/git_view.h"

#include "app/core/app_settings.h"
#include "app/ui/app_palette.h"
#include "app/ui/home_window.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "app/ui/tab_content_factory.h"
#include "l10n/app_localizations.h"
#include "views/folder/git/git_runner.h"
#include "views/folder/git/git_view_rows.h"
#include "views/text/diff_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int handleThickness = 4;
// The two minimums bound only a drag; a smaller window still shrinks the parts by their ratio.
constexpr int minColumnWidth = 120;
constexpr int minPartHeight = 60;

// Returns the scroll area and gives the inner widget through `list`; after setWidget() the scroll
// area owns that widget. The layout ends in a stretch, which keeps a few rows at the top, and
// addRow() and clearList() count on it being the last item.
QScrollArea *scrollList(QWidget *parent, QWidget **list)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    *list = new QWidget;
    auto *layout = new QVBoxLayout(*list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    scroll->setWidget(*list);
    return scroll;
}

// Takes items from the front until only the closing stretch is left. takeAt() hands over the
// layout item but does not delete its widget, so both are deleted here; the widget goes at once,
// so rowsOf() cannot find an old row afterwards.
void clearList(QWidget *list)
{
    auto *layout = static_cast<QVBoxLayout *>(list->layout());
    while (layout->count() > 1) {
        QLayoutItem *item = layout->takeAt(0);
        delete item->widget();
        delete item;
    }
}

void addRow(QWidget *list, QWidget *row)
{
    auto *layout = static_cast<QVBoxLayout *>(list->layout());
    layout->insertWidget(layout->count() - 1, row);
}

template <typename Row> QList<Row *> rowsOf(QWidget *list)
{
    return list->findChildren<Row *>(QString(), Qt::FindDirectChildrenOnly);
}

QLabel *hintLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds the fixed widgets once. The commit details, the spinner of the files header and the diff
// view come and go in the rebuild methods. The repository path falls back to the tab's left path
// when the tab names no repository.
GitView::GitView(const ComparisonTab &tab, AppState *state, AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_state(new GitViewState(tab.repoPath.isEmpty() ? tab.leftPath : tab.repoPath, state, this))
    , m_settings(settings)
{
    setObjectName(QStringLiteral("gitView"));
    const AppLocalizations &l = AppLocalizations::current();
    m_stack = new QStackedLayout(this);
    m_progress = new ProgressPanel(this);
    m_error = hintLabel(this);
    m_error->setObjectName(QStringLiteral("gitError"));
    m_panes = new QWidget(this);
    // Lets the panes take the focus, so that F5 pressed there passes up to keyPressEvent() of this
    // view.
    m_panes->setFocusPolicy(Qt::StrongFocus);
    m_stack->addWidget(m_progress);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_panes);

    m_branchHeader = new GitPaneHeader(l.branches(), m_panes);
    m_branchScroll = scrollList(m_panes, &m_branchList);
    m_leftDivider = new QWidget(m_panes);
    m_leftDivider->setAutoFillBackground(true);
    m_commitHeader = new GitPaneHeader(l.commits(), m_panes);
    m_commitScroll = scrollList(m_panes, &m_commitList);
    m_columnHandle = new GitResizeHandle(Qt::Vertical, m_panes);
    m_columnHandle->onDrag = [this](int distance) { dragColumn(distance); };

    m_upper = new QWidget(m_panes);
    m_upperLayout = new QVBoxLayout(m_upper);
    m_upperLayout->setContentsMargins(0, 0, 0, 0);
    m_upperLayout->setSpacing(0);
    m_filesHeader = new GitPaneHeader(l.changedFiles(), m_upper);
    m_upperLayout->addWidget(m_filesHeader);
    // The list and the hint share one place: rebuildFiles() shows one of the two, and it stretches
    // to fill the space under the header.
    m_fileScroll = scrollList(m_upper, &m_fileList);
    m_upperLayout->addWidget(m_fileScroll, 1);
    m_filesHint = hintLabel(m_upper);
    m_upperLayout->addWidget(m_filesHint, 1);
    m_rowHandle = new GitResizeHandle(Qt::Horizontal, m_panes);
    m_rowHandle->onDrag = [this](int distance) { dragRow(distance); };

    m_diffPane = new QWidget(m_panes);
    auto *diffLayout = new QVBoxLayout(m_diffPane);
    diffLayout->setContentsMargins(0, 0, 0, 0);
    m_diffHint = hintLabel(m_diffPane);
    m_diffSpinner = new ProgressSpinner(m_diffPane);
    diffLayout->addWidget(m_diffHint);
    diffLayout->addWidget(m_diffSpinner, 0, Qt::AlignCenter);

    const AppPalette &p = AppPalette::of(palette());
    QPalette dividerPalette = m_leftDivider->palette();
    dividerPalette.setColor(QPalette::Window, p.border);
    m_leftDivider->setPalette(dividerPalette);
    for (QLabel *label : {m_filesHint, m_diffHint})
        setTextColor(label, p.dimText);
    setTextColor(m_error, p.mutedText);
    QFont errorFont = m_error->font();
    errorFont.setPixelSize(13);
    m_error->setFont(errorFont);

    connect(m_state, &GitViewState::changed, this, &GitView::rebuild);
    rebuild();
}

GitView::~GitView() = default;

QList<GitPaneHeader *> GitView::headers() const
{
    return {m_branchHeader, m_commitHeader, m_filesHeader};
}

void GitView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the tab again does not load a second time. The view is the timer's
    // context object, so deleting it before the timer fires cancels the call.
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the screen shows before git runs.
    QTimer::singleShot(0, this, [this] { m_state->refresh(); });
}

void GitView::keyPressEvent(QKeyEvent *event)
{
    const bool panesShown = m_stack->currentWidget() == m_panes;
    // A held key gives one refresh, not one per repeat.
    if (panesShown && event->key() == Qt::Key_F5 && !event->isAutoRepeat()) {
        m_state->refresh();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs on each change of the state. Loading is tested first, so a new load hides an earlier error;
// behind both of those pages the panes keep their old content until a later call gets past the
// returns.
void GitView::rebuild()
{
    const AppLocalizations &l = AppLocalizations::current();
    if (m_state->loading()) {
        m_progress->setState(l.loadingRepository(), std::nullopt, m_state->loadStartedAt());
        m_stack->setCurrentWidget(m_progress);
        return;
    }
    if (m_state->errorMessage()) {
        m_error->setText(*m_state->errorMessage());
        m_stack->setCurrentWidget(m_error);
        return;
    }
    // Read before the page is switched: the panes take the focus only when they have just replaced
    // another page, so a change of selection does not pull the focus out of the diff.
    const bool wasShown = m_stack->currentWidget() == m_panes;
    rebuildBranches();
    rebuildCommits();
    rebuildFiles();
    rebuildDiff();
    m_stack->setCurrentWidget(m_panes);
    layoutPanes();
    if (!wasShown && isVisible())
        m_panes->setFocus();
}

void GitView::rebuildBranches()
{
    if (m_state->branches() != m_builtBranches || rowsOf<GitBranchRow>(m_branchList).isEmpty()) {
        clearList(m_branchList);
        for (const GitBranch &branch : m_state->branches()) {
            auto *row = new GitBranchRow(branch, m_branchList);
            row->onTap = [this, name = branch.name] { m_state->selectBranch(name); };
            addRow(m_branchList, row);
        }
        m_builtBranches = m_state->branches();
    }
    const QString &ref = m_state->selectedRef();
    // The ref can be HEAD instead of a branch name: with main checked out, HEAD highlights the row
    // of main.
    for (GitBranchRow *row : rowsOf<GitBranchRow>(m_branchList))
        row->setSelected(row->branch().name == ref ||
                         (row->branch().isCurrent && ref == QLatin1String("HEAD")));
}

void GitView::rebuildCommits()
{
    // m_builtCommits starts as none, which differs even from an empty list, so the working tree
    // row is built in a repository without commits too.
    if (m_builtCommits != m_state->commits()) {
        clearList(m_commitList);
        auto *working =
            new GitCommitRow(std::nullopt, AppLocalizations::current().workingTree(), m_commitList);
        working->onTap = [this] { m_state->selectRevision(gitWorkingTreeRevision); };
        addRow(m_commitList, working);
        for (const GitCommit &commit : m_state->commits()) {
            auto *row = new GitCommitRow(commit, QString(), m_commitList);
            row->onTap = [this, hash = commit.hash] { m_state->selectRevision(hash); };
            addRow(m_commitList, row);
        }
        m_builtCommits = m_state->commits();
    }
    const std::optional<QString> &revision = m_state->selectedRevision();
    for (GitCommitRow *row : rowsOf<GitCommitRow>(m_commitList)) {
        // The working tree row has no commit and is matched by its special revision. With no
        // revision selected the comparison is false for every row.
        const QString hash = row->commit() ? row->commit()->hash : gitWorkingTreeRevision;
        row->setSelected(revision == hash);
    }
}

void GitView::rebuildFiles()
{
    const AppLocalizations &l = AppLocalizations::current();
    if (m_builtDetail != m_state->commitDetail()) {
        delete m_info;
        m_info = nullptr;
        if (m_state->commitDetail()) {
            m_info = new GitCommitInfoPanel(*m_state->commitDetail(), m_upper);
            m_upperLayout->insertWidget(0, m_info);
        }
        m_builtDetail = m_state->commitDetail();
    }
    if (m_state->filesLoading() && !m_filesSpinner) {
        // No parent here: setTrailing() takes the spinner over and deletes it when nullptr
        // replaces it, so below only the pointer is cleared.
        m_filesSpinner = new ProgressSpinner;
        m_filesHeader->setTrailing(m_filesSpinner);
    } else if (!m_state->filesLoading() && m_filesSpinner) {
        m_filesHeader->setTrailing(nullptr);
        m_filesSpinner = nullptr;
    }
    if (m_builtFiles != m_state->changedFiles()) {
        clearList(m_fileList);
        for (const GitFileChange &change : m_state->changedFiles()) {
            auto *row = new GitFileRow(change, m_fileList);
            row->onTap = [this, change] { m_state->showFileDiff(change); };
            row->onDoubleTap = [this, change] { m_state->openFileInTab(change); };
            row->onResolve = [this, change] { m_state->openConflict(change); };
            addRow(m_fileList, row);
        }
        m_builtFiles = m_state->changedFiles();
    }
    const std::optional<GitFileChange> &selected = m_state->selectedFile();
    for (GitFileRow *row : rowsOf<GitFileRow>(m_fileList))
        row->setSelected(selected && selected->path == row->change().path);
    // While files load the list stays in view, even empty, so the hint does not say there are no
    // changes before the answer is known.
    const bool listShown = !m_state->changedFiles().isEmpty() || m_state->filesLoading();
    if (!m_state->selectedRevision())
        m_filesHint->setText(l.selectCommitToSeeFiles());
    else
        m_filesHint->setText(l.noChanges());
    m_fileScroll->setVisible(m_state->selectedRevision() && listShown);
    // isVisible() would be false while the panes page is hidden, as on the first build;
    // isVisibleTo() asks only whether the list is hidden within m_upper.
    m_filesHint->setVisible(!m_fileScroll->isVisibleTo(m_upper));
}

void GitView::rebuildDiff()
{
    const std::optional<GitFileChange> &file = m_state->selectedFile();
    m_diffSpinner->setVisible(m_state->diffLoading());
    const bool showView = file && !m_state->diffLoading() && !m_state->diffError();
    if (showView) {
        // For revision abc and file src/a.cpp the key is git_diff_abc_src/a.cpp. As long as it
        // stays the same, the view lives on and only gets new rows.
        const QString key = QStringLiteral("git_diff_") +
                            m_state->selectedRevision().value_or(QString()) + QLatin1Char('_') +
                            file->path;
        // Another file or revision: a fresh view (scroll position, selection).
        if (key != m_diffKey || !m_diffView) {
            delete m_diffView;
            DiffViewParams params;
            params.rows = m_state->diffRows();
            params.leftEditable = false;
            params.rightEditable = false;
            params.navigationKey = key;
            if (m_settings) {
                params.showMinimap = m_settings->showMinimap();
                params.fontSize = m_settings->fontSize();
            }
            m_diffView = new DiffView(std::move(params), m_diffPane);
            m_diffPane->layout()->addWidget(m_diffView);
            m_diffKey = key;
        } else {
            m_diffView->setRows(m_state->diffRows());
        }
    } else if (m_diffView) {
        delete m_diffView;
        m_diffView = nullptr;
        m_diffKey.clear();
    }
    // The hint and the spinner never show together; the hint also carries the error text of a
    // failed diff.
    m_diffHint->setVisible(!showView && !m_state->diffLoading());
    if (file && m_state->diffError())
        m_diffHint->setText(*m_state->diffError());
    else
        m_diffHint->setText(AppLocalizations::current().selectFileToSeeDiff());
}

// Worked out from the ratio each time, so the column keeps its share when the window is resized:
// 1000 pixels at a ratio of 0.25 give 250.
int GitView::leftColumnWidth() const
{
    return static_cast<int>(m_panes->width() * m_state->leftPaneRatio);
}

int GitView::upperPartHeight() const
{
    return static_cast<int>(m_panes->height() * m_state->topPaneRatio);
}

void GitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

// With panes of 1000 by 600 and ratios of 0.25 and 0.5, the branch list ends at 150, the commit
// header starts at 151 and the commit list at 179. The right side starts at 254, after the handle,
// and is 746 wide; the diff starts at 304 and is 296 high. The 28 is the fixed height of
// GitPaneHeader, and max() keeps sizes from going negative in a tiny window.
void GitView::layoutPanes()
{
    const int w = m_panes->width();
    const int h = m_panes->height();
    const int left = leftColumnWidth();
    const int branchHeight = h / 4;
    m_branchHeader->setGeometry(0, 0, left, 28);
    m_branchScroll->setGeometry(0, 28, left, std::max(0, branchHeight - 28));
    m_leftDivider->setGeometry(0, branchHeight, left, 1);
    m_commitHeader->setGeometry(0, branchHeight + 1, left, 28);
    m_commitScroll->setGeometry(0, branchHeight + 29, left, std::max(0, h - branchHeight - 29));
    m_columnHandle->setGeometry(left, 0, handleThickness, h);
    const int rightX = left + handleThickness;
    const int rightWidth = std::max(0, w - rightX);
    const int upper = upperPartHeight();
    m_upper->setGeometry(rightX, 0, rightWidth, upper);
    m_rowHandle->setGeometry(rightX, upper, rightWidth, handleThickness);
    m_diffPane->setGeometry(rightX, upper + handleThickness, rightWidth,
                            std::max(0, h - upper - handleThickness));
}

// With 1000 pixels and a column of 250, a distance of 30 gives 280, stored as 0.28, and -200 gives
// 50, raised to 120. At 200 pixels the limits are 80 and 120, and 120 is used. A width of zero
// returns early, since the ratio divides by it.
void GitView::dragColumn(int distance)
{
    const int w = m_panes->width();
    if (w <= 0)
        return;
    // Where the two limits cross (a very narrow screen), the lower one wins.
    const int width =
        std::max(minColumnWidth, std::min(leftColumnWidth() + distance, w - minColumnWidth));
    m_state->leftPaneRatio = static_cast<double>(width) / w;
    layoutPanes();
}

// Works like dragColumn(): at 600 pixels with an upper part of 300, a distance of 400 is held to
// 540, leaving 60 for the handle and the diff.
void GitView::dragRow(int distance)
{
    const int h = m_panes->height();
    if (h <= 0)
        return;
    const int height =
        std::max(minPartHeight, std::min(upperPartHeight() + distance, h - minPartHeight));
    m_state->topPaneRatio = static_cast<double>(height) / h;
    layoutPanes();
}

void registerGitScreen()
{
    registerTabScreen(ComparisonType::git,
                      [](const ComparisonTab &tab, const TabScreenContext &context,
                         QWidget *parent) -> QWidget * {
                          return new GitView(tab, context.state, context.settings, parent);
                      });
    // gitTopLevel() blocks until git ends, so the lookup has to be called off the user-interface
    // thread.
    setGitTopLevelLookup([](const QString &folder) { return gitTopLevel(folder); });
}

} // namespace quorvane
