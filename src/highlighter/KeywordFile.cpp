#include "highlighter/KeywordFile.h"

#include <filesystem>
#include <system_error>

#include "common/RegularFile.h"
#include "highlighter/HighlighterErrors.h"

namespace orbelin {

std::vector<std::string> SplitTextLines(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);

    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        lines.emplace_back(text.substr(start, end - start));
        if (end == n) break;
        start = end + ((text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ? 2 : 1);
    }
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
