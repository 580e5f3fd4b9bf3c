#pragma once
// The folder of recovery journals, and what the journals in it say: whose file
// each one is, when it was last written, and whether the program writing it
// still runs (it holds the journal's lock) or ended without cleaning up (an
// orphan, whose edits can be recovered). A journal the user chose not to
// recover is set aside under "<name>.discarded-<time>" and removed a week
// later, never deleted at once. POSIX, no Qt.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "recovery/JournalFormat.h"

namespace orbelin {

// "$XDG_STATE_HOME/orbelin/recovery", or "~/.local/state/orbelin/recovery"
// when XDG_STATE_HOME is unset or not an absolute path.
std::filesystem::path DefaultRecoveryFolder();

struct TJournalInfo {
    std::filesystem::path File;
    TJournalHeader Header;
    std::int64_t WrittenNs = 0;  // last written
    std::uint64_t Size = 0;      // bytes
    bool Live = false;           // a running program holds it
};

class TRecoveryFolder {
public:
    static constexpr std::int64_t kKeepSetAsideSeconds = 7 * 24 * 3600;

    explicit TRecoveryFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& Path() const { return folder_; }

    // Every journal whose header can be read, newest first.
    std::vector<TJournalInfo> Journals() const;
    // The orphans among them; of fileName only when it is given.
    std::vector<TJournalInfo> Orphans() const;
    std::vector<TJournalInfo> OrphansOf(const std::string& fileName) const;
    // Live journals of fileName written by other processes.
    std::vector<TJournalInfo> LiveOf(const std::string& fileName) const;

    // Renames the journal to "<name>.discarded-<time>".
    void SetAside(const std::filesystem::path& journal, std::time_t now) const;
    // Removes what was set aside more than a week before now.
    void RemoveOldSetAside(std::time_t now) const;

    // The whole journal (empty when it cannot be read).
    static std::string ReadAll(const std::filesystem::path& journal);

private:
    std::filesystem::path folder_;
};

}  // namespace orbelin
