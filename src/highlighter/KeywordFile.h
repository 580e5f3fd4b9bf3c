#pragma once
// Reading keyword files ("rplkeys.tok", "asmkeys.tok"): plain 8-bit text, one
// keyword per line, taken byte for byte. A line ends at CR LF, LF or CR; a last
// line without a break still counts, a break at the very end adds no line; a NUL
// ends the content. Lines are never trimmed, skipped or case-changed: an entry
// with a blank in it simply never matches a word.
//
// The completion list reads the same files, so it uses these readers too.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orbelin {

class TRegularFileBlocks;
class TLineBreaker;

// The lines of text by the rules above; no lines for empty text.
std::vector<std::string> SplitTextLines(std::string_view text);

// Whether name is something a keyword file can be read from: it exists and is
// not a folder.
bool KeywordFileExists(const std::string& name);

// The content of the file up to its first NUL (see common/RegularFile.h: only
// a regular file is read, never one too large for the memory available).
// Throws EFOpenError naming the file when it cannot be opened or read, with the
// reason unless the file is simply missing.
std::string ReadFileBytes(const std::string& name);

// A file's lines by the rules of SplitTextLines, read block by block and handed
// out one at a time, so that only the line being read is held. The file is
// opened as ReadFileBytes opens it, at construction, which throws as
// ReadFileBytes does; NextLine throws EFOpenError when reading fails.
class TFileLines {
public:
    explicit TFileLines(const std::string& name);
    ~TFileLines();
    TFileLines(const TFileLines&) = delete;
    TFileLines& operator=(const TFileLines&) = delete;
    // The next line, valid until the next call; nullptr after the last.
    const std::string* NextLine();
    // The file's size, and how many of its bytes have been read so far (for
    // progress).
    std::uint64_t Size() const;
    std::uint64_t BytesRead() const { return bytesRead_; }
    // The lines in pieces of about maxPiece bytes at most (a line that is
    // longer comes in several, lineEnds false for all but its last), so that
    // not even a long line is held whole: the next piece, valid until the
    // next call; nullptr after the last line. A reader uses NextLine or
    // NextPiece, not both.
    const std::string* NextPiece(std::size_t maxPiece, bool& lineEnds);

private:
    std::string name_;
    std::unique_ptr<TRegularFileBlocks> file_;
    std::unique_ptr<TLineBreaker> breaker_;
    std::uint64_t bytesRead_ = 0;
    bool ended_ = false;
    // NextPiece: the block being read, the piece handed out or being filled.
    std::string_view block_;
    std::size_t blockPos_ = 0;
    std::string piece_;
    bool pieceHandedOut_ = false;
    bool inLine_ = false;     // pieces of an unfinished line went out
    bool crPending_ = false;  // the last block ended with a CR: an LF next is part of its break
};

// ReadFileBytes split into lines.
std::vector<std::string> ReadKeywordFile(const std::string& name);

}  // namespace orbelin
