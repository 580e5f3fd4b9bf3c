// The program's own application object, so that an exception thrown by an event
// handler reaches the same error box as in the program.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/TApplication.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window keeps settings between runs; the tests' runs must not
    // touch the user's own.
    QTemporaryDir config;
    if (config.isValid()) qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    orbelin::TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
