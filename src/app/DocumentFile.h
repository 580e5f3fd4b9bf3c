#pragma once
// Reading and writing a document's file as raw bytes. The conversion between
// bytes and lines belongs to the editor; this is only about getting the bytes
// to and from the disk without ever losing the user's previous copy.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/FileName.h"
#include "common/FileWrite.h"
#include "highlighter/HighlighterErrors.h"  // EFOpenError, "Cannot open file %s"

namespace orbelin {

// "Cannot create file %s": the file could not even be started. A failed write
// adds the system's reason after the name.
class EFCreateError : public std::runtime_error {
public:
    explicit EFCreateError(const std::string& fileName) : std::runtime_error("Cannot create file " + fileName) {}
    EFCreateError(const std::string& fileName, const std::string& reason)
        : std::runtime_error("Cannot create file " + fileName + ": " + reason) {}
};

// "Stream write error": writing stopped part-way. A failed write names the
// file and the system's reason after it ("Stream write error. /x/a.s: No space
// left on device").
class EWriteError : public std::runtime_error {
public:
    EWriteError() : std::runtime_error("Stream write error") {}
    EWriteError(const std::string& fileName, const std::string& reason)
        : std::runtime_error("Stream write error. " + fileName + ": " + reason) {}
};

// The error box's text for a file write that failed (see the two above).
inline std::string FileWriteErrorText(const std::string& fileName, const EFileWriteFailure& failure) {
    if (failure.Stage() == EFileWriteFailure::TStage::Start) return EFCreateError(fileName, failure.Reason()).what();
    return EWriteError(fileName, failure.Reason()).what();
}
// A document's text as read: the file's bytes up to its first NUL.
struct TDocumentText {
    std::string bytes;
    bool cutAtNul = false;  // a NUL ended the text before the end of the file
};

// Called while a long read goes on with the bytes read so far and the file's
// size; returning false cancels the read.
using TReadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;
constexpr std::uint64_t kReadProgressFrom = 32u << 20;

// Reads the file up to its first NUL. Only a regular file is read (a folder,
// device, FIFO or socket is refused without blocking), and never one whose text
// cannot fit in the memory available. Files of at least progressFrom bytes
// report to `progress`; nothing comes back when it cancelled. Throws EFOpenError
// ("Cannot open file %s", then the reason unless the file is simply missing).
std::optional<TDocumentText> ReadDocumentFile(const TFileName& fileName, const TReadProgress& progress = {},
                                              std::uint64_t progressFrom = kReadProgressFrom);

// Writes the bytes so that a failure at any point (full disk, size limit, a
// crash, a kill) leaves the previous file as it was, and the file stays the
// same file: owner, group, mode, extended attributes and hard links kept (see
// WriteFileSafely). A symbolic link stays a link: the file it names is written.
// Throws EFCreateError when the file cannot be created or opened for writing,
// EWriteError when writing stops part-way; both name the file and the system's
// reason.
// A file that another program deleted or moved away since it was read is made
// anew with `recreate`'s mode and, where allowed, owner (see FileIdentity).
void WriteDocumentFile(const TFileName& fileName, const std::string& bytes,
                       const std::optional<TFileIdentity>& recreate = std::nullopt);
// The same with bytes that come piece by piece and a progress for a long
// write (see TFileWriteOptions::progress); false when it cancelled the write,
// which then changed nothing.
bool WriteDocumentFile(const TFileName& fileName, TByteSource& bytes, const std::optional<TFileIdentity>& recreate,
                       const std::function<bool(std::uint64_t done, std::uint64_t total, bool mayCancel)>& progress);

// The mode, owner and group of the regular file of that name, if there is one.
std::optional<TFileIdentity> FileIdentity(const TFileName& fileName);

}  // namespace orbelin
