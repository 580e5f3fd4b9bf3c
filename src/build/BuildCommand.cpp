#include "build/BuildCommand.h"

#include <unistd.h>

namespace orbelin {

std::string ShellQuote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

namespace {

// Inside "...": only $, `, " and \ keep a meaning, and a backslash takes it away.
std::string DoubleQuoteEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '$' || c == '`' || c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

enum class TQuote { None, Single, Double };

}  // namespace

std::string ExpandPlaceholders(std::string_view command, const std::string& filePath) {
    const std::filesystem::path path(filePath);
    const std::string folder = path.parent_path().string();
    const std::string stem = path.stem().string();

    std::string result;
    result.reserve(command.size() + 2 * filePath.size());
    TQuote quote = TQuote::None;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '%' && i + 1 < command.size()) {
            const char p = command[i + 1];
            const std::string* value = p == 'f' ? &filePath : p == 'd' ? &folder : p == 'n' ? &stem : nullptr;
            if (value != nullptr) {
                switch (quote) {
                case TQuote::None: result += ShellQuote(*value); break;
                // Close the user's quote, add the word, open it again.
                case TQuote::Single: result += '\'' + ShellQuote(*value) + '\''; break;
                case TQuote::Double: result += DoubleQuoteEscape(*value); break;
                }
                ++i;
                continue;
            }
            if (p == '%') {
                result += '%';
                ++i;
                continue;
            }
        }
        result += c;
        // Follow the shell's quoting, so that a placeholder is quoted for where it stands.
        if (quote == TQuote::Single) {
            if (c == '\'') quote = TQuote::None;
        } else if (c == '\\' && i + 1 < command.size()) {
            result += command[++i];
        } else if (quote == TQuote::Double) {
            if (c == '"') quote = TQuote::None;
        } else if (c == '\'') {
            quote = TQuote::Single;
        } else if (c == '"') {
            quote = TQuote::Double;
        }
    }
    return result;
}

std::string ResolveChecker(const std::string& command, const std::filesystem::path& programFolder) {
    const std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) return command;
    const std::string_view name(kCheckerName);
    if (command.compare(start, name.size(), name) != 0) return command;
    const std::size_t after = start + name.size();
    if (after < command.size() && command[after] != ' ' && command[after] != '\t' && command[after] != '\n')
        return command;
    if (programFolder.empty()) return command;
    const std::filesystem::path beside = programFolder / kCheckerName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(beside, error) || ::access(beside.c_str(), X_OK) != 0) return command;
    return command.substr(0, start) + ShellQuote(beside.string()) + command.substr(after);
}

}  // namespace orbelin
