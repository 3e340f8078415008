/*
 * Runs the tests with user folders redirected before the QCoreApplication is constructed.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/test_environment.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    isolateUserFolders();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
