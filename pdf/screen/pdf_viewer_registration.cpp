/*
 * Registers a factory for the pdf view type that builds a PdfCompareView from the context's state,
 * settings and tab, under the given parent.
 */
#include "pdf/screen/pdf_viewer_registration.h"

#include "app/ui/file_tab.h"
#include "pdf/screen/pdf_compare_view.h"

namespace quorvane {

void registerPdfViewer()
{
    registerFileViewer(
        FileViewType::pdf, [](const FileViewerContext &context, QWidget *parent) -> QWidget * {
            return new PdfCompareView(context.state, context.settings, context.tab, parent);
        });
}

} // namespace quorvane
