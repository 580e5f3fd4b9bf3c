// The one main of the test executables that need Qt's application object for
// their whole run. Those built with ORBELIN_TEST_PROGRAM_APP get the program's
// own (so that an exception thrown by an event handler reaches the same error
// box as in the program) and user folders of the run's own (the main window
// keeps settings between runs and looks for keyword files there); the others a
// plain QApplication.
#include <QApplication>
#include <gtest/gtest.h>

#ifdef ORBELIN_TEST_PROGRAM_APP
#include "PrivateUserFolders.h"
#include "app/TApplication.h"
#include "common/ProgramSignals.h"
#endif

int main(int argc, char** argv) {
#ifdef ORBELIN_TEST_PROGRAM_APP
    // As the program's own main does: the tests see its signal dispositions.
    orbelin::SetProgramSignals();
#endif
    // Widget tests run without a display unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef ORBELIN_TEST_PROGRAM_APP
    orbelin::testing::TPrivateUserFolders userFolders;
    orbelin::TApplication app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
