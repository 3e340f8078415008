#include "views/text/text_compare_view.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/core/text_document_save.h"
#include "app/core/text_edit_history.h"
#include "app/core/write_guard.h"
#include "app/ui/app_palette.h"
#include "app/ui/identical_notice.h"
#include "app/ui/progress_panel.h"
#include "engine/text_decoding.h"
#include "views/text/diff_view.h"
#include "views/text/encoding_bar.h"
#include "views/text/text_compare_run.h"
#include "views/text/text_view_texts.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

constexpr int progressTickMs = 250;

// The 2-pixel indeterminate line above the options bar while a run is visible.
class ProgressLine : public QWidget
{
public:
    explicit ProgressLine(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(2);
        m_timer.setInterval(30);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_phase = (m_phase + 3) % 200;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::of(palette());
        QPainter painter(this);
        painter.fillRect(rect(), pal.deepBackground);
        const int w = width() / 3;
        const int x = (m_phase - 50) * width() / 100;
        painter.fillRect(QRect(x, 0, w, height()), pal.accent);
    }

private:
    QTimer m_timer;
    int m_phase = 0;
};

} // namespace

struct TextCompareView::Run
{
    quint64 generation = 0;
    quint64 editSerial = 0;
    bool silent = false;
    CompareResult sides;
};

TextCompareView::TextCompareView(AppState &state, AppSettings &settings, ComparisonTab tab,
                                 QString navigationKey, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_tab(std::move(tab))
    , m_navigationKey(std::move(navigationKey))
{
    setObjectName(QStringLiteral("textCompareView"));
    setFocusPolicy(Qt::StrongFocus);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(progressTickMs);
    connect(m_progressTimer, &QTimer::timeout, this, &TextCompareView::refreshProgress);

    m_progressLine = new ProgressLine(this);
    m_optionsBar = new IgnoreOptionsBar([this](const DiffOptions &o) { setOptions(o); },
                                        [this](const ViewFlags &f) { setViewFlags(f); }, this);
    m_body = new QStackedWidget(this);
    m_progress = new ProgressPanel(m_body);
    m_errorPanel = new QWidget(m_body);
    auto *errorLayout = new QVBoxLayout(m_errorPanel);
    errorLayout->addStretch(1);
    auto *icon = new QLabel(QStringLiteral("\u26A0"), m_errorPanel);
    icon->setAlignment(Qt::AlignCenter);
    m_errorText = new QLabel(m_errorPanel);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    const AppPalette &pal = AppPalette::of(palette());
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 32px;").arg(pal.removedText.name()));
    m_errorText->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(pal.removedText.name()));
    errorLayout->addWidget(icon);
    errorLayout->addSpacing(12);
    errorLayout->addWidget(m_errorText);
    errorLayout->addStretch(1);
    m_diffView = new DiffView(DiffViewParams{}, m_body);
    m_body->addWidget(m_progress);
    m_body->addWidget(m_errorPanel);
    m_body->addWidget(m_diffView);
    m_encodingBar = new EncodingBar([this](const auto &e) { chooseEncoding(true, e); },
                                    [this](const auto &e) { chooseEncoding(false, e); }, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_progressLine);
    layout->addWidget(m_optionsBar);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_encodingBar);

    confirmDiscard = [this](const QString &path) {
        QMessageBox box(QMessageBox::Question, texts::reinterpretEncodingTooltip(), path,
                        QMessageBox::NoButton, this);
        QPushButton *discard =
            box.addButton(texts::discardMyChanges(), QMessageBox::DestructiveRole);
        box.addButton(texts::cancel(), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == static_cast<QAbstractButton *>(discard);
    };

    connect(&m_settings, &AppSettings::changed, this, &TextCompareView::pushViewParams);
    connect(&m_state, &AppState::changed, this, [this] {
        // Bookmarks may have changed; the view compares the lists itself.
        pushViewParams();
    });

    if (!m_tab.leftPath.isEmpty() && !m_tab.rightPath.isEmpty()) {
        m_loading = true;
        m_firstRunScheduled = true;
    }
    refreshChrome();
    pushViewParams();
    if (m_firstRunScheduled) {
        QPointer<TextCompareView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_firstRunScheduled) {
                self->m_firstRunScheduled = false;
                self->loadAndCompare(false);
            }
        });
    }
}

TextCompareView::~TextCompareView() = default;

void TextCompareView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_body->currentWidget() == m_diffView)
        m_diffView->setFocus();
}

bool TextCompareView::isEditableSide(bool left) const
{
    return !isRemoteLocation(pathOf(left));
}

void TextCompareView::setNavigationKey(const QString &key)
{
    m_navigationKey = key;
    pushViewParams();
}

void TextCompareView::setTab(const ComparisonTab &tab)
{
    const ComparisonTab old = m_tab;
    m_tab = tab;
    if (old.leftPath == tab.leftPath && old.rightPath == tab.rightPath)
        return;
    m_options.anchors.clear();
    if (tab.leftPath == old.rightPath && tab.rightPath == old.leftPath) {
        std::swap(m_leftChosenEncoding, m_rightChosenEncoding);
        std::swap(m_leftMemoryBytes, m_rightMemoryBytes);
    }
    loadAndCompare(false);
}

void TextCompareView::setOptions(const DiffOptions &options)
{
    m_options = options;
    refreshChrome();
    loadAndCompare(false);
}

void TextCompareView::setViewFlags(const ViewFlags &flags)
{
    m_viewFlags = flags;
    refreshChrome();
    pushViewParams();
}

// ---- one run ----------------------------------------------------------------------------

void TextCompareView::loadAndCompare(bool silent, std::function<void()> done)
{
    if (done)
        m_pendingDone.append(std::move(done));
    if (m_tab.leftPath.isEmpty() || m_tab.rightPath.isEmpty())
        return;
    m_firstRunScheduled = false;
    auto run = std::make_shared<Run>();
    run->generation = ++m_generation;
    run->editSerial = m_editSerial;
    run->silent = silent;

    if (!silent)
        m_loading = true;
    m_progressValue = 0.0;
    m_progressLabel = texts::readingFiles();
    m_error.reset();
    if (!silent)
        startProgressTimer();
    refreshChrome();

    CompareRequest request;
    request.left =
        sideSource(m_tab.leftPath, m_state.documentLines(m_tab.leftPath), m_leftChosenEncoding);
    request.right =
        sideSource(m_tab.rightPath, m_state.documentLines(m_tab.rightPath), m_rightChosenEncoding);
    request.options = m_options;

    ++m_running;
    auto *watcher = new QFutureWatcher<CompareResult>(this);
    connect(watcher, &QFutureWatcher<CompareResult>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        onSidesRead(run, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([request]() {
        try {
            return readSides(request);
        } catch (const std::exception &e) {
            CompareResult result;
            result.error = QString::fromUtf8(e.what());
            return result;
        }
    }));
}

void TextCompareView::onSidesRead(const std::shared_ptr<Run> &run, CompareResult result)
{
    if (run->generation != m_generation) {
        finishRun(run, false);
        return;
    }
    if (result.error) {
        failRun(run, texts::errorWithDetail(*result.error));
        return;
    }
    if (!result.left.lines || !result.right.lines) {
        failRun(run, texts::failedToReadFiles());
        return;
    }
    // Settled once and stored, so the options bar shows what is compared.
    const DiffOptions settled = settleSemanticLanguages(m_options, m_tab.leftPath, m_tab.rightPath,
                                                        screenFallbackAlgorithm);
    if (!(settled == m_options)) {
        m_options = settled;
        refreshChrome();
    }
    if (!result.left.fromMemory && !result.right.fromMemory)
        result.cacheKey = diffCacheKey(result.leftHash, result.rightHash, settled,
                                       m_leftChosenEncoding, m_rightChosenEncoding);
    m_progressValue = 0.15;
    m_progressLabel = texts::computingDiff();
    refreshProgress();
    run->sides = result;

    if (result.cacheKey) {
        if (DiffRowList cached = m_state.getCachedDiff(*result.cacheKey)) {
            onRowsReady(run, std::move(cached));
            return;
        }
    }
    auto *watcher = new QFutureWatcher<DiffRowList>(this);
    connect(watcher, &QFutureWatcher<DiffRowList>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        try {
            DiffRowList rows = watcher->result();
            if (run->sides.cacheKey)
                m_state.putCachedDiff(*run->sides.cacheKey, rows);
            onRowsReady(run, std::move(rows));
        } catch (const std::exception &e) {
            if (run->generation == m_generation)
                failRun(run, texts::errorWithDetail(QString::fromUtf8(e.what())));
            else
                finishRun(run, false);
        }
    });
    TextComparisonRequest request;
    request.left.path = m_tab.leftPath;
    request.left.lines = *result.left.lines;
    request.right.path = m_tab.rightPath;
    request.right.lines = *result.right.lines;
    request.options = settled;
    request.fallbackAlgorithm = screenFallbackAlgorithm;
    watcher->setFuture(QtConcurrent::run([request]() { return compareTexts(request).rows; }));
}

void TextCompareView::onRowsReady(const std::shared_ptr<Run> &run, DiffRowList rows)
{
    if (run->generation != m_generation) {
        finishRun(run, false);
        return;
    }
    if (run->editSerial != m_editSerial) {
        // The sides changed while this run read them: never let its rows
        // replace the edit buffers; compare the current text instead.
        finishRun(run, false);
        loadAndCompare(true);
        return;
    }
    m_progressValue = 0.7;
    m_progressLabel = texts::applyingSyntaxHighlighting();
    stopProgressTimer();

    const CompareResult &sides = run->sides;
    m_rows = std::move(rows);
    m_loading = false;
    m_progressValue.reset();
    m_progressLabel.reset();
    m_leftLines = *sides.left.lines;
    m_rightLines = *sides.right.lines;
    if (sides.left.encoding)
        m_leftEncoding = sides.left.encoding;
    if (sides.left.lineEnding)
        m_leftLineEnding = sides.left.lineEnding;
    if (sides.right.encoding)
        m_rightEncoding = sides.right.encoding;
    if (sides.right.lineEnding)
        m_rightLineEnding = sides.right.lineEnding;
    refreshChrome();
    pushViewParams();

    const bool identical = std::all_of(m_rows->begin(), m_rows->end(), [](const DiffRow &r) {
        return r.status == DiffStatus::same;
    });
    m_state.tabManager().updateTab(m_tab.id, TabChanges{.identical = identical});
    if (identical && !run->silent)
        showIdenticalNotice(this, m_state.identicalPopup());
    finishRun(run, true);
}

void TextCompareView::failRun(const std::shared_ptr<Run> &run, const QString &message)
{
    stopProgressTimer();
    m_error = message;
    m_loading = false;
    m_progressValue.reset();
    m_progressLabel.reset();
    refreshChrome();
    finishRun(run, false);
}

void TextCompareView::finishRun(const std::shared_ptr<Run> &, bool)
{
    --m_running;
    if (m_running == 0) {
        const QList<std::function<void()>> done = std::exchange(m_pendingDone, {});
        for (const auto &callback : done)
            callback();
        emit runFinished();
    }
}

void TextCompareView::startProgressTimer()
{
    m_stopwatch.emplace();
    m_stopwatch->start();
    m_progressTimer->start();
}

void TextCompareView::stopProgressTimer()
{
    m_progressTimer->stop();
    m_stopwatch.reset();
}

void TextCompareView::refreshProgress()
{
    std::optional<QDateTime> started;
    if (m_stopwatch)
        started = QDateTime::currentDateTime().addMSecs(-m_stopwatch->elapsed());
    m_progress->setState(m_progressLabel.value_or(texts::comparingFiles()), m_progressValue,
                         started);
}

void TextCompareView::refreshChrome()
{
    m_progressLine->setVisible(m_loading);
    m_optionsBar->setState(m_options, m_viewFlags, m_tab.leftPath, m_tab.rightPath);
    if (m_loading) {
        refreshProgress();
        m_body->setCurrentWidget(m_progress);
    } else if (m_error) {
        m_errorText->setText(*m_error);
        m_body->setCurrentWidget(m_errorPanel);
    } else {
        m_body->setCurrentWidget(m_diffView);
    }
    m_encodingBar->setVisible(m_leftEncoding || m_rightEncoding);
    m_encodingBar->setState(m_leftEncoding, m_rightEncoding, m_leftLineEnding, m_rightLineEnding,
                            m_leftChosenEncoding, m_rightChosenEncoding);
}

void TextCompareView::pushViewParams()
{
    DiffViewParams p;
    p.rows = m_rows;
    p.leftPath = m_tab.leftPath;
    p.rightPath = m_tab.rightPath;
    p.leftEditable = isEditableSide(true);
    p.rightEditable = isEditableSide(false);
    QPointer<TextCompareView> self(this);
    p.onRecompute = [self](std::function<void()> done) {
        if (self)
            self->loadAndCompare(true, std::move(done));
    };
    p.onBeforeEdit = [self](bool left, const QStringList &lines) {
        if (self && !self->pathOf(left).isEmpty())
            recordEdit(self->m_state, self->pathOf(left), lines);
    };
    p.onLinesChanged = [self](bool left, const QStringList &lines) {
        if (!self)
            return;
        ++self->m_editSerial;
        const QString path = self->pathOf(left);
        if (!path.isEmpty() && !isRemoteLocation(path))
            self->m_state.setDocumentLines(path, lines);
    };
    p.onLineEdited = [self](bool left, int index, const QStringList &lines) {
        if (self)
            self->applyLineEdit(left, index, lines);
    };
    p.onUndo = [self] {
        if (self)
            self->undo();
    };
    p.onRedo = [self] {
        if (self)
            self->redo();
    };
    p.anchors = m_options.anchors;
    p.onAddAnchor = [self](const AnchorPair &pair) {
        if (!self)
            return;
        DiffOptions next = self->m_options;
        next.anchors.append(pair);
        self->setOptions(next);
    };
    p.onRemoveAnchor = [self](const AnchorPair &pair) {
        if (!self)
            return;
        DiffOptions next = self->m_options;
        next.anchors.removeAll(pair);
        self->setOptions(next);
    };
    p.showMinimap = m_settings.showMinimap();
    p.fontSize = m_settings.fontSize();
    p.showWhitespace = m_viewFlags.showWhitespace;
    p.onFontSizeChange = [self](double size) {
        if (self)
            self->m_settings.setFontSize(size);
    };
    p.leftBookmarks = bookmarksFor(m_state, m_tab.leftPath);
    p.rightBookmarks = bookmarksFor(m_state, m_tab.rightPath);
    p.onToggleBookmark = [self](int line, bool left, const QString &) {
        if (!self)
            return;
        const QString path = self->pathOf(left);
        if (hasBookmark(self->m_state, path, line))
            removeBookmark(self->m_state, path, line);
        else
            addBookmark(self->m_state, path, line);
    };
    p.onClearBookmarks = [self](std::optional<bool> left) {
        if (!self)
            return;
        if (!left || *left)
            clearBookmarks(self->m_state, self->m_tab.leftPath);
        if (!left || !*left)
            clearBookmarks(self->m_state, self->m_tab.rightPath);
    };
    p.navigationKey = m_navigationKey;
    m_diffView->setParams(std::move(p));
}

// ---- editing ----------------------------------------------------------------------------

void TextCompareView::applyLineEdit(bool isLeft, int lineIndex, const QStringList &lines)
{
    if (!isEditableSide(isLeft))
        return;
    const std::optional<QStringList> leftDoc = m_state.documentLines(m_tab.leftPath);
    const std::optional<QStringList> rightDoc = m_state.documentLines(m_tab.rightPath);
    const QStringList left = isLeft ? lines : leftDoc.value_or(m_leftLines);
    const QStringList right = !isLeft ? lines : rightDoc.value_or(m_rightLines);
    std::optional<std::vector<DiffRow>> patched =
        tryPatchRow(lineIndex, isLeft, left, *m_rows, m_options, right);
    if (!patched) {
        loadAndCompare(true);
        return;
    }
    m_rows = makeRowList(std::move(*patched));
    pushViewParams();
}

void TextCompareView::undo()
{
    const std::optional<UndoEntry> entry = popUndo(m_state);
    if (!entry)
        return;
    if (const std::optional<QStringList> current = m_state.documentLines(entry->path))
        pushRedo(m_state, entry->path, *current);
    ++m_editSerial;
    m_state.setDocumentLines(entry->path, entry->lines);
    loadAndCompare(true);
}

void TextCompareView::redo()
{
    const std::optional<UndoEntry> entry = popRedo(m_state);
    if (!entry)
        return;
    if (const std::optional<QStringList> current = m_state.documentLines(entry->path))
        pushUndo(m_state, entry->path, *current);
    ++m_editSerial;
    m_state.setDocumentLines(entry->path, entry->lines);
    loadAndCompare(true);
}

// ---- encodings --------------------------------------------------------------------------

void TextCompareView::redecodeFromBytes(bool left, const QString &encoding)
{
    std::optional<QByteArray> &bytes = left ? m_leftMemoryBytes : m_rightMemoryBytes;
    const QString path = pathOf(left);
    if (!bytes) {
        // The text as it was received, kept so that every choice decodes the
        // same bytes rather than an earlier reading of them.
        const QStringList lines = m_state.documentLines(path).value_or(QStringList());
        bytes = encodeUtf8(lines.join(QLatin1Char('\n')));
    }
    const QString text = decodeBytesWithEncoding(*bytes, encoding);
    m_state.setDocumentLines(path, splitLines(text, m_options.ignoreLineEndings));
    (left ? m_leftEncoding : m_rightEncoding) = encoding;
}

void TextCompareView::chooseEncoding(bool left, const std::optional<QString> &encoding)
{
    const QString path = pathOf(left);
    const bool memorySide = path == clipboardPath || isRemoteLocation(path);
    if (memorySide) {
        // Nothing to read again: decode the received bytes instead of dropping them.
        (left ? m_leftChosenEncoding : m_rightChosenEncoding) = encoding;
        redecodeFromBytes(left, encoding.value_or(QStringLiteral("UTF-8")));
        loadAndCompare(false);
        return;
    }
    if (!path.isEmpty()) {
        if (m_state.hasDocument(path) && confirmDiscard && !confirmDiscard(path))
            return;
        m_state.discardDocument(path);
    }
    (left ? m_leftChosenEncoding : m_rightChosenEncoding) = encoding;
    ++m_editSerial;
    loadAndCompare(false);
}

// ---- saving -----------------------------------------------------------------------------

void TextCompareView::saveSides()
{
    struct Side
    {
        QString path;
        QStringList lines;
        std::optional<QString> encoding;
    };
    QList<Side> sides;
    for (bool left : {true, false}) {
        const QString path = pathOf(left);
        if (path.isEmpty() || path == clipboardPath || isRemoteLocation(path))
            continue;
        if (const std::optional<QStringList> lines = m_state.documentLines(path))
            sides.append({path, *lines, left ? m_leftChosenEncoding : m_rightChosenEncoding});
    }
    if (sides.isEmpty())
        return;
    QStringList targets;
    for (const Side &side : sides)
        targets << side.path;
    std::shared_ptr<WriteGuard::Flow> flow;
    try {
        flow = std::make_shared<WriteGuard::Flow>(WriteGuard::begin(targets));
    } catch (const std::exception &e) {
        m_diffView->showNotice(texts::errorWithDetail(QString::fromUtf8(e.what())), true);
        emit saveFinished(false);
        return;
    }
    struct Outcome
    {
        QList<int> saved;
        std::optional<QString> error;
    };
    m_saving = true;
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this,
            [this, watcher, sides, flow]() mutable {
                watcher->deleteLater();
                const Outcome outcome = watcher->result();
                flow.reset();
                m_saving = false;
                for (int index : outcome.saved) {
                    const Side &side = sides[index];
                    // Edits typed while the file was written stay unsaved.
                    if (m_state.documentLines(side.path) == side.lines)
                        m_state.discardDocument(side.path);
                }
                if (outcome.error)
                    m_diffView->showNotice(texts::errorWithDetail(*outcome.error), true);
                emit saveFinished(!outcome.error);
            });
    watcher->setFuture(QtConcurrent::run([sides]() {
        Outcome outcome;
        for (int i = 0; i < sides.size(); ++i) {
            try {
                writeDocumentLines(sides[i].path, sides[i].lines, sides[i].encoding);
                outcome.saved << i;
            } catch (const std::exception &e) {
                outcome.error = QString::fromUtf8(e.what());
                break;
            }
        }
        return outcome;
    }));
}

void TextCompareView::keyPressEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat()) {
        if (event->key() == Qt::Key_F5) {
            loadAndCompare(false);
            return;
        }
        // Ctrl+Shift+S is the window's: it saves the workspace.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (event->key() == Qt::Key_S &&
            (mods == Qt::ControlModifier || mods == Qt::MetaModifier)) {
            saveSides();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace quorvane
