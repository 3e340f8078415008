#pragma once

#include "tests/app/ui/elements/elements_test_support.h"
#include "tests/views/text/test_support.h"

#include <gtest/gtest.h>

namespace quorvane::testing {

// The three sides of a merge as real files in a temporary folder, over a state of their own.
class MergeFixture : public ::testing::Test
{
protected:
    StateParts parts;
    FakeRemote remote;

    QString path(const char *name) const { return parts.dir.filePath(QString::fromUtf8(name)); }

    void writeSides(const QByteArray &base, const QByteArray &left, const QByteArray &right)
    {
        writeFile(path("base.txt"), base);
        writeFile(path("left.txt"), left);
        writeFile(path("right.txt"), right);
    }
};

} // namespace quorvane::testing
