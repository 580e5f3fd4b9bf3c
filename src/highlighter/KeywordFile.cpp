#include "highlighter/KeywordFile.h"

#include <filesystem>
#include <system_error>

#include "common/RegularFile.h"
#include "common/TextLines.h"
#include "highlighter/HighlighterErrors.h"

namespace orbelin {

std::vector<std::string> SplitTextLines(std::string_view text) {
    const std::size_t nul = text.find('\0');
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
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

namespace {

void ThrowUnlessRead(const std::string& name, const TRegularFileRead& read) {
    switch (read.status) {
        case TRegularFileRead::TStatus::Read: return;
        case TRegularFileRead::TStatus::Missing: throw EFOpenError(name);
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
        ThrowUnlessRead(name_, file_->Result());
        ended_ = true;
        // As in SplitTextLines, the last break ends the last line rather than
        // starting another.
        const std::string& rest = breaker_->Finish();
        if (!rest.empty()) return &rest;
    }
    return nullptr;
}

std::vector<std::string> ReadKeywordFile(const std::string& name) {
    return SplitTextLines(ReadFileBytes(name));
}

}  // namespace orbelin
