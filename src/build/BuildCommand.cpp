/*
 * Rewrites the user's build command for /bin/sh and supplies the environment its placeholders
 * read. ExpandPlaceholders scans the command once and keeps a stack of shell contexts, so each %f,
 * %d or %n becomes a variable reference quoted for where it stands. PlaceholderEnvironment gives
 * the values those references read. ResolveChecker swaps a leading checker name for the quoted
 * path of the copy beside the program.
 */
#include "build/BuildCommand.h"

#include <unistd.h>

namespace orbelin {

// Example: it's becomes 'it'\''s'. The quote closes, an escaped ' follows, and a new quote opens,
// so the shell reads one word.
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

// Where the shell stands while it reads the command: the contexts it has
// entered and not yet left, innermost last.
enum class TContext {
    Plain,      // outside quotes: the command's top level
    Single,     // '...'
    Double,     // "..."
    Command,    // $( ... ), also $(( ... ))
    Backquote,  // `...`
    Brace,      // ${ ... }
};

// Whether a # at this point starts a comment: it begins a word.
bool StartsWord(std::string_view command, std::size_t i) {
    // A # at the very start, or after a blank or one of ; & | ( ), begins a word. In a#b it does
    // not, so it stays plain text.
    if (i == 0) return true;
    const char before = command[i - 1];
    return before == ' ' || before == '\t' || before == '\n' || before == ';' || before == '&' || before == '|' ||
           before == '(' || before == ')';
}

const char* VariableOf(char placeholder) {
    switch (placeholder) {
    case 'f': return kFileVariable;
    case 'd': return kFolderVariable;
    case 'n': return kNameVariable;
    default: return nullptr;
    }
}

}  // namespace

std::string ExpandPlaceholders(std::string_view command) {
    std::string result;
    result.reserve(command.size() + 32);
    // The stack starts with Plain, which nothing pops. Only a matching ', ", `, ) or } closes the
    // context it opened.
    std::vector<TContext> contexts{TContext::Plain};
    std::vector<int> parentheses;  // open ( inside each $( ... ), innermost last
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        const TContext context = contexts.back();
        const bool next = i + 1 < command.size();
        // Placeholders are tried before any context check, so they are replaced even inside '...'.
        // Only inside a comment, which is copied at once, do they stay as typed.
        if (c == '%' && next) {
            if (const char* variable = VariableOf(command[i + 1])) {
                // Inside "..." the user's quotes keep the value one word;
                // everywhere else it gets quotes of its own.
                if (context == TContext::Double)
                    result += std::string("${") + variable + '}';
                else
                    result += std::string("\"${") + variable + "}\"";
                ++i;
                continue;
            }
            if (command[i + 1] == '%') {
                result += '%';
                ++i;
                continue;
            }
        }
        result += c;
        if (context == TContext::Single) {
            if (c == '\'') contexts.pop_back();
            continue;
        }
        // The escaped character is copied with its backslash, so an escaped quote or backquote
        // never opens or closes a context.
        if (c == '\\') {
            if (next) result += command[++i];
            continue;
        }
        if (c == '$' && next && (command[i + 1] == '(' || command[i + 1] == '{')) {
            result += command[++i];
            // For $(( the first ( opens Command with a count of 0, and the second raises it to 1.
            // The first ) of )) lowers it to 0, and the second closes the context.
            if (command[i] == '(') {
                contexts.push_back(TContext::Command);
                parentheses.push_back(0);
            } else {
                contexts.push_back(TContext::Brace);
            }
            continue;
        }
        if (c == '`') {
            if (context == TContext::Backquote)
                contexts.pop_back();
            else
                contexts.push_back(TContext::Backquote);
            continue;
        }
        if (context == TContext::Double) {
            if (c == '"') contexts.pop_back();
            continue;
        }
        // Outside quotes, in a command substitution or a ${ }.
        if (c == '\'') {
            contexts.push_back(TContext::Single);
        } else if (c == '"') {
            contexts.push_back(TContext::Double);
        } else if (c == '#' && context != TContext::Brace && StartsWord(command, i)) {
            // A comment, to the end of its line, as typed.
            const std::size_t end = command.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? command.size() : end;
            result.append(command.substr(i + 1, stop - i - 1));
            // With i at the character before the newline, the loop's ++i lands on the newline,
            // which is copied and handled like any other character. With no newline, the loop
            // ends.
            i = stop - 1;
        } else if (context == TContext::Command && c == '(') {
            ++parentheses.back();
        } else if (context == TContext::Command && c == ')') {
            if (parentheses.back() > 0) {
                --parentheses.back();
            } else {
                contexts.pop_back();
                parentheses.pop_back();
            }
        } else if (context == TContext::Brace && c == '}') {
            contexts.pop_back();
        }
    }
    return result;
}

TEnvironment PlaceholderEnvironment(const std::string& filePath) {
    const std::filesystem::path path(filePath);
    return {{kFileVariable, filePath}, {kFolderVariable, path.parent_path().string()}, {kNameVariable, path.stem().string()}};
}

std::string ResolveChecker(const std::string& command, const std::filesystem::path& programFolder) {
    const std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) return command;
    const std::string_view name(kCheckerName);
    // The word must match exactly and end at a blank, a newline or the command's end, so
    // orbelin-checker is left alone.
    if (command.compare(start, name.size(), name) != 0) return command;
    const std::size_t after = start + name.size();
    if (after < command.size() && command[after] != ' ' && command[after] != '\t' && command[after] != '\n')
        return command;
    if (programFolder.empty()) return command;
    const std::filesystem::path beside = programFolder / kCheckerName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(beside, error) || ::access(beside.c_str(), X_OK) != 0) return command;
    // Leading blanks and everything after the word are kept. For example, "  orbelin-check %f"
    // with folder /opt/bin becomes "  '/opt/bin/orbelin-check' %f".
    return command.substr(0, start) + ShellQuote(beside.string()) + command.substr(after);
}

}  // namespace orbelin
