#pragma once
// File > Recent Files: the last files opened or saved, newest first, kept in
// the settings store under the program's key as a value list like the search
// histories (MRU_0 the newest). The list is read afresh for every use and
// written at once on every change, so two running copies add to one list.
// File names are the file system's bytes. Qt-free.
//
// A change never waits for another program that holds the store's lock (the
// file named on the command line is added while the window first shows): it
// is then kept here, shown with the stored list, and written by the next
// change or by Flush() when the program closes.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/FileName.h"
#include "search/TMRUHistory.h"
#include "settings/RegistryStore.h"

namespace orbelin {

class TRecentFiles {
public:
    static constexpr int kMaxFiles = 8;

    // folder: where the settings store lives (empty: the user's settings folder).
    explicit TRecentFiles(const std::filesystem::path& settingsFolder);
    // Through the window's own store, so that the list's write at close joins
    // the window's other settings in one write (TRegistryStore::TBatch).
    explicit TRecentFiles(TRegistryStore& store);

    // The stored list, newest first, with the files not yet written on top.
    std::vector<TFileName> Files();
    // Puts the file at the top of the stored list, once, keeping at most
    // kMaxFiles; kept for later when the store is locked or cannot be written.
    void Add(const TFileName& fileName);
    // Writes what Add kept for later, waiting for the lock as any write at
    // close does; throws the store's error when it cannot be written.
    void Flush();

private:
    // Writes the kept files, oldest first; true when all are written.
    bool WritePending(bool wait);

    std::unique_ptr<TRegistryStore> ownStore_;
    TRegistryStore& store_;
    std::string key_;
    std::vector<std::string> pending_;  // newest first
};

}  // namespace orbelin
