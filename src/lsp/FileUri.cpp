/*
 * Converts between file: URIs and byte paths. PathOfUri accepts only an empty or localhost
 * authority, drops any query or fragment and decodes percent escapes. UriOfPath escapes every byte
 * outside a small unreserved set as two upper-case hex digits.
 */
#include "lsp/FileUri.h"

namespace orbelin {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The slash stays literal so path separators survive; every byte other than letters, digits and
// -._~ is escaped.
bool Unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

}  // namespace

std::optional<std::string> PathOfUri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size() || uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    uri.remove_prefix(kScheme.size());
    // An authority other than none or "localhost" is another machine.
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    uri.remove_prefix(slash);
    uri = uri.substr(0, uri.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // An escape needs two more characters: "/a%2" ends one short and is rejected.
        if (i + 2 >= uri.size()) return std::nullopt;
        const int hi = HexValue(uri[i + 1]);
        const int lo = HexValue(uri[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // A decoded "%00" would put a NUL inside the path, so such URIs are refused.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

std::string UriOfPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            uri += ch;
        } else {
            uri += '%';
            // Byte 0x20 gives c >> 4 = 2 and c & 15 = 0, so "%20".
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

}  // namespace orbelin
