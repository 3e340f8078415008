#include "views/folder/archive/archive_compare_view.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "app/ui/snack_bar.h"
#include "app/ui/tab_content_factory.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "platform/launcher.h"
#include "views/folder/comparison_header_bars.h"
#include "views/folder/dir_file_operations.h"
#include "views/folder/dir_tree_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

ArchiveCompareView::ArchiveCompareView(const ComparisonTab &tab, AppState *appState,
                                       AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_tabId(tab.id)
    , m_appState(appState)
    , m_settings(settings)
    , m_state(new ArchiveCompareViewState(tab, appState, this))
{
    setObjectName(QStringLiteral("archiveCompareView"));
    // Takes the focus when shown; keys it does not handle go on to the window.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new ArchivePathsHeader(this);
    column->addWidget(m_header);

    m_stages = new QStackedWidget(this);
    m_idle = new QWidget(m_stages);
    m_extraction = new ProgressPanel(m_stages);

    m_errorPage = new QWidget(m_stages);
    auto *errorColumn = new QVBoxLayout(m_errorPage);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    errorColumn->setSpacing(10);
    errorColumn->addStretch(1);
    m_errorIcon =
        new QLabel(QString(QChar(static_cast<char16_t>(icons::errorOutline))), m_errorPage);
    m_errorIcon->setFont(glyphFont(40));
    m_errorIcon->setAlignment(Qt::AlignCenter);
    m_errorText = new QLabel(m_errorPage);
    m_errorText->setObjectName(QStringLiteral("archiveExtractionError"));
    m_errorText->setFont(elementFont(13));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_retry = new PlainTextButton(QString(), m_errorPage);
    m_retry->setObjectName(QStringLiteral("archiveRetry"));
    errorColumn->addWidget(m_errorIcon);
    errorColumn->addWidget(m_errorText);
    errorColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);

    m_comparisonPage = new QWidget(m_stages);
    auto *comparison = new QVBoxLayout(m_comparisonPage);
    comparison->setContentsMargins(0, 0, 0, 0);
    comparison->setSpacing(0);
    m_busyLine = new ThinProgressBar(m_comparisonPage);
    m_busyLine->setObjectName(QStringLiteral("archiveBusyLine"));
    m_busyLine->setFixedHeight(2);
    comparison->addWidget(m_busyLine);
    m_summary = new FolderSummaryBar(m_comparisonPage);
    comparison->addWidget(m_summary);
    m_body = new QStackedWidget(m_comparisonPage);
    m_compareError = new QLabel(m_body);
    m_compareError->setObjectName(QStringLiteral("archiveCompareError"));
    m_compareError->setAlignment(Qt::AlignCenter);
    m_compareError->setWordWrap(true);
    m_compareError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_scanning = new ProgressPanel(m_body);
    m_treePage = new QWidget(m_body);
    auto *treeColumn = new QVBoxLayout(m_treePage);
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->setSpacing(0);
    m_savingLine = new ThinProgressBar(m_treePage);
    m_savingLine->setObjectName(QStringLiteral("archiveSavingLine"));
    m_savingLine->setFixedHeight(2);
    m_filterBar = new StatusFilterBar(m_treePage);
    m_list = new DirTreeList(m_treePage);
    treeColumn->addWidget(m_savingLine);
    treeColumn->addWidget(m_filterBar);
    treeColumn->addWidget(m_list, 1);
    for (QWidget *page :
         {static_cast<QWidget *>(m_compareError), static_cast<QWidget *>(m_scanning), m_treePage})
        m_body->addWidget(page);
    comparison->addWidget(m_body, 1);
    for (QWidget *page :
         {m_idle, static_cast<QWidget *>(m_extraction), m_errorPage, m_comparisonPage})
        m_stages->addWidget(page);
    column->addWidget(m_stages, 1);

    ArchiveFolderComparison &folders = m_state->comparison();
    connect(m_retry, &QAbstractButton::clicked, m_state, &ArchiveCompareViewState::load);
    m_summary->onRefresh = [this] { m_state->compare(); };
    m_filterBar->onFilterChanged = [this](const QSet<DiffStatus> &filter) {
        m_state->comparison().statusFilter = filter;
        rebuild();
    };
    m_filterBar->onExpandToggle = [this] { m_state->comparison().toggleExpandAll(); };
    m_list->onSortChanged = [this](DirSortColumn sortColumn, DirSortDirection direction) {
        m_state->comparison().sortColumn = sortColumn;
        m_state->comparison().sortDirection = direction;
        rebuild();
    };
    m_list->onToggleRow = [this](const DirRow &row) { m_state->toggleRow(row); };
    m_list->onOpenRow = [this](const DirRow &row) { m_state->openRowInFileTab(row); };
    m_list->onCompareFiles = [this](const QString &left, const QString &right) {
        if (m_appState)
            m_appState->openFileComparison(left, right);
    };
    m_list->onOpenExternal = [this](const QString &path) {
        const QString editor = m_settings ? m_settings->externalEditor() : QString();
        openWithExternalEditor(path, editor, this, [this](std::optional<QString> error) {
            if (error)
                showNotice(AppLocalizations::of(this).failedToOpenInExternalEditor(*error), 4000,
                           false);
        });
    };
    m_list->onBusyTextChanged = [this](const std::optional<QString> &text) {
        m_state->comparison().busyText = text;
        rebuild();
    };
    // Copies go through the folder screen's operations; their bookkeeping ends
    // in the re-pack of the changed archive.
    m_operations = new DirFileOperations(m_list, &folders, this);
    m_list->onCopyToOtherSide = [this](const DirRow &row, bool fromLeft) {
        m_operations->copyToOtherSide(row, fromLeft);
    };
    m_list->onDeleteEntries = [this](const DirRow &row, bool leftSide) {
        m_operations->deleteEntries(row, leftSide);
    };
    m_list->onCommitRename = [this](const DirRow &row, bool leftSide, const QString &name) {
        m_operations->commitRename(row, leftSide, name);
    };

    folders.promptParent = this;
    folders.onTreesReplacing = [this] { m_list->forgetRows(); };
    m_state->onChanged = [this] { rebuild(); };
    m_state->onNotice = [this](const QString &text, int ms, bool failure) {
        showNotice(text, ms, failure);
    };
    rebuild();
}

ArchiveCompareView::~ArchiveCompareView()
{
    m_state->onChanged = nullptr;
    m_state->onNotice = nullptr;
    m_state->comparison().onTreesReplacing = nullptr;
    m_state->dispose();
}

QWidget *ArchiveCompareView::currentStage() const
{
    return m_stages->currentWidget();
}

QWidget *ArchiveCompareView::currentBody() const
{
    return m_body->currentWidget();
}

void ArchiveCompareView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    if (!m_started) {
        m_started = true;
        m_state->start();
    }
}

void ArchiveCompareView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        m_state->compare();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ArchiveCompareView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        rebuild();
}

void ArchiveCompareView::showNotice(const QString &text, int durationMs, bool failure)
{
    showSnackBar(this, text, durationMs,
                 failure ? std::optional<QColor>(paletteOf(this).removedStrong) : std::nullopt);
}

void ArchiveCompareView::rebuild()
{
    const ArchiveCompareViewState &s = *m_state;
    const FolderCompareViewState &c = s.comparison();
    const AppPalette &palette = paletteOf(this);
    const AppLocalizations &texts = AppLocalizations::of(this);
    m_header->setPaths(s.leftArchivePath(), s.rightArchivePath());
    switch (s.extractionState) {
    case ExtractionState::idle:
        m_stages->setCurrentWidget(m_idle);
        return;
    case ExtractionState::extracting:
        m_extraction->setState(s.progressLabel.value_or(texts.extractingArchives()), s.progress,
                               c.elapsedStart);
        m_stages->setCurrentWidget(m_extraction);
        return;
    case ExtractionState::error:
        m_errorText->setText(texts.failedToExtractArchive(s.extractionError.value_or(QString())));
        setTextColor(m_errorText, palette.removedText);
        setTextColor(m_errorIcon, palette.removedText);
        m_retry->setText(texts.retry());
        m_retry->setColor(palette.accent);
        m_stages->setCurrentWidget(m_errorPage);
        return;
    case ExtractionState::done:
        break;
    }
    m_stages->setCurrentWidget(m_comparisonPage);
    m_busyLine->setColors(palette.accent, Qt::transparent);
    m_busyLine->setVisible(c.busy);
    m_summary->setVisible(!c.leftEntries.empty() || !c.rightEntries.empty());
    m_summary->setCounts(c.counts);
    if (c.errorText) {
        m_compareError->setText(*c.errorText);
        setTextColor(m_compareError, palette.removedText);
        m_body->setCurrentWidget(m_compareError);
    } else if (c.scanning) {
        m_scanning->setState(texts.scanningDirectories(), std::nullopt, c.elapsedStart);
        m_body->setCurrentWidget(m_scanning);
    } else {
        m_body->setCurrentWidget(m_treePage);
    }
    m_savingLine->setColors(palette.accent, Qt::transparent);
    m_savingLine->setVisible(s.saving);
    m_filterBar->setStatusFilter(c.statusFilter);
    m_filterBar->setAllExpanded(c.allExpanded);
    m_filterBar->setBusyText(c.busyText);
    m_list->setTrees(&m_state->comparison().leftEntries, &m_state->comparison().rightEntries,
                     c.tab.leftPath, c.tab.rightPath);
    m_list->setStatusFilter(c.statusFilter);
    m_list->setSortOrder(c.sortColumn, c.sortDirection);
    m_list->rebuild();
}

void registerArchiveCompareScreen()
{
    registerTabScreen(ComparisonType::archive,
                      [](const ComparisonTab &tab, const TabScreenContext &context,
                         QWidget *parent) -> QWidget * {
                          return new ArchiveCompareView(tab, context.state, context.settings,
                                                        parent);
                      });
}

} // namespace quorvane
