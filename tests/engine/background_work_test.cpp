#include "engine/background_work.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

using namespace quorvane;

namespace {

TEST(BackgroundWork, GivesTheResultOrTheExceptionItself)
{
    EXPECT_EQ(BackgroundWork([] { return std::string("done"); }).take(), "done");
    // An exception arrives as itself, not as some wrapper, so that the caller
    // can tell out of memory from other failures.
    EXPECT_THROW(BackgroundWork([]() -> int { throw std::bad_alloc(); }).take(), std::bad_alloc);
    BackgroundWork work([] { return 7; });
    EXPECT_EQ(work.take(), 7);
}

} // namespace
