#include "highlighter/KeywordFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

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
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    if (name.find('\0') != std::string::npos) throw EFOpenError(name);
    std::unique_ptr<std::FILE, Closer> file(std::fopen(name.c_str(), "rb"));
    if (!file) throw EFOpenError(name);

    std::string content;
    char chunk[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        content.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file.get())) throw EFOpenError(name);
    return content;
}

std::vector<std::string> ReadKeywordFile(const std::string& name) {
    return SplitTextLines(ReadFileBytes(name));
}

}  // namespace orbelin
