/*
 * Hooks the image comparison into the file viewer registry through a factory that hands on both
 * tab paths and the parent widget.
 */
#include "views/documents/image/image_viewer_registration.h"

#include "app/ui/file_tab.h"
#include "views/documents/image/image_compare_view.h"

namespace quorvane {

void registerImageViewer()
{
    registerFileViewer(
        FileViewType::image, [](const FileViewerContext &context, QWidget *parent) -> QWidget * {
            return new ImageCompareView(context.tab.leftPath, context.tab.rightPath, parent);
        });
}

} // namespace quorvane
