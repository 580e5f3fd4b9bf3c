#pragma once
// Where the keyword files ("rplkeys.tok", "asmkeys.tok") are looked for, so
// that an editor started from the desktop's menu (current folder: home) still
// finds them. The current folder comes first, exactly as a bare name is looked
// up; only a name that is not there is looked for next in
//   $XDG_DATA_HOME/orbelin (default ~/.local/share/orbelin),
//   each folder of $XDG_DATA_DIRS + /orbelin (default /usr/local/share, /usr/share),
//   ../share/orbelin beside the running program (its installed data folder).
// This only chooses the name to read; reading stays with KeywordFile.h.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orbelin {

// Reads an environment variable; nullptr when it is not set.
using TEnvironment = std::function<const char*(const char* name)>;

// The folders after the current one, in search order. executable is the
// running program's file (empty: none known).
std::vector<std::filesystem::path> KeywordSearchFolders(const TEnvironment& environment,
                                                        const std::filesystem::path& executable);
// The same for this process: its environment and /proc/self/exe.
std::vector<std::filesystem::path> KeywordSearchFolders();

// The name itself when the current folder has it; otherwise the first folder's
// file of that name; when none has it, the name unchanged, so that the
// messages about a missing file name it as before.
std::string FindKeywordFile(const std::string& name, const std::vector<std::filesystem::path>& folders);

}  // namespace orbelin
