#pragma once

#include <QString>
#include <QVector>

namespace quorvane {

struct WordSegment
{
    QString text;
    bool changed = false;
};

// The chosen side's pieces of a modified line, marked changed where the word
// diff against the other side says so.
QVector<WordSegment> wordSegments(const QString &left, const QString &right, bool leftSide);

} // namespace quorvane
