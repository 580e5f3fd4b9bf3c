// One application object for every test: widget tests need it, and it is the
// program's own, so exceptions reach the same error box as in the program.
#include <gtest/gtest.h>

#include "PrivateUserFolders.h"

#include "app/TApplication.h"
#include "common/ProgramSignals.h"

int main(int argc, char** argv) {
    // As the program's own main does: the tests see its signal dispositions.
    orbelin::SetProgramSignals();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window keeps settings between runs and looks for keyword files
    // in the user's data folders: this run has folders of its own.
    orbelin::testing::TPrivateUserFolders userFolders;
    orbelin::TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
