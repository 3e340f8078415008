/*
 * Runs widget tests, offscreen unless a platform is set; the platform and the user folders are
 * settled before QApplication is constructed.
 */
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "app/ui/font_substitution.h"
#include "tests/support/test_environment.h"

int main(int argc, char **argv)
{
    // Screen tests never need a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    isolateUserFolders();
    QApplication app(argc, argv);
    quorvane::installFontSubstitutions();
    return RUN_ALL_TESTS();
}
