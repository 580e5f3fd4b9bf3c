/*
 * Turns lines of build output into TBuildError values. The constructor rewrites the
 * ECMAScript-style pattern into RE2 syntax, compiles it with one character per byte, and looks up
 * the indexes of the file, line, column and message groups. When the engine is Auto and the text
 * is exactly a ready-made pattern, it also picks a hand-written scanner. MatchInto runs that
 * scanner or the compiled expression to fill a TGroups of views into the line. ToError then turns
 * those views into the error, rejecting an empty file or a line below 1.
 */
#include "build/ErrorPattern.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <cstring>
#include <vector>

#include <re2/re2.h>

namespace orbelin {

namespace {

// The expression as RE2 takes it, and the names of its groups.
struct TTranslated {
    std::string expression;
    // Group names in the order they appear, kept only to reject a name used twice.
    std::vector<std::string> names;
};

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

constexpr const char* kBlanks = "\\t\\n\\v\\f\\r ";

// "(?<name>" becomes "(?P<name>" (the form every RE2 knows); outside character
// classes "." becomes "[^\r\n]" and "\s", "\S" the blanks " \t\n\v\f\r" and
// their complement, inside them "\s" those blanks, so that a pattern means
// what it meant to the ECMAScript engine it was first written for.
TTranslated Translate(const std::string& text) {
    TTranslated result;
    std::string& out = result.expression;
    bool inClass = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash that is the last character has no partner here; it is copied alone below and
        // left to RE2's check in the constructor.
        if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            if (e == 's')
                out += inClass ? std::string(kBlanks) : "[" + std::string(kBlanks) + "]";
            else if (e == 'S' && !inClass)
                out += "[^" + std::string(kBlanks) + "]";
            else
                (out += c) += e;
            continue;
        }
        if (inClass) {
            if (c == '[' && i + 1 < text.size() && text[i + 1] == ':') {
                // [:alpha:] inside a class, whole.
                const std::size_t close = text.find(":]", i + 2);
                if (close != std::string::npos) {
                    out.append(text, i, close + 2 - i);
                    i = close + 1;
                    continue;
                }
            }
            if (c == ']') inClass = false;
            out += c;
            continue;
        }
        if (c == '[') {
            inClass = true;
            out += c;
            // A ']' first in the class (after a '^') is one of its characters.
            if (i + 1 < text.size() && text[i + 1] == '^') out += text[++i];
            // Example: in "[^]a]" the "^]" right after "[" is copied here, so the class stays open
            // until the second ']'.
            if (i + 1 < text.size() && text[i + 1] == ']') out += text[++i];
            continue;
        }
        if (c == '.') {
            out += "[^\\r\\n]";
            continue;
        }
        if (c == '(' && i + 3 < text.size() && text[i + 1] == '?' &&
            (text[i + 2] == '<' || (text[i + 2] == 'P' && text[i + 3] == '<'))) {
            const std::size_t nameStart = i + (text[i + 2] == '<' ? 3 : 4);
            // A "(?<" not followed by a name letter, such as a lookbehind "(?<=", falls through
            // and is copied as it stands.
            if (nameStart < text.size() && IsNameStart(text[nameStart])) {
                std::size_t end = nameStart;
                while (end < text.size() && IsNameChar(text[end])) ++end;
                if (end >= text.size() || text[end] != '>')
                    throw EErrorPattern("The group name at position " + std::to_string(i + 1) + " has no closing >.");
                const std::string name = text.substr(nameStart, end - nameStart);
                for (const std::string& seen : result.names)
                    if (seen == name) throw EErrorPattern("The group name " + name + " is used twice.");
                result.names.push_back(name);
                out += "(?P<" + name + ">";
                i = end;
                continue;
            }
        }
        out += c;
    }
    return result;
}

bool IsRegexSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A line or column number, or 0 when it does not fit.
int ToNumber(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Overflow or a stray character gives 0; "99999999999" as a line number gives 0, which ToError
    // rejects like a missing one.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

struct TGroups {
    std::string_view file, line, column, message;
};

// What "\s*(?<message>.*)$" leaves for the message from i on; false when the
// rest holds a line break, which "." does not cross.
bool MessageFrom(std::string_view s, std::size_t i, std::string_view& message) {
    while (i < s.size() && IsRegexSpace(s[i])) ++i;
    message = s.substr(i);
    for (const char c : message)
        if (c == '\r' || c == '\n') return false;
    return true;
}

// kGnuPattern from position start (after a drive, or 0), by hand.
inline bool MatchGnuFrom(std::string_view s, std::size_t start, TGroups& g) {
    const std::size_t n = s.size();
    // Mirrors [^:\s]: the file may not begin with a colon or a blank.
    if (start >= n || s[start] == ':' || IsRegexSpace(s[start])) return false;
    // The file ends at the first colon after its first character.
    const void* found = std::memchr(s.data() + start + 1, ':', n - start - 1);
    if (found == nullptr) return false;
    const std::size_t colon = static_cast<std::size_t>(static_cast<const char*>(found) - s.data());
    std::size_t i = colon + 1;
    const std::size_t lineStart = i;
    while (i < n && IsDigit(s[i])) ++i;
    // The line digits must be followed by a colon, so "a.s:12 x" is no error.
    if (i == lineStart || i >= n || s[i] != ':') return false;
    // The file runs from position 0, so a drive prefix stays part of it.
    g.file = s.substr(0, colon);
    g.line = s.substr(lineStart, i - lineStart);
    ++i;
    std::size_t j = i;
    while (j < n && IsDigit(s[j])) ++j;
    g.column = {};
    // Digits not closed by a colon are no column and stay in the message, as the optional group
    // leaves them: "a.s:10:4x: m" gives the message "4x: m".
    if (j > i && j < n && s[j] == ':') {
        g.column = s.substr(i, j - i);
        i = j + 1;
    }
    return MessageFrom(s, i, g.message);
}

// kGnuPattern, by hand: with a drive ("C:\", "C:/") first, as the expression
// tries it first, then without.
inline bool MatchGnu(std::string_view s, TGroups& g) {
    if (s.size() >= 3 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) &&
        (s[2] == '\\' || s[2] == '/') && MatchGnuFrom(s, 3, g))
        return true;
    return MatchGnuFrom(s, 0, g);
}

// kParenPattern, by hand.
bool MatchParen(std::string_view s, TGroups& g) {
    // Mirrors [^(\s][^(]*: the file may not begin with '(' or a blank, and it ends at the first
    // '('.
    if (s.empty() || s[0] == '(' || IsRegexSpace(s[0])) return false;
    const std::size_t open = s.find('(');
    if (open == std::string_view::npos) return false;
    std::size_t i = open + 1;
    const std::size_t lineStart = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == lineStart) return false;
    g.file = s.substr(0, open);
    g.line = s.substr(lineStart, i - lineStart);
    g.column = {};
    if (i < s.size() && s[i] == ',') {
        std::size_t j = i + 1;
        while (j < s.size() && IsDigit(s[j])) ++j;
        // A comma with no digits after it makes the whole line no error.
        if (j == i + 1) return false;
        g.column = s.substr(i + 1, j - i - 1);
        i = j;
    }
    if (i >= s.size() || s[i] != ')') return false;
    ++i;
    while (i < s.size() && IsRegexSpace(s[i])) ++i;
    if (i >= s.size() || s[i] != ':') return false;
    return MessageFrom(s, i + 1, g.message);
}

bool ToError(const TGroups& g, TBuildError& error) {
    error.Line = ToNumber(g.line);
    if (g.file.empty() || error.Line <= 0) return false;
    error.File.assign(g.file);
    // A column too large for an int becomes 0, as though none were given.
    error.Column = g.column.empty() ? 0 : std::max(ToNumber(g.column), 0);
    error.Message.assign(g.message);
    return true;
}

}  // namespace

TErrorPattern::TErrorPattern(const std::string& text, TEngine engine) : text_(text) {
    if (text.empty()) throw EErrorPattern("The error pattern is empty.");
    const TTranslated translated = Translate(text);
    RE2::Options options;
    // Latin-1 makes every byte of the output one character to the expression.
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    auto regex = std::make_shared<const RE2>(translated.expression, options);
    if (!regex->ok())
        throw EErrorPattern("The error pattern is not a valid regular expression: " + regex->error() + ".");
    regex_ = std::move(regex);
    const std::map<std::string, int>& groups = regex_->NamedCapturingGroups();
    auto group = [&](const char* name, bool required) {
        const auto found = groups.find(name);
        if (found == groups.end()) {
            if (required) throw EErrorPattern(std::string("The error pattern has no group named ") + name + ".");
            // Index 0 is the whole match and never a named group, so MatchInto reads it as "no
            // such group".
            return 0;
        }
        return found->second;
    };
    fileGroup_ = group("file", true);
    lineGroup_ = group("line", true);
    columnGroup_ = group("column", false);
    messageGroup_ = group("message", false);
    // The scanner is chosen only when the text equals a ready-made pattern character for
    // character; the same expression spelled otherwise is matched by RE2.
    if (engine == TEngine::Auto) {
        if (text == kGnuPattern) kind_ = TKind::Gnu;
        if (text == kParenPattern) kind_ = TKind::Paren;
    }
}

std::optional<std::string> TErrorPattern::Problem(const std::string& text) {
    try {
        // Construction does all the checking; the pattern itself is discarded.
        TErrorPattern pattern(text);
    } catch (const EErrorPattern& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

std::optional<TBuildError> TErrorPattern::Match(std::string_view line) const {
    TBuildError error;
    if (!MatchInto(line, error)) return std::nullopt;
    return error;
}

bool TErrorPattern::MatchInto(std::string_view line, TBuildError& error) const {
    if (line.size() > kMaxLineLength) return false;
    TGroups g;
    switch (kind_) {
    case TKind::Gnu: return MatchGnu(line, g) && ToError(g, error);
    case TKind::Paren: return MatchParen(line, g) && ToError(g, error);
    case TKind::Regex: break;
    }
    // The whole match and every group up to the last one asked for.
    const int count = std::max({fileGroup_, lineGroup_, columnGroup_, messageGroup_}) + 1;
    // Up to 64 pieces live on the stack; a larger count uses the vector, sized once.
    re2::StringPiece found[64];
    std::vector<re2::StringPiece> more;
    re2::StringPiece* pieces = found;
    if (count > 64) {
        more.resize(static_cast<std::size_t>(count));
        pieces = more.data();
    }
    const re2::StringPiece text(line.data(), line.size());
    // Unanchored, so a pattern without ^ may match anywhere in the line; both ready-made patterns
    // begin with ^.
    if (!regex_->Match(text, 0, text.size(), RE2::UNANCHORED, pieces, count)) return false;
    auto piece = [&](int index) -> std::string_view {
        // A group that took no part in the match has a null data pointer and yields an empty view,
        // as an absent group does.
        if (index == 0 || pieces[index].data() == nullptr) return {};
        return std::string_view(pieces[index].data(), pieces[index].size());
    };
    g.file = piece(fileGroup_);
    g.line = piece(lineGroup_);
    g.column = piece(columnGroup_);
    g.message = piece(messageGroup_);
    return ToError(g, error);
}

}  // namespace orbelin
