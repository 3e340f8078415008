#pragma once

#include "engine/quorvane_error.h"

namespace quorvane {

enum class HeadlessErrorKind { failed };

// A failure of the headless command line itself; the command prints its message.
class HeadlessError : public KindedError<HeadlessError, HeadlessErrorKind>
{
public:
    explicit HeadlessError(const QString &message)
        : KindedError("HeadlessError", HeadlessErrorKind::failed, message, QStringLiteral("failed"))
    {
    }
};

} // namespace quorvane
