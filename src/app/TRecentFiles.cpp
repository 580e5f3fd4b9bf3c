/*
 * Keeps the recent-files list by reusing TMRUHistory's ordering rules: WithOnTop puts one name
 * through a throwaway history capped at kMaxFiles and returns its items. Files() loads the stored
 * list through a history bound to store_ and key_, then lays pending_ over it. Add lays the name
 * onto pending_ and tries a write that does not wait, and Flush tries one that does. WritePending
 * merges pending_ into whatever is stored at the moment of writing.
 */
#include "app/TRecentFiles.h"

#include <algorithm>
#include <optional>

#include "app/MainFormStorage.h"
#include "settings/Registry.h"
#include "settings/SettingsFolder.h"

namespace orbelin {

namespace {

// The list's rules are the history boxes': newest first, once each.
std::vector<std::string> WithOnTop(std::vector<std::string> list, const std::string& fileName) {
    TMRUHistory history;
    history.MaxListLength = TRecentFiles::kMaxFiles;
    history.Items = std::move(list);
    history.AddToHistory(fileName);
    return history.Items;
}

}  // namespace

// ownStore_ is declared before store_, so it is built first and store_ can refer to it.
TRecentFiles::TRecentFiles(const std::filesystem::path& settingsFolder)
    : ownStore_(std::make_unique<TRegistryStore>(settingsFolder.empty() ? DefaultSettingsFolder() : settingsFolder)),
      store_(*ownStore_),
      key_(SettingsDataKey() + "\\Recent Files") {}

TRecentFiles::TRecentFiles(TRegistryStore& store) : store_(store), key_(SettingsDataKey() + "\\Recent Files") {}

std::vector<TFileName> TRecentFiles::Files() {
    TMRUHistory history;
    history.SaveTo = slRegistry;
    history.RootKey = hkCurrentUser;
    history.Key = key_;
    history.MaxListLength = kMaxFiles;
    history.Store = &store_;
    history.LoadHistory();
    std::vector<std::string> files = std::move(history.Items);
    // Walks pending_ from its oldest end, so the newest lands on top: pending {b, a} over stored
    // {c} gives {a, c}, then {b, a, c}.
    for (auto file = pending_.rbegin(); file != pending_.rend(); ++file) files = WithOnTop(std::move(files), *file);
    return std::vector<TFileName>(files.begin(), files.end());
}

void TRecentFiles::Add(const TFileName& fileName) {
    pending_ = WithOnTop(std::move(pending_), fileName.Bytes());
    WritePending(false);
}

void TRecentFiles::Flush() { WritePending(true); }

bool TRecentFiles::WritePending(bool wait) {
    if (pending_.empty()) return true;
    std::optional<TRegistryStore::TNoWait> noWait;
    // When the caller does not wait, the guard is held for the whole write below and is released
    // on return.
    if (!wait) noWait.emplace(store_);
    try {
        TRegistry reg(store_);
        if (!reg.OpenKey('\\' + key_, true)) {
            // Without a recorded failure the open just reports false, and pending_ is kept.
            if (const ESettingsWriteError* failure = reg.OpenFailure())
                throw ERegistryException::FailedToSetData(TMRUHistory::ValueName(0), *failure);
            return false;
        }
        // What another copy of the program added since is kept.
        reg.UpdateList("MRU_", kMaxFiles, [this](std::vector<std::string> stored) {
            for (auto file = pending_.rbegin(); file != pending_.rend(); ++file)
                stored = WithOnTop(std::move(stored), *file);
            return stored;
        });
    } catch (const ESettingsError&) {
        // Flush passes the error on; Add swallows it and keeps pending_.
        if (wait) throw;
        return false;  // kept for the next change or the close
    }
    // Cleared only after a successful write, so a failed one leaves the names for the next Add or
    // Flush.
    pending_.clear();
    return true;
}

}  // namespace orbelin
