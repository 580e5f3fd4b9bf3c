#pragma once
// Reading and writing a document's file as raw bytes. The conversion between
// bytes and lines belongs to the editor; this is only about getting the bytes
// to and from the disk without ever losing the user's previous copy.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <QString>

#include "highlighter/HighlighterErrors.h"  // EFOpenError, "Cannot open file %s"

namespace orbelin {

class EFCreateError : public std::runtime_error {
public:
    explicit EFCreateError(const std::string& fileName) : std::runtime_error("Cannot create file " + fileName) {}
};

class EWriteError : public std::runtime_error {
public:
    EWriteError() : std::runtime_error("Stream write error") {}
};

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
std::optional<TDocumentText> ReadDocumentFile(const QString& fileName, const TReadProgress& progress = {},
                                              std::uint64_t progressFrom = kReadProgressFrom);

// Writes the bytes to a new file beside the target and puts it in the target's
// place only once it is complete, so a failure part-way (full disk, quota, a
// crash) leaves the previous file as it was. The file keeps its permissions, and
// a symbolic link stays a link: the file it names is the one replaced.
// Throws EFCreateError when the file cannot be created (or an existing one may
// not be written), EWriteError when writing stops part-way.
void WriteDocumentFile(const QString& fileName, const std::string& bytes);

// The file that writing to fileName really replaces: symbolic links followed,
// also a link whose target does not exist yet.
QString ResolveSaveTarget(const QString& fileName);

}  // namespace orbelin
