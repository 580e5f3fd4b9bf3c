/*
 * An in-memory tree of keys and values, with a text form in the shape of a registry editor export.
 * Each TRegistryKey keeps its values and subkeys in vectors in insertion order, plus maps from the
 * case-folded name to the vector index, so lookups ignore case while stored names keep their
 * spelling. TRegistryHive owns the top key, which is named after its root: Find walks a path
 * without creating anything, and Create adds missing levels. ToText writes the header and then the
 * keys depth first; FromText parses that form back and throws ETextError with a 1-based line
 * number on anything it does not accept.
 */
#include "settings/RegistryHive.h"

#include <algorithm>
#include <cstdio>

#include "common/Blanks.h"
#include "common/TextLines.h"
#include "settings/TextEncoding.h"

namespace orbelin {

namespace {

// FromText requires the first line that is neither blank nor a comment to equal this text exactly.
const char kHeader[] = "Windows Registry Editor Version 5.00";

bool SameName(std::string_view a, std::string_view b) {
    return FoldCaseUtf8(a) == FoldCaseUtf8(b);
}

// A tab passes through as it is. Other control bytes and 0x7F are written as \xHH, so that no
// value text can break a line.
bool NeedsHexEscape(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// Only backslash and double quote get a backslash escape; bytes of 0x80 and above are copied
// unchanged.
std::string Quote(std::string_view utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == '"') {
            out += '\\';
            out += ch;
        } else if (NeedsHexEscape(c)) {
            char buf[8];
            // For example, a line feed is written as \x0A.
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lines are padded with blanks and tabs.
std::string_view TrimRight(std::string_view s) { return TrimEnd(s, IsSpaceOrTab); }
std::string_view Trim(std::string_view s) { return orbelin::Trim(s, IsSpaceOrTab); }

// Reads a quoted text starting at s[pos] == '"'; leaves pos after the closing quote.
std::string Unquote(std::string_view s, std::size_t& pos, int line) {
    std::string out;
    // Skips the opening quote.
    ++pos;
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end leaves the loop and is reported as an unclosed text.
        if (pos >= s.size()) break;
        char e = s[pos++];
        if (e == '\\' || e == '"') {
            out += e;
        } else if (e == 'x' && pos + 2 <= s.size() && HexDigit(s[pos]) >= 0 && HexDigit(s[pos + 1]) >= 0) {
            unsigned char byte = static_cast<unsigned char>(HexDigit(s[pos]) * 16 + HexDigit(s[pos + 1]));
            pos += 2;
            // The escaped byte goes through Latin1ToUtf8 before it is appended. Quote writes this
            // escape only for control bytes and 0x7F.
            out += Latin1ToUtf8(std::string(1, static_cast<char>(byte)));
        } else {
            throw TRegistryHive::ETextError(line, std::string("unknown escape \\") + e);
        }
    }
    throw TRegistryHive::ETextError(line, "a quoted text is not closed");
}

void WriteKey(const TRegistryKey& key, const std::string& path, bool isTop, std::string& out) {
    // The top key gets a [path] line only when it has values. Every subkey gets one even when it
    // is empty, so empty keys come back when FromText reads the text again.
    if (!isTop || !key.Values().empty()) {
        out += '[' + path + "]\n";
        for (const auto& [name, value] : key.Values()) {
            // The value with the empty name is written as @, the form FromText reads back as an
            // empty name.
            out += name.empty() ? std::string("@") : Quote(name);
            out += '=';
            switch (value.kind) {
                case TRegistryValueKind::String: out += Quote(value.text); break;
                case TRegistryValueKind::Integer: {
                    char buf[16];
                    // Eight lowercase hex digits: 255 is written as dword:000000ff.
                    std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(value.number));
                    out += buf;
                    break;
                }
                // Other values are written back verbatim, including the joined continuation lines
                // they were read with.
                case TRegistryValueKind::Other: out += value.text; break;
            }
            out += '\n';
        }
        out += '\n';
    }
    std::vector<std::pair<std::string, const TRegistryKey*>> children;
    children.reserve(key.Subkeys().size());
    for (const auto& sub : key.Subkeys()) children.emplace_back(FoldCaseUtf8(sub->Name()), sub.get());
    // Children are sorted by folded name, so the output does not depend on the order in which keys
    // were created.
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [folded, child] : children) WriteKey(*child, path + '\\' + child->Name(), false, out);
}

}  // namespace

const TRegistryValue* TRegistryKey::FindValue(std::string_view name) const {
    auto it = valueIndex_.find(FoldCaseUtf8(name));
    return it == valueIndex_.end() ? nullptr : &values_[it->second].second;
}

bool TRegistryKey::SetValue(std::string name, TRegistryValue value) {
    // A new name gets the index of the slot about to be appended. For a name that is already
    // stored, the stored spelling stays and the new one is dropped.
    auto [it, added] = valueIndex_.try_emplace(FoldCaseUtf8(name), values_.size());
    if (added) {
        values_.emplace_back(std::move(name), std::move(value));
        return true;
    }
    TRegistryValue& stored = values_[it->second].second;
    // Storing an equal value reports no change.
    if (stored == value) return false;
    stored = std::move(value);
    return true;
}

bool TRegistryKey::DeleteValue(std::string_view name) {
    auto it = valueIndex_.find(FoldCaseUtf8(name));
    if (it == valueIndex_.end()) return false;
    const std::size_t at = it->second;
    valueIndex_.erase(it);
    // Erasing the value moves later values down one slot, so the loop below lowers their indexes
    // too. Deleting index 1 of three turns index 2 into 1.
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [folded, index] : valueIndex_)
        if (index > at) --index;
    return true;
}

TRegistryKey* TRegistryKey::FindSubkey(std::string_view name) {
    auto it = subkeyIndex_.find(FoldCaseUtf8(name));
    return it == subkeyIndex_.end() ? nullptr : subkeys_[it->second].get();
}

const TRegistryKey* TRegistryKey::FindSubkey(std::string_view name) const {
    return const_cast<TRegistryKey*>(this)->FindSubkey(name);
}

TRegistryKey& TRegistryKey::Subkey(const std::string& name, bool* created) {
    auto [it, added] = subkeyIndex_.try_emplace(FoldCaseUtf8(name), subkeys_.size());
    // An existing key leaves *created untouched, so Create's flag ends true if any level on the
    // path was new.
    if (!added) return *subkeys_[it->second];
    if (created) *created = true;
    subkeys_.push_back(std::make_unique<TRegistryKey>(name));
    return *subkeys_.back();
}

TRegistryHive::TRegistryHive(TRootKey root)
    : root_(root), top_(std::make_unique<TRegistryKey>(RootKeyName(root))) {}

TRegistryKey* TRegistryHive::Find(const TKeyPath& path) {
    TRegistryKey* key = top_.get();
    for (const auto& name : path)
        if (!(key = key->FindSubkey(name))) return nullptr;
    return key;
}

const TRegistryKey* TRegistryHive::Find(const TKeyPath& path) const {
    return const_cast<TRegistryHive*>(this)->Find(path);
}

TRegistryKey& TRegistryHive::Create(const TKeyPath& path, bool* created) {
    // The flag starts false here, because Subkey only ever sets it to true.
    if (created) *created = false;
    TRegistryKey* key = top_.get();
    for (const auto& name : path) key = &key->Subkey(name, created);
    return *key;
}

std::string TRegistryHive::ToText() const {
    std::string out = std::string(kHeader) + "\n\n";
    WriteKey(*top_, RootKeyName(root_), true, out);
    return out;
}

TRegistryHive TRegistryHive::FromText(std::string_view text, TRootKey root) {
    TRegistryHive hive(root);
    const std::vector<std::string_view> lines = SplitLfLines(text);

    bool headerSeen = false;
    TRegistryKey* current = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        std::string_view line = Trim(lines[i]);
        // Blank and ';' lines are skipped everywhere, including before the header.
        if (line.empty() || line.front() == ';') continue;
        if (!headerSeen) {
            if (line != kHeader) throw ETextError(lineNo, std::string("the first line is not \"") + kHeader + '"');
            headerSeen = true;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') throw ETextError(lineNo, "a key name is not closed with ]");
            std::string_view path = line.substr(1, line.size() - 2);
            // The "[-path]" form, which deletes a key, is refused.
            if (path.starts_with('-')) throw ETextError(lineNo, "deleting keys is not supported here");
            TKeyPath names;
            for (std::size_t s = 0;;) {
                std::size_t e = path.find('\\', s);
                names.emplace_back(path.substr(s, e == std::string_view::npos ? std::string_view::npos : e - s));
                if (e == std::string_view::npos) break;
                s = e + 1;
            }
            // The first name must be the root's name, compared without regard to case. It is then
            // removed, so "[HKEY_CURRENT_USER]" names the top key.
            if (!SameName(names.front(), RootKeyName(root)))
                throw ETextError(lineNo, "the key is not under " + RootKeyName(root));
            names.erase(names.begin());
            for (const auto& n : names)
                if (n.empty()) throw ETextError(lineNo, "a key name is empty");
            // Create reopens a key that already exists, so a second header for the same key adds
            // to it.
            current = &hive.Create(names);
            continue;
        }
        if (!current) throw ETextError(lineNo, "a value stands before the first key");

        std::string name;
        std::size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;
        } else if (line.front() == '"') {
            name = Unquote(line, pos, lineNo);
        } else {
            throw ETextError(lineNo, "not a key, a value or a comment");
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size() || line[pos] != '=') throw ETextError(lineNo, "a value name is not followed by =");
        std::string_view data = Trim(line.substr(pos + 1));

        TRegistryValue value;
        if (data.starts_with('"')) {
            std::size_t p = 0;
            value = TRegistryValue::String(Unquote(data, p, lineNo));
            if (p != data.size()) throw ETextError(lineNo, "text after the closing quote");
        } else if (data.size() > 6 && data.substr(0, 6) == "dword:") {
            std::string_view digits = data.substr(6);
            // At most eight digits, so n always fits in 32 bits.
            if (digits.size() > 8) throw ETextError(lineNo, "a dword has more than 8 digits");
            std::uint32_t n = 0;
            for (char c : digits) {
                int d = HexDigit(c);
                if (d < 0) throw ETextError(lineNo, "a dword is not hexadecimal");
                n = n * 16 + static_cast<std::uint32_t>(d);
            }
            value = TRegistryValue::Integer(n);
        } else if (data == "-") {
            throw ETextError(lineNo, "deleting values is not supported here");
        } else {
            std::size_t colon = data.find(':');
            // Typed forms such as hex(2):... are not parsed but kept as text of kind Other.
            bool typed = colon != std::string_view::npos && colon > 0 &&
                         std::all_of(data.begin(), data.begin() + colon, [](char c) {
                             return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                    (c >= '0' && c <= '9') || c == '(' || c == ')';
                         });
            if (!typed) throw ETextError(lineNo, "a value is neither text, dword nor a typed value");
            value.kind = TRegistryValueKind::Other;
            value.text = std::string(data);
            // A line ending in a backslash takes the next line in, joined with '\n' and with its
            // trailing blanks trimmed.
            while (!value.text.empty() && value.text.back() == '\\' && i + 1 < lines.size())
                value.text += '\n' + std::string(TrimRight(lines[++i]));
            // A continuation with no line left to continue onto ends nothing:
            // kept, it would take in whatever line is written after the value.
            if (!value.text.empty() && value.text.back() == '\\') value.text.pop_back();
        }
        // A repeated value name replaces the earlier value but keeps the first spelling.
        current->SetValue(std::move(name), std::move(value));
    }
    if (!headerSeen) throw ETextError(1, "the file is empty");
    return hive;
}

}  // namespace orbelin
