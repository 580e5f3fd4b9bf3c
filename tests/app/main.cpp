// One application object for every test: widget tests need it, and it is the
// program's own, so exceptions reach the same error box as in the program.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/TApplication.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window keeps settings between runs; the tests' runs must not
    // touch the user's own.
    QTemporaryDir config;
    if (config.isValid()) qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Keyword files installed on the machine stay out of the tests: only the
    // folder a test starts the window in has them.
    QTemporaryDir data;
    if (data.isValid()) {
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
    }
    orbelin::TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
