/*
 * Registers the factory that builds a TextCompareView for text file tabs, passing on the state,
 * settings, tab and remote sources of the given context.
 */
#include "views/text/text_viewer_registration.h"

#include "app/ui/file_tab.h"
#include "views/text/text_compare_view.h"

namespace quorvane {

void registerTextViewer()
{
    registerFileViewer(
        FileViewType::text, [](const FileViewerContext &context, QWidget *parent) -> QWidget * {
            // Both pointers are dereferenced below, so without either one no view is built.
            if (!context.state || !context.settings)
                return nullptr;
            // The navigation key comes only with the active tab.
            auto *view = new TextCompareView(*context.state, *context.settings, context.tab,
                                             context.textViewerExtra.toString(), parent);
            view->setRemoteSources(context.remote);
            return view;
        });
}

} // namespace quorvane
