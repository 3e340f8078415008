#pragma once

#include "app/core/unified_diff.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "engine/diff_model.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quorvane {

// The file-save dialog of an export, behind a small interface that tests answer.
class SaveFileDialog
{
public:
    virtual ~SaveFileDialog() = default;
    // The path the user chose, as typed (no extension added); none when cancelled.
    virtual std::optional<QString> choose(QWidget *parent, const QString &suggestedName,
                                          const QString &extension) = 0;
};

// The platform's own save dialog, filtered to the one extension.
std::shared_ptr<SaveFileDialog> nativeSaveFileDialog();

// One choice of the export dialog: an icon and a label; the whole row reacts to a click.
class ExportOptionRow : public HoverButton
{
    Q_OBJECT
public:
    ExportOptionRow(char32_t icon, const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
};

// The format choice: "patch" or "html" goes to onExport once the dialog has
// closed; Cancel closes it without exporting.
OverlayDialog *openExportDialog(QWidget *context,
                                std::function<void(const QString &format)> onExport);

// What an export writes: the rows and the labels (the two paths), with each
// side's encoding for the patch.
struct ComparisonExport
{
    DiffRowList rows;
    QString leftLabel;
    QString rightLabel;
    PatchSideEncoding leftEncoding;
    PatchSideEncoding rightEncoding;
};

// The export of a comparison in a format ("html", else a patch): the rows are
// taken as they are, the save dialog asked, and the document built and written
// inside one save flow in a worker. The outcome goes to notify (text, failure)
// while the screen still exists; nothing happens without rows, and a cancelled
// dialog or a screen gone meanwhile write and show nothing.
void exportComparison(QWidget *screen, const ComparisonExport &source, const QString &format,
                      SaveFileDialog &dialog,
                      std::function<void(const QString &text, bool failure)> notify);

} // namespace quorvane
