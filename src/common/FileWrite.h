#pragma once
// Putting new bytes into a file so that no failure loses the old ones.
//
// WriteFileSafely writes the whole text to a new file beside the target, syncs
// it, gives it the target's owner, group, extended attributes (ACLs included)
// and every mode bit, renames it over the target and syncs the folder. A
// failure at any step, or a process killed at any moment, leaves the old file
// as it was (at worst a hidden ".<name>.<pid>-<random>" file stays behind
// after a kill; the next save of that file removes it). Where a new file
// could not be the same file as the old one (hard links, an owner or
// attributes that cannot be given to it, a folder where no file can be
// created), the file is written in place instead: a fresh copy of its old
// bytes is kept first (in "<name>~save" beside it, or only in memory when
// nothing can be created there), the new ones written, synced and read back,
// and on any failure the old bytes go back. A "<name>~save" that is already
// there was left by a save that a crash interrupted (it may be the only whole
// copy of the file): no save replaces or removes it, and that save keeps its
// own copy in memory only (InterruptedSaveCopy finds it).
// Names of any legal length get the same care: the temporary's and the
// copy's names are cut to fit the folder's limit (the copy's kept apart by a
// digest of the whole name). Only regular files are written: a pipe, a device
// or a socket is refused at once, never opened. Symbolic links are followed:
// the file a link names is the one written, and the link stays.
//
// The bytes may come piece by piece (TByteSource): a long text is written in
// blocks from where it lies, never joined into one string first. A long save
// reports its progress; where the old file stays whole until the very end
// (the new file beside it) the progress may cancel it, and the old file is
// then left exactly as it was. Writing in place cannot stop half-way without
// harm, so there the progress is told that it cannot cancel.
//
// With keepChangesMeanwhile, the file's identity (device, inode, size,
// modification and change times) is checked again just before the new bytes
// take its place (the rename, or the first write in place): a file that
// another program changed, replaced or created meanwhile is left as it is,
// and the new bytes go beside it as "<name>.orbelin-<time>" instead
// (EFileChangedMeanwhile names it).
//
// Plain POSIX, no Qt, so that every layer writes its files the same way.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/ByteSource.h"

namespace orbelin {

class EFileWriteFailure : public std::runtime_error {
public:
    enum class TStage {
        Start,  // nothing could be written: the file cannot be created or opened
        Write,  // writing began and stopped part-way (full disk, size limit, I/O error)
    };
    EFileWriteFailure(TStage stage, int error, const std::filesystem::path& file);
    // With a reason in words where the system has no error number for it.
    EFileWriteFailure(TStage stage, int error, const std::filesystem::path& file, std::string reason);
    TStage Stage() const { return stage_; }
    int Error() const { return error_; }
    // The system's explanation, e.g. "No space left on device".
    std::string Reason() const;

private:
    TStage stage_;
    int error_;
    std::string reason_;
};

// The file changed while the new bytes were being written: they were kept
// beside it, under Kept(), and the file was left as the other program made it.
class EFileChangedMeanwhile : public std::runtime_error {
public:
    EFileChangedMeanwhile(const std::filesystem::path& file, std::filesystem::path kept);
    const std::filesystem::path& Kept() const { return kept_; }

private:
    std::filesystem::path kept_;
};

// What a file was: given back to a file made anew in its place.
struct TFileIdentity {
    mode_t mode = 0600;
    uid_t owner = 0;
    gid_t group = 0;
};

struct TFileWriteOptions {
    // Permissions of a file that does not exist yet; the umask applies.
    mode_t newFileMode = 0666;
    // For tests of interrupted writes: runs when the new text is safely in the
    // file beside the target, just before it takes the target's name.
    std::function<void()> beforeRename;
    // A file that is not there now but was (deleted or moved by another
    // program): the new one gets this mode, and the owner and group where the
    // writer may give them, instead of newFileMode.
    std::optional<TFileIdentity> recreate;
    // Told after each block with the bytes moved so far and in all (in place
    // these are the old bytes read and copied, then the new ones written and
    // read back), and whether a Cancel can still be honoured. Returning false
    // where mayCancel is set stops the save and leaves the old file as it was;
    // elsewhere it is not heard.
    std::function<bool(std::uint64_t done, std::uint64_t total, bool mayCancel)> progress;
    // See above: a change made by another program during the write keeps
    // both texts (EFileChangedMeanwhile).
    bool keepChangesMeanwhile = false;
};

// The file that writing to `path` really changes: symbolic links followed, also
// a link whose target does not exist yet. Relative links count from the link's
// folder.
std::filesystem::path ResolveLinks(const std::filesystem::path& path);

// The copy of its old bytes that an interrupted in-place save left beside the
// file path names (links followed): "<name>~save" (or its shortened form),
// when it is there as a regular file; empty otherwise.
std::filesystem::path InterruptedSaveCopy(const std::filesystem::path& path);

// Throws EFileWriteFailure (or EFileChangedMeanwhile, see above); the file then holds its old bytes (or, when it did
// not exist, does not exist). A file the writer may not write is a Start
// failure, also where the folder would let it be replaced. Returns false when
// the progress cancelled the save (the file then is as it was), else true.
bool WriteFileSafely(const std::filesystem::path& path, TByteSource& bytes, const TFileWriteOptions& options = {});
bool WriteFileSafely(const std::filesystem::path& path, std::string_view bytes,
                     const TFileWriteOptions& options = {});

}  // namespace orbelin
