/*
 * Registers a factory for binary file tabs that builds a BinaryCompareView on the context's app
 * state and tab, and returns null when the context has no state.
 */
#include "views/documents/hex/binary_viewer_registration.h"

#include "app/ui/file_tab.h"
#include "views/documents/hex/binary_compare_view.h"

namespace quorvane {

void registerBinaryViewer()
{
    registerFileViewer(FileViewType::binary,
                       [](const FileViewerContext &context, QWidget *parent) -> QWidget * {
                           if (!context.state)
                               return nullptr;
                           return new BinaryCompareView(*context.state, context.tab, parent);
                       });
}

} // namespace quorvane
