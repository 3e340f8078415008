#pragma once

#include "engine/quorvane_error.h"

namespace quorvane {

enum class FrontEndErrorKind {
    tooDeep, // nesting beyond what the recursive steps accept
};

// Raised inside a front end; the entry turns it into "no tree".
class FrontEndError : public KindedError<FrontEndError, FrontEndErrorKind>
{
public:
    FrontEndError(FrontEndErrorKind kind, const QString &message)
        : KindedError("FrontEndError", kind, message, QStringLiteral("tooDeep"))
    {
    }
};

// Recursion bound of every recursive parse, normalise and build step. Windows gives
// worker threads 1 MB of stack; a few hundred levels of our frames stay far below it,
// and hand-written code does not nest this deep.
inline constexpr int kMaxNesting = 200;

// Counts one level of nesting for as long as it lives; throws past the bound.
class NestingGuard
{
public:
    explicit NestingGuard(int &depth, int limit = kMaxNesting)
        : m_depth(depth)
    {
        if (++m_depth > limit) {
            --m_depth;
            throw FrontEndError(FrontEndErrorKind::tooDeep, QStringLiteral("nesting too deep"));
        }
    }
    ~NestingGuard() { --m_depth; }
    NestingGuard(const NestingGuard &) = delete;
    NestingGuard &operator=(const NestingGuard &) = delete;

private:
    int &m_depth;
};

} // namespace quorvane
