/*
 * Implements the file-naming rules the library uses: which names are sources by their extension, a
 * file's stat identity, the normalized absolute path the index keys on, a path's folder, the
 * library files listed directly in one folder, and how an INCLUDE name resolves to an existing
 * file. Every existence check goes through RegularFileStamp, which follows links and accepts only
 * regular files.
 */
#include "library/LibraryFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/AsciiCase.h"

namespace orbelin {

const std::vector<std::string>& LibraryExtensions() {
    static const std::vector<std::string> extensions = {"s", "sou", "hp", "h", "a", "asm"};
    return extensions;
}

// Only the last path component is looked at. A name with no dot, or whose only dot is its first
// character (".s"), has no extension. Only the name's side is lowered, since the table is lower
// case: "MAIN.S" fits, and "a.tar.S" fits through its last dot.
bool IsLibraryFileName(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    for (const std::string& e : LibraryExtensions()) {
        if (e.size() == extension.size() &&
            std::equal(e.begin(), e.end(), extension.begin(), [](char a, char b) { return a == AsciiLower(b); }))
            return true;
    }
    return false;
}

// stat follows links, so a link to a file gives the target's identity. An empty path, a failed
// stat, or anything that is not a regular file gives the default stamp.
TFileStamp RegularFileStamp(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    TFileStamp stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<std::uint64_t>(st.st_dev);
    stamp.Inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.Size = static_cast<std::uint64_t>(st.st_size);
    // Nanoseconds: the seconds times a billion, plus the nanosecond part.
    stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// When the absolute path cannot be formed, the path is normalized as given. A trailing slash is
// dropped except on "/" itself: "./a/../b/" from /w gives "/w/b".
std::string LibraryPath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    std::string normal = absolute.lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// Only '/' splits: "b.s" gives ".", "/b.s" gives "/", and "/a/b.s" gives "/a".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::vector<std::string> LibraryFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    // The unique_ptr closes the folder on every return.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return files;
    // The root already ends in a slash, so it gets no second one.
    const std::string prefix = folder == "/" ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!IsLibraryFileName(name)) continue;
        // Links are followed, and a file whose kind the folder does not tell is asked.
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        std::string path = prefix + std::string(name);
        if (entry->d_type != DT_REG && !RegularFileStamp(path).Exists) continue;
        files.push_back(std::move(path));
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ResolveInclude(std::string_view name, const std::string& includingFile, const std::string& documentFolder) {
    // A name with a NUL byte is refused, because the C string handed to stat would end early.
    if (name.empty() || name.find('\0') != std::string_view::npos) return {};
    const std::string written(name);
    if (written.front() == '/') return RegularFileStamp(written).Exists ? LibraryPath(written) : std::string();
    // The including file's folder is tried before the document's folder; an empty documentFolder
    // is skipped.
    for (const std::string& folder : {FolderOf(includingFile), documentFolder}) {
        if (folder.empty()) continue;
        const std::string path = LibraryPath(folder + "/" + written);
        if (RegularFileStamp(path).Exists) return path;
    }
    return {};
}

}  // namespace orbelin
