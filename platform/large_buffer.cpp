#include "platform/large_buffer.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>

#include <cstdint>
#endif

namespace quorvane {

void reserveLargeBuffer(QByteArray &bytes, qsizetype size)
{
    bytes.reserve(size);
#ifdef Q_OS_LINUX
    // Below a few huge pages the advice buys nothing.
    constexpr qsizetype hugePage = 2 * 1024 * 1024;
    if (bytes.capacity() < 4 * hugePage)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const auto end = start + std::uintptr_t(bytes.capacity());
    const std::uintptr_t first = (start + hugePage - 1) & ~std::uintptr_t(hugePage - 1);
    const std::uintptr_t last = end & ~std::uintptr_t(hugePage - 1);
    // Advice only: where the kernel declines it, the pages are ordinary ones.
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace quorvane
