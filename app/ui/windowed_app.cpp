#include "app/ui/windowed_app.h"

#include <QApplication>
#include <QMainWindow>

namespace quorvane {

int startWindowedApp(int &argc, char **argv, const QStringList &arguments,
                     const std::optional<MergeRequest> &mergeRequest)
{
    Q_UNUSED(arguments);
    Q_UNUSED(mergeRequest);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvane"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}

} // namespace quorvane
