#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <memory>

namespace quorvane {

// Drags of local files as the system delivers them to a widget.
inline std::unique_ptr<QMimeData> fileDragData(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(QDir::fromNativeSeparators(p));
    data->setUrls(urls);
    return data;
}

inline void sendDragEnter(QWidget *w, const QPoint &pos, const QMimeData *data)
{
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
}

// Enters and drops, like a real drag that ends over `pos`.
inline void sendFileDrop(QWidget *w, const QPoint &pos, const QStringList &paths)
{
    const auto data = fileDragData(paths);
    sendDragEnter(w, pos, data.get());
    QDropEvent event(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace quorvane
