/*
 * Works out where keyword files are looked for: the XDG data folders, then a share folder beside
 * the running program. It also picks the first existing file. The environment is read through an
 * injected function, so the search order can be built from any set of variables. The no-argument
 * overload feeds in the process environment and the path of /proc/self/exe.
 */
#include "highlighter/KeywordFileSearch.h"

#include <cstdlib>
#include <string_view>

#include "highlighter/KeywordFile.h"

namespace orbelin {

namespace {

constexpr const char* kDataSubfolder = "orbelin";

// The XDG rules: an unset or empty variable, or a relative folder, counts as not given.
bool IsGivenFolder(const char* value) { return value != nullptr && value[0] == '/'; }

}  // namespace

std::vector<std::filesystem::path> KeywordSearchFolders(const TEnvironment& environment,
                                                        const std::filesystem::path& executable) {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = environment("XDG_DATA_HOME");
    const char* home = environment("HOME");
    // XDG_DATA_HOME wins over HOME, and only one of the two adds a folder.
    if (IsGivenFolder(dataHome)) {
        folders.emplace_back(std::filesystem::path(dataHome) / kDataSubfolder);
    } else if (IsGivenFolder(home)) {
        folders.emplace_back(std::filesystem::path(home) / ".local/share" / kDataSubfolder);
    }

    const char* dataDirs = environment("XDG_DATA_DIRS");
    const std::string_view dirs =
        dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share/:/usr/share/";
    // Using <= also visits a final empty entry after a trailing colon; empty and relative entries
    // fail IsGivenFolder, so "/a::b:" adds only /a/orbelin.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string_view::npos) end = dirs.size();
        const std::string dir(dirs.substr(start, end - start));
        if (IsGivenFolder(dir.c_str())) folders.emplace_back(std::filesystem::path(dir) / kDataSubfolder);
        start = end + 1;
    }

    if (!executable.empty()) {
        // For /usr/bin/orbelin this gives /usr/share/orbelin.
        folders.emplace_back((executable.parent_path() / ".." / "share" / kDataSubfolder).lexically_normal());
    }
    return folders;
}

std::vector<std::filesystem::path> KeywordSearchFolders() {
    std::error_code ec;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the executable is left unknown and no folder is derived from it.
    if (ec) executable.clear();
    return KeywordSearchFolders([](const char* name) { return std::getenv(name); }, executable);
}

std::string FindKeywordFile(const std::string& name, const std::vector<std::filesystem::path>& folders) {
    if (KeywordFileExists(name)) return name;
    for (const auto& folder : folders) {
        // An absolute name stays itself when joined to a folder, so only relative names gain
        // anything from the folders.
        const std::string candidate = (folder / name).string();
        if (KeywordFileExists(candidate)) return candidate;
    }
    return name;
}

}  // namespace orbelin
