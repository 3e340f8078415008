/*
 * Prints the engine's values in GoogleTest failure messages. GoogleTest finds PrintTo through the
 * namespace of the printed type, so the Qt overloads are global and the others sit in quorvane. A
 * row shows "-" for a missing line number and leaves out missing texts and move ids, as in {added
 * -/5 R"x"}.
 */
#pragma once

#include "engine/diff_model.h"

#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for the engine's value types.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[';
    for (int i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << ']';
}

namespace quorvane {

inline void PrintTo(const EditOp &op, std::ostream *os)
{
    *os << '(' << op.leftIndex << ',' << op.rightIndex << ',' << op.type << ')';
}

inline void PrintTo(const DiffRow &r, std::ostream *os)
{
    *os << '{' << diffStatusName(r.status).toStdString() << ' ';
    *os << (r.leftLine ? std::to_string(*r.leftLine) : "-") << '/'
        << (r.rightLine ? std::to_string(*r.rightLine) : "-");
    if (r.leftText)
        *os << " L\"" << r.leftText->toStdString() << '"';
    if (r.rightText)
        *os << " R\"" << r.rightText->toStdString() << '"';
    if (r.moveId)
        *os << " move" << *r.moveId;
    *os << '}';
}

} // namespace quorvane
