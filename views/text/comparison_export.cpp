/*
 * Offers the export formats, asks for a target path and writes the patch or report in a worker
 * thread. The option dialog only hands a format to its callback; exportComparison() takes such a
 * format and goes through the path choice and askBeforeSaving() to writeExport(). The rows are
 * copied before the first question, so dialogs and worker use one fixed state. The screen may
 * vanish during any of these waits, so it is checked again after each, and the worker holds no
 * pointer to it.
 */
#include "views/text/comparison_export.h"

#include "app/core/html_report.h"
#include "app/core/text_document_save.h"
#include "app/core/write_guard.h"
#include "app/ui/app_palette.h"
#include "app/ui/save_questions.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

constexpr char32_t patchIcon = 0xe86f;  // "code"
constexpr char32_t reportIcon = 0xe873; // "description"

constexpr int rowHeight = 36;
constexpr int rowPadding = 16;
constexpr int optionIconSize = 15;
constexpr int iconGap = 10;

class NativeSaveFileDialog : public SaveFileDialog
{
public:
    std::optional<QString> choose(QWidget *parent, const QString &suggestedName,
                                  const QString &extension) override
    {
        const QString path = QFileDialog::getSaveFileName(parent, QString(), suggestedName,
                                                          QStringLiteral("*.") + extension);
        // The Qt dialog returns an empty path on cancel, which becomes the interface's "none".
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
};

} // namespace

std::shared_ptr<SaveFileDialog> nativeSaveFileDialog()
{
    return std::make_shared<NativeSaveFileDialog>();
}

ExportOptionRow::ExportOptionRow(char32_t icon, const QString &label, QWidget *parent)
    : HoverButton(parent)
    , m_icon(icon)
{
    setText(label);
    setFont(monoFont(12));
    setFixedHeight(rowHeight);
}

// The fixed parts take 16 + 15 + 10 + 16 = 57 pixels, so a label 100 pixels wide asks for 157 by
// 36.
QSize ExportOptionRow::sizeHint() const
{
    return QSize(rowPadding + optionIconSize + iconGap + fontMetrics().horizontalAdvance(text()) +
                     rowPadding,
                 rowHeight);
}

void ExportOptionRow::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    // The hover layer goes down first, so that icon and text are painted over it at full strength.
    if (const qreal level = stateLayerOpacity(); level > 0)
        p.fillRect(rect(), fadedColor(pal.primaryText, level));
    paintIcon(p, QRectF(rowPadding, 0, optionIconSize, height()), m_icon, optionIconSize,
              pal.mutedText);
    p.setPen(pal.primaryText);
    p.setFont(font());
    // The text starts at 16 + 15 + 10 = 41, matching the parts sizeHint() adds up, and keeps the
    // same padding on its right.
    const int textX = rowPadding + optionIconSize + iconGap;
    p.drawText(QRectF(textX, 0, width() - textX - rowPadding, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

OverlayDialog *openExportDialog(QWidget *context,
                                std::function<void(const QString &format)> onExport)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    auto *dialog = new OverlayDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("exportDialog"));
    const AppPalette &pal = paletteOf(dialog);
    dialog->addTitle(l.export_(), QFont::Bold)->setFont(elementFont(13, QFont::Bold));

    auto *options = new QWidget(dialog->card());
    auto *column = new QVBoxLayout(options);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    struct Choice
    {
        char32_t icon;
        QString label;
        QString format;
        const char *name;
    };
    const Choice choices[] = {
        {patchIcon, l.unifiedPatch(), QStringLiteral("patch"), "exportPatch"},
        {reportIcon, l.htmlReport(), QStringLiteral("html"), "exportHtml"},
    };
    for (const Choice &choice : choices) {
        auto *row = new ExportOptionRow(choice.icon, choice.label, options);
        row->setObjectName(QLatin1String(choice.name));
        // The format is captured by value because choices is gone by the time a click arrives. The
        // dialog closes before the callback runs, so whatever the callback opens does not appear
        // beneath it.
        QObject::connect(row, &QAbstractButton::clicked, dialog,
                         [dialog, onExport, format = choice.format] {
                             dialog->done(OverlayDialog::kDismissed);
                             if (onExport)
                                 onExport(format);
                         });
        column->addWidget(row);
    }
    dialog->addSection(options, QMargins(0, 12, 0, 0));
    dialog->addButton(l.cancel(), pal.mutedText, OverlayDialog::kDismissed);
    dialog->openOver(context);
    return dialog;
}

namespace {

// Builds and writes the export in a worker, inside a save flow of its own.
void writeExport(QWidget *screen, const ComparisonExport &source, const QList<DiffRow> &rows,
                 bool html, const QString &target,
                 const std::function<void(const QString &text, bool failure)> &notify)
{
    // Held by a shared pointer so that the worker's closure can carry the flow and end it at a
    // chosen moment.
    std::shared_ptr<WriteGuard::Flow> flow;
    try {
        // Begun on the calling thread, before any work is started: a failure here is reported at
        // once and nothing is built or written.
        flow = std::make_shared<WriteGuard::Flow>(WriteGuard::begin({target}));
    } catch (const std::exception &e) {
        notify(AppLocalizations::of(screen).exportFailed(QString::fromUtf8(e.what())), true);
        return;
    }
    // The document is built and written in a worker (a report of a large pair
    // is tens of megabytes); the flow ends with the write, even when the screen
    // is gone before that.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(screen);
    // Connected before setFuture(), so that even a very quick write is not missed. The screen is
    // both the watcher's parent and the context: when it is destroyed, the watcher and this
    // connection go with it and notify is not called, while the worker runs to its end.
    QObject::connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, screen,
                     [screen, watcher, notify] {
                         watcher->deleteLater();
                         const AppLocalizations &l = AppLocalizations::of(screen);
                         if (const std::optional<QString> error = watcher->result())
                             notify(l.exportFailed(*error), true);
                         else
                             notify(l.exportedSuccessfully(), false);
                     });
    // Takes values only, so the worker depends neither on the screen nor on the caller's source.
    // The lambda is mutable because it resets its own flow.
    watcher->setFuture(QtConcurrent::run(
        [flow = std::move(flow), target, html, rows, left = source.leftLabel,
         right = source.rightLabel, leftEncoding = source.leftEncoding,
         rightEncoding = source.rightEncoding]() mutable -> std::optional<QString> {
            // The result is the error text, and none means success. Exceptions are caught here so
            // that the finished handler finds the message in the result.
            std::optional<QString> error;
            try {
                // A report is text; a patch keeps each side's own bytes.
                if (html)
                    writeTextFile(target, buildHtmlReport(rows, left, right));
                else
                    writeFileBytes(
                        target, buildUnifiedDiff(rows, left, right, leftEncoding, rightEncoding));
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            // Reached after success and after a caught exception alike. Resetting by hand ends the
            // flow before the result is delivered, not whenever the closure happens to be
            // destroyed.
            flow.reset();
            return error;
        }));
}

} // namespace

void exportComparison(QWidget *screen, const ComparisonExport &source, const QString &format,
                      SaveFileDialog &dialog,
                      std::function<void(const QString &text, bool failure)> notify)
{
    // Leaves before any dialog opens, so the user is not asked for a path with nothing to write.
    if (!source.rows || source.rows->isEmpty())
        return;
    const bool html = format == QLatin1String("html");
    // The rows as they are now: edits while the dialog is open do not count. The
    // copy is shared; an edit that patches the screen's rows detaches from it.
    const QList<DiffRow> rows = *source.rows;
    const QString extension = html ? QStringLiteral("html") : QStringLiteral("patch");

    // The save dialog can run an event loop of its own, in which the screen may be destroyed; the
    // guarded pointer then turns null.
    QPointer<QWidget> alive(screen);
    const std::optional<QString> path =
        dialog.choose(screen, QStringLiteral("comparison.") + extension, extension);
    if (!path || !alive)
        return;
    // The closure owns copies of all it needs, because the answer may come after this function has
    // returned and its references have ended.
    askBeforeSaving(screen, {{*path, std::nullopt, std::nullopt, std::nullopt}},
                    [alive, source, rows, html, target = *path, notify] {
                        // Checked once more, since the screen can also disappear while the
                        // question is open.
                        if (alive)
                            writeExport(alive, source, rows, html, target, notify);
                    });
}

} // namespace quorvane
