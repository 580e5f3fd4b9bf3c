#include "app/TRecentFiles.h"

#include "app/MainFormStorage.h"

namespace orbelin {

TRecentFiles::TRecentFiles(const std::filesystem::path& settingsFolder) {
    history_.SaveTo = slRegistry;
    history_.RootKey = hkCurrentUser;
    history_.Key = SettingsDataKey() + "\\Recent Files";
    history_.MaxListLength = kMaxFiles;
    history_.SettingsFolder = settingsFolder;
}

std::vector<std::string> TRecentFiles::Files() {
    history_.LoadHistory();
    return history_.Items;
}

void TRecentFiles::Add(const std::string& fileName) {
    // What another copy of the program added since is kept.
    history_.LoadHistory();
    history_.Text = fileName;
    history_.SaveHistory();
}

}  // namespace orbelin
