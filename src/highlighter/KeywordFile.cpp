/*
 * Reads keyword files whole or block by block and splits them into lines by the rules of
 * KeywordFile.h. ReadFileBytes and TFileLines open files through the regular-file reader and share
 * ThrowUnlessRead, so both raise the same EFOpenError texts. TFileLines has two ways to read:
 * NextLine takes whole lines from a TLineBreaker fed with blocks, while NextPiece finds breaks
 * itself and keeps its own block position, CR carry-over and piece buffer. A reader has to stick
 * to one of the two, since they use different state.
 */
#include "highlighter/KeywordFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/RegularFile.h"
#include "common/TextLines.h"
#include "highlighter/HighlighterErrors.h"

namespace orbelin {

std::vector<std::string> SplitTextLines(std::string_view text) {
    const std::size_t nul = text.find('\0');
    // Bytes after the first NUL are cut before splitting, so they add no lines.
    if (nul != std::string_view::npos) text = text.substr(0, nul);

    // A file's last line break ends its last line rather than starting another.
    std::vector<std::string> lines = SplitLines(text);
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

bool KeywordFileExists(const std::string& name) {
    // A name with a NUL in it cannot reach the file system unchanged.
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(name, ec);
    if (ec) return false;
    // The status follows symbolic links, so a link to a file counts and a link to a folder does
    // not; a failed status counts as absent.
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

namespace {

void ThrowUnlessRead(const std::string& name, const TRegularFileRead& read) {
    switch (read.status) {
        case TRegularFileRead::TStatus::Read: return;
        case TRegularFileRead::TStatus::Missing: throw EFOpenError(name);
        // Any status other than Read or Missing raises the error with the reader's reason appended
        // as a sentence of its own.
        default: throw EFOpenError(name, read.reason);
    }
}

}  // namespace

std::string ReadFileBytes(const std::string& name) {
    TRegularFileRead read = ReadRegularFile(name);
    ThrowUnlessRead(name, read);
    return std::move(read.bytes);
}

TFileLines::TFileLines(const std::string& name)
    : name_(name), file_(std::make_unique<TRegularFileBlocks>(name)), breaker_(std::make_unique<TLineBreaker>()) {
    ThrowUnlessRead(name_, file_->Result());
}

TFileLines::~TFileLines() = default;

std::uint64_t TFileLines::Size() const { return file_->Size(); }

const std::string* TFileLines::NextLine() {
    while (!ended_) {
        if (const std::string* line = breaker_->NextLine()) return line;
        const std::string_view block = file_->Next();
        if (!block.empty()) {
            bytesRead_ += block.size();
            breaker_->Feed(block);
            continue;
        }
        // An empty block means the file ended or reading failed; the read result tells which, and
        // a failure throws before ended_ is set.
        ThrowUnlessRead(name_, file_->Result());
        ended_ = true;
        // As in SplitTextLines, the last break ends the last line rather than
        // starting another.
        const std::string& rest = breaker_->Finish();
        if (!rest.empty()) return &rest;
    }
    return nullptr;
}

const std::string* TFileLines::NextPiece(std::size_t maxPiece, bool& lineEnds) {
    // A limit of 0 is treated as 1, so each call makes progress.
    if (maxPiece == 0) maxPiece = 1;
    // The piece is cleared only on the next call, which keeps the pointer handed out last time
    // valid until then.
    if (pieceHandedOut_) {
        piece_.clear();
        pieceHandedOut_ = false;
    }
    auto handOut = [&](bool ends) {
        lineEnds = ends;
        inLine_ = !ends;
        pieceHandedOut_ = true;
        return &piece_;
    };
    for (;;) {
        if (blockPos_ >= block_.size()) {
            if (ended_) return nullptr;
            block_ = file_->Next();
            blockPos_ = 0;
            bytesRead_ += block_.size();
            if (block_.empty()) {
                ThrowUnlessRead(name_, file_->Result());
                ended_ = true;
                // As in SplitTextLines, the last break ends the last line
                // rather than starting another.
                if (!piece_.empty() || inLine_) return handOut(true);
                return nullptr;
            }
            if (crPending_) {
                crPending_ = false;
                // A CR that ended the last block and an LF that starts this one form a single
                // break: "ab\r" then "\ncd" yields "ab" and then "cd".
                if (block_[0] == '\n') blockPos_ = 1;
                continue;
            }
        }
        const TLineBreak b = FindLineBreak(block_, blockPos_);
        if (b.At == block_.size()) {
            // When no break is in the rest of the block, this takes only what still fits in the
            // piece; the remainder stays for the next piece.
            const std::size_t room = maxPiece > piece_.size() ? maxPiece - piece_.size() : 0;
            const std::size_t take = std::min(room, block_.size() - blockPos_);
            piece_.append(block_.substr(blockPos_, take));
            blockPos_ += take;
            if (piece_.size() >= maxPiece) return handOut(false);
            continue;
        }
        piece_.append(block_.substr(blockPos_, b.At - blockPos_));
        blockPos_ = b.Next;
        if (blockPos_ == block_.size() && b.Next - b.At == 1 && block_[b.At] == '\r') crPending_ = true;
        return handOut(true);
    }
}

std::vector<std::string> ReadKeywordFile(const std::string& name) {
    return SplitTextLines(ReadFileBytes(name));
}

}  // namespace orbelin
