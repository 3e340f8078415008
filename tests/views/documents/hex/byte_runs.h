#pragma once

#include <QByteArray>

// The bytes from `from` to `to`, both included.
inline QByteArray byteRun(int from, int to)
{
    QByteArray bytes;
    for (int value = from; value <= to; ++value)
        bytes.append(char(value));
    return bytes;
}
