#pragma once

#include "engine/quorvane_error.h"

namespace quorvane {

enum class ArchiveErrorKind { invalidArgument, badState, unsupported };

// Why an archive could not be recognised, extracted or packed again. The
// message is what the screens show, so it is also the printed form.
class ArchiveError : public QuorvaneError
{
public:
    ArchiveError(ArchiveErrorKind kind, const QString &message)
        : QuorvaneError(QStringLiteral("ArchiveError"), kindText(kind), message, message)
        , m_kind(kind)
    {
    }
    ArchiveErrorKind kind() const { return m_kind; }

private:
    static QString kindText(ArchiveErrorKind kind)
    {
        switch (kind) {
        case ArchiveErrorKind::invalidArgument:
            return QStringLiteral("invalidArgument");
        case ArchiveErrorKind::badState:
            return QStringLiteral("badState");
        case ArchiveErrorKind::unsupported:
            return QStringLiteral("unsupported");
        }
        return {};
    }
    ArchiveErrorKind m_kind;
};

} // namespace quorvane
