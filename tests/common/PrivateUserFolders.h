#pragma once
// For a test run that starts the main window: the user's settings, data and
// state (recovery journals) folders are folders of the run's own, so that the run neither touches
// the user's settings nor finds keyword files installed on the machine (only
// the folder a test starts the window in has them). Create one in main()
// before anything reads the environment; it lives for the whole run.

#include <stdlib.h>

#include "TempFolder.h"

namespace orbelin::testing {

class TPrivateUserFolders {
public:
    TPrivateUserFolders() {
        ::setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
        ::setenv("XDG_DATA_DIRS", data_.Path().c_str(), 1);
        ::setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
    }

private:
    TTempFolder config_{"orbelin-config"};
    TTempFolder data_{"orbelin-data"};
    TTempFolder state_{"orbelin-state"};
};

}  // namespace orbelin::testing
