/*
 * Shows an archive comparison tab as a path header above a stack of four pages: idle, extraction
 * progress, error and folder comparison. The view hands the work to its state object and hears
 * back through function hooks. Any reported change runs rebuild(), which picks the page from the
 * extraction state and refills it. The hooks are set in the constructor, before the first show
 * event starts the state, and are cleared in the destructor. The last function registers the view
 * as the screen for archive tabs.
 */
#include "views/folder/archive/archive_compare_view.h"

#include "app/core/app_state.h"
#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "app/ui/save_questions.h"
#include "app/ui/tab_content_factory.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "views/folder/comparison_header_bars.h"
#include "views/folder/dir_tree_list.h"
#include "views/folder/folder_comparison_panel.h"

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

    m_errorPage = new ErrorPage(m_stages, 40, 13);
    m_errorPage->textLabel()->setObjectName(QStringLiteral("archiveExtractionError"));
    m_retry = new PlainTextButton(QString(), m_errorPage);
    m_retry->setObjectName(QStringLiteral("archiveRetry"));
    m_errorPage->addBelow(m_retry);

    // The panel works on the comparison held inside m_state, so m_state has to exist before this
    // point.
    m_comparisonPage =
        new FolderComparisonPanel(&m_state->comparison(), appState, settings, m_stages);
    m_savingLine = new ThinProgressBar;
    m_savingLine->setObjectName(QStringLiteral("archiveSavingLine"));
    m_savingLine->setFixedHeight(2);
    m_comparisonPage->insertTreeLine(m_savingLine);
    // The casts give the list one element type. The first page added becomes the current one, so
    // the stack begins on the idle page.
    for (QWidget *page :
         {m_idle, static_cast<QWidget *>(m_extraction), static_cast<QWidget *>(m_errorPage),
          static_cast<QWidget *>(m_comparisonPage)})
        m_stages->addWidget(page);
    column->addWidget(m_stages, 1);

    ArchiveFolderComparison &folders = m_state->comparison();
    connect(m_retry, &QAbstractButton::clicked, m_state, &ArchiveCompareViewState::load);
    // Refresh compares the extracted folders again; it does not extract again.
    m_comparisonPage->onRefresh = [this] { m_state->compare(); };
    folders.promptParent = this;
    folders.onTreesReplacing = [this] { treeList()->forgetRows(); };
    m_state->onChanged = [this] { rebuild(); };
    m_state->onNotice = [this](const QString &text, int ms, bool failure) {
        showNotice(text, ms, failure);
    };
    // One question covers the whole list: two archives give two targets that carry just their
    // path, and the answer runs one of the two callbacks passed in.
    m_state->askBeforeRepacking = [this](const QStringList &archives, std::function<void()> proceed,
                                         std::function<void()> declined) {
        QList<SaveTarget> targets;
        for (const QString &archive : archives)
            targets.append({archive, std::nullopt, std::nullopt, std::nullopt});
        askBeforeSaving(this, targets, std::move(proceed), std::move(declined));
    };
    // Fills the header and picks a page now, without waiting for the state to report its first
    // change.
    rebuild();
}

ArchiveCompareView::~ArchiveCompareView()
{
    // The hooks capture this view, while the state is its child and outlives this destructor body.
    // Clearing them before dispose() keeps a late call from reaching a half-destroyed view.
    m_state->onChanged = nullptr;
    m_state->onNotice = nullptr;
    m_state->askBeforeRepacking = nullptr;
    m_state->comparison().onTreesReplacing = nullptr;
    m_state->dispose();
}

QWidget *ArchiveCompareView::currentStage() const
{
    return m_stages->currentWidget();
}

// Answers from the comparison page even while another stage is current.
QWidget *ArchiveCompareView::currentBody() const
{
    return m_comparisonPage->currentBody();
}

void ArchiveCompareView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // A show event comes each time the tab becomes visible again. The flag lets just the first one
    // start the state, while focus is taken every time.
    if (!m_started) {
        m_started = true;
        m_state->start();
    }
}

void ArchiveCompareView::keyPressEvent(QKeyEvent *event)
{
    // F5 with a modifier, such as Ctrl+F5, falls through to the base class.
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
    // Colours and texts are pushed into the widgets by rebuild(), so a new theme or language shows
    // up only after they are set again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        rebuild();
}

void ArchiveCompareView::showNotice(const QString &text, int durationMs, bool failure)
{
    m_comparisonPage->showNotice(text, durationMs, failure);
}

// Refills the header and the page that fits the state; the other pages keep their old contents
// until their turn. The retry button, for instance, has no label before the first error.
void ArchiveCompareView::rebuild()
{
    const ArchiveCompareViewState &s = *m_state;
    const FolderCompareViewState &folders = s.comparison();
    const AppPalette &palette = paletteOf(this);
    const AppLocalizations &texts = AppLocalizations::of(this);
    m_header->setPaths(s.leftArchivePath(), s.rightArchivePath());
    switch (s.extractionState) {
    case ExtractionState::idle:
        m_stages->setCurrentWidget(m_idle);
        return;
    case ExtractionState::extracting:
        // Without a progress label from the state, the general extraction text is used. The start
        // of the elapsed time comes from the folder comparison's state.
        m_extraction->setState(s.progressLabel.value_or(texts.extractingArchives()), s.progress,
                               folders.elapsedStart);
        m_stages->setCurrentWidget(m_extraction);
        return;
    case ExtractionState::error:
        // An error without details still gives the full message, with an empty detail part.
        m_errorPage->showError(texts.failedToExtractArchive(s.extractionError.value_or(QString())),
                               palette.removedText);
        m_retry->setText(texts.retry());
        m_retry->setColor(palette.accent);
        m_stages->setCurrentWidget(m_errorPage);
        return;
    case ExtractionState::done:
        break;
    }
    m_stages->setCurrentWidget(m_comparisonPage);
    m_savingLine->setColors(palette.accent, Qt::transparent);
    // The saving line can only appear on the comparison page, since the earlier stages return
    // before this point.
    m_savingLine->setVisible(s.saving);
    m_comparisonPage->rebuild(false);
}

// Has to run before an archive tab's screen is requested. The created view belongs to the parent
// passed in.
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
