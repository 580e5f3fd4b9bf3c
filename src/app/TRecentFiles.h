#pragma once
// File > Recent Files: the last files opened or saved, newest first, kept in
// the settings store under the program's key as a value list like the search
// histories (MRU_0 the newest). The list is read afresh for every use and
// written at once on every change, so two running copies add to one list.
// File names are the file system's bytes. Qt-free.

#include <filesystem>
#include <string>
#include <vector>

#include "search/TMRUHistory.h"

namespace orbelin {

class TRecentFiles {
public:
    static constexpr int kMaxFiles = 8;

    // folder: where the settings store lives (empty: the user's settings folder).
    explicit TRecentFiles(const std::filesystem::path& settingsFolder);

    // The stored list, newest first.
    std::vector<std::string> Files();
    // Puts the file at the top of the stored list, once, keeping at most kMaxFiles.
    void Add(const std::string& fileName);

private:
    TMRUHistory history_;
};

}  // namespace orbelin
