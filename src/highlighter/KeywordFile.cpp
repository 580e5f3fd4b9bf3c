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

std::string ReadFileBytes(const std::string& name) {
    TRegularFileRead read = ReadRegularFile(name);
    switch (read.status) {
        case TRegularFileRead::TStatus::Read: return std::move(read.bytes);
        case TRegularFileRead::TStatus::Missing: throw EFOpenError(name);
        default: throw EFOpenError(name, read.reason);
    }
}

std::vector<std::string> ReadKeywordFile(const std::string& name) {
    return SplitTextLines(ReadFileBytes(name));
}

}  // namespace orbelin
