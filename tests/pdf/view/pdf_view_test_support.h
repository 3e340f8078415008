#pragma once

#include <QList>
#include <QSizeF>

// `count` A4 pages, as the comparison lists their sizes.
inline QList<QSizeF> a4Pages(int count)
{
    QList<QSizeF> sizes;
    for (int i = 0; i < count; ++i)
        sizes.append(QSizeF(595, 842));
    return sizes;
}
