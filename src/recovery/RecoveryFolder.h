#pragma once
// The folder of recovery journals, and what the journals in it say: whose file
// each one is, when it was last written, and whether the program writing it
// still runs (it holds the journal's lock) or ended without cleaning up (an
// orphan, whose edits can be recovered). A journal the user chose not to
// recover is set aside under "<name>.discarded-<time>" and removed a week
// later, never deleted at once.
//
// Only a folder that is really a folder (not a link to one) and belongs to
// this user is trusted, and only journals in it that are regular files of the
// user's own: anything else may have been planted by another user. Such a
// folder is neither read nor changed; Problem says why. POSIX, no Qt.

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

// Empty when folder may be used for journals: it does not exist yet, or it is
// a folder of this user's own (not a symbolic link) whose every "*.journal"
// is a regular file of the user's own; otherwise the reason, in words. With
// makePrivate, a folder that passes is made private to the user (through the
// folder opened, never through a link).
std::string CheckRecoveryFolder(const std::filesystem::path& folder, bool makePrivate = false);
// Creates the folder where it is missing and checks it as above, made private.
std::string SecureRecoveryFolder(const std::filesystem::path& folder);

struct TJournalInfo {
    std::filesystem::path File;
    TJournalHeader Header;  // empty when Damaged
    bool Damaged = false;   // its header cannot be read: nothing in it can be recovered
    std::int64_t WrittenNs = 0;  // last written
    std::uint64_t Size = 0;      // bytes
    bool Live = false;           // a running program holds it
};

class TRecoveryFolder {
public:
    static constexpr std::int64_t kKeepSetAsideSeconds = 7 * 24 * 3600;

    explicit TRecoveryFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& Path() const { return folder_; }

    // Every journal, newest first; those whose header cannot be read are
    // Damaged. None when the folder is not to be trusted (Problem).
    std::vector<TJournalInfo> Journals() const;
    // Why the folder was not read at the last look, or empty.
    const std::string& Problem() const { return problem_; }
    // The orphans among them (damaged ones too); of fileName only when it is
    // given (never damaged ones).
    std::vector<TJournalInfo> Orphans() const;
    std::vector<TJournalInfo> OrphansOf(const std::string& fileName) const;
    // Live journals of fileName written by other processes.
    std::vector<TJournalInfo> LiveOf(const std::string& fileName) const;

    // Renames the journal to "<name>.discarded-<time>" and returns that name
    // (empty when it could not be renamed or the folder is not trusted).
    std::filesystem::path SetAside(const std::filesystem::path& journal, std::time_t now) const;
    // Removes what was set aside more than a week before now.
    void RemoveOldSetAside(std::time_t now) const;

    // The whole journal (empty when it cannot be read).
    static std::string ReadAll(const std::filesystem::path& journal);

private:
    std::filesystem::path folder_;
    mutable std::string problem_;
};

}  // namespace orbelin
