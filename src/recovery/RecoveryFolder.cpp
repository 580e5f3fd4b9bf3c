/*
 * Lists and tends the journals in one recovery folder. CheckRecoveryFolder runs before each
 * listing, set-aside and clean-up, and its reason is kept in problem_, so a folder that is a link,
 * belongs to another user or holds a foreign journal is never read or changed. Journals reads each
 * journal's header and tests its lock to tell a running writer's journal from an orphan. Orphans,
 * OrphansOf and LiveOf all filter that one list. Journals set aside are renamed with a UTC stamp,
 * which RemoveOldSetAside later reads back to decide their age.
 */
#include "recovery/RecoveryFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orbelin {

namespace {

constexpr const char* kSuffix = ".journal";
// Appended after the whole journal name, so "1-2.journal" becomes "1-2.journal.discarded-<stamp>",
// which no longer ends in kSuffix and is not listed as a journal again.
constexpr const char* kSetAside = ".discarded-";

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The header of a journal: read from its first bytes (a header is small).
bool ReadHeader(int fd, TJournalHeader& header) {
    // A file shorter than this makes pread return 0, which ends the loop; only the bytes actually
    // read are handed to ReadJournal, and only its Header is used.
    std::string bytes(64 * 1024, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    TJournalContents contents = ReadJournal(bytes);
    if (!contents.Header) return false;
    header = std::move(*contents.Header);
    return true;
}

// The stamp is in UTC and has a fixed width, and ParseTimeStamp reads it back with timegm, so a
// round trip does not depend on the local time zone.
std::string TimeStamp(std::time_t t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

bool ParseTimeStamp(const std::string& text, std::time_t& t) {
    std::tm tm{};
    const char* end = ::strptime(text.c_str(), "%Y%m%dT%H%M%SZ", &tm);
    // Trailing text after the stamp is refused, so a name with anything after its stamp is never
    // taken for a set-aside journal.
    if (end == nullptr || *end != '\0') return false;
    t = ::timegm(&tm);
    return true;
}

}  // namespace

std::filesystem::path DefaultRecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // XDG_STATE_HOME is used only when it is an absolute path; an empty or relative value falls
    // back to HOME, and with no HOME the path starts at "/".
    if (state != nullptr && state[0] == '/') return std::filesystem::path(state) / "orbelin" / "recovery";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/") / ".local" / "state" / "orbelin" / "recovery";
}

// A folder that does not exist yet is no problem: there is nothing in it to list. With O_NOFOLLOW
// the open fails on a link, and lstat then tells the link case apart from other errors.
std::string CheckRecoveryFolder(const std::filesystem::path& folder, bool makePrivate) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return {};
        struct stat st;
        if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return "it is a symbolic link, not a folder of your own";
        return std::strerror(error);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return std::strerror(error);
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        return "it belongs to another user";
    }
    std::string problem;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // listed while fd stays open for fstatat and fchmod.
    const int listed = ::dup(fd);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        problem = std::strerror(errno);
        if (listed >= 0) ::close(listed);
    } else {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (!EndsWith(name, kSuffix)) continue;
            struct stat journal;
            if (::fstatat(fd, name.c_str(), &journal, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
            // A folder of that name is no journal and is never opened as one.
            if (S_ISDIR(journal.st_mode) && journal.st_uid == ::geteuid()) continue;
            // A single foreign or non-regular entry named like a journal refuses the whole folder.
            if (!S_ISREG(journal.st_mode) || journal.st_uid != ::geteuid()) {
                problem = name + " in it is not a file of yours";
                break;
            }
        }
        ::closedir(dir);
    }
    // Runs only when group or other bits are set and nothing else was found: mode 0755 becomes
    // 0700, while 0700 needs no call.
    if (problem.empty() && makePrivate && (st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        problem = std::strerror(errno);
    ::close(fd);
    return problem;
}

std::string SecureRecoveryFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // A link at the folder's place counts as there: it is refused below.
    std::filesystem::create_directories(folder, ec);
    if (ec) return ec.message();
    return CheckRecoveryFolder(folder, true);
}

std::vector<TJournalInfo> TRecoveryFolder::Journals() const {
    std::vector<TJournalInfo> journals;
    // Reset on every call, so a cleared problem clears the reason too.
    problem_ = CheckRecoveryFolder(folder_);
    if (!problem_.empty()) return journals;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path file = it->path();
        if (!EndsWith(file.filename().string(), kSuffix)) continue;
        // O_NONBLOCK keeps a FIFO with a journal's name from blocking the open; fstat then drops
        // it because it is not a regular file.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        TJournalInfo info;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        // A journal whose header cannot be read is listed all the same, so
        // that it can be set aside like any other instead of lying there.
        info.Damaged = !ReadHeader(fd, info.Header);
        info.File = file;
        info.Size = static_cast<std::uint64_t>(st.st_size);
        info.WrittenNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        // The writer holds an exclusive lock for as long as it runs; a shared
        // one is refused then (also within this process: the lock belongs to
        // the writer's own open file). The process id alone would not do: an
        // ended program's id may have been given to another since.
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) info.Live = true;
        ::close(fd);
        journals.push_back(std::move(info));
    }
    // Newest first, by time of last write.
    std::sort(journals.begin(), journals.end(),
              [](const TJournalInfo& a, const TJournalInfo& b) { return a.WrittenNs > b.WrittenNs; });
    return journals;
}

std::vector<TJournalInfo> TRecoveryFolder::Orphans() const {
    std::vector<TJournalInfo> journals = Journals();
    std::erase_if(journals, [](const TJournalInfo& j) { return j.Live; });
    return journals;
}

std::vector<TJournalInfo> TRecoveryFolder::OrphansOf(const std::string& fileName) const {
    std::vector<TJournalInfo> journals = Orphans();
    // A damaged journal has no FileName to match, so it is left out here.
    std::erase_if(journals, [&](const TJournalInfo& j) { return j.Damaged || j.Header.FileName != fileName; });
    return journals;
}

std::vector<TJournalInfo> TRecoveryFolder::LiveOf(const std::string& fileName) const {
    std::vector<TJournalInfo> journals = Journals();
    std::erase_if(journals, [&](const TJournalInfo& j) {
        // This process's own journals are excluded by their header's ProcessId.
        return !j.Live || j.Damaged || j.Header.FileName != fileName || j.Header.ProcessId == ::getpid();
    });
    return journals;
}

std::filesystem::path TRecoveryFolder::SetAside(const std::filesystem::path& journal, std::time_t now) const {
    problem_ = CheckRecoveryFolder(folder_);
    if (!problem_.empty()) return {};
    const std::filesystem::path target = journal.string() + kSetAside + TimeStamp(now);
    std::error_code ec;
    // A failed rename gives an empty path and leaves problem_ empty.
    std::filesystem::rename(journal, target, ec);
    return ec ? std::filesystem::path() : target;
}

void TRecoveryFolder::RemoveOldSetAside(std::time_t now) const {
    problem_ = CheckRecoveryFolder(folder_);
    if (!problem_.empty()) return;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t at = name.rfind(kSetAside);
        std::time_t when = 0;
        if (at == std::string::npos || !ParseTimeStamp(name.substr(at + std::char_traits<char>::length(kSetAside)), when))
            continue;
        // A stamp in the future gives a negative age, so that file is kept.
        if (now - when > kKeepSetAsideSeconds) {
            std::error_code removeError;
            std::filesystem::remove(it->path(), removeError);
        }
    }
}

std::string TRecoveryFolder::ReadAll(const std::filesystem::path& journal) {
    // Read in binary mode, so the bytes come back exactly as written.
    std::ifstream in(journal, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace orbelin
