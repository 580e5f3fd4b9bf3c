#pragma once
// The keys and values of one root, and their text form: the form of Windows
// registry exports, so that a person can read, back up and edit the file.
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_CURRENT_USER\Software\Fenmarch\Orbelin 1.0\Data]
//     "NormPos"="110,113,765,558"
//     "Count"=dword:0000000a
//
// Every key has its own section, parents before children, children sorted by
// name without regard to case; values keep the order in which they were first
// written. In quoted names and texts a backslash and a double quote are escaped
// with a backslash; a control character other than tab is written \xHH (exports
// of the Windows editor have no form for it). "@" stands for the unnamed value.
// Values of other types ("hex:", "hex(2):" ..., continued over lines ending with
// a backslash) are kept as written; reading them as text or number fails with the
// registry's type error. Lines starting with ';' are comments and are not kept.
//
// Names and texts here are UTF-8, as in the file. Key and value names are
// compared without regard to letter case and keep the case they were created with.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "settings/RootKey.h"

namespace orbelin {

enum class TRegistryValueKind { String, Integer, Other };

struct TRegistryValue {
    TRegistryValueKind kind = TRegistryValueKind::String;
    std::string text;          // String: the text; Other: everything after '=' as written
    std::uint32_t number = 0;  // Integer

    static TRegistryValue String(std::string utf8) {
        return {TRegistryValueKind::String, std::move(utf8), 0};
    }
    static TRegistryValue Integer(std::uint32_t n) { return {TRegistryValueKind::Integer, {}, n}; }
    bool operator==(const TRegistryValue&) const = default;
};

class TRegistryKey {
public:
    explicit TRegistryKey(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }

    // Lookups by name take the same time however many values or subkeys a key
    // holds: a key with a hundred thousand values reads as fast, per value, as
    // one with ten.
    const TRegistryValue* FindValue(std::string_view name) const;
    // Returns whether anything changed.
    bool SetValue(std::string name, TRegistryValue value);
    bool DeleteValue(std::string_view name);
    // In the order in which they were first set.
    const std::vector<std::pair<std::string, TRegistryValue>>& Values() const { return values_; }

    TRegistryKey* FindSubkey(std::string_view name);
    const TRegistryKey* FindSubkey(std::string_view name) const;
    // The subkey of that name, created when missing.
    TRegistryKey& Subkey(const std::string& name, bool* created = nullptr);
    const std::vector<std::unique_ptr<TRegistryKey>>& Subkeys() const { return subkeys_; }

private:
    std::string name_;
    std::vector<std::pair<std::string, TRegistryValue>> values_;
    std::vector<std::unique_ptr<TRegistryKey>> subkeys_;
    // Case-folded name -> position in values_ / subkeys_.
    std::unordered_map<std::string, std::size_t> valueIndex_;
    std::unordered_map<std::string, std::size_t> subkeyIndex_;
};

using TKeyPath = std::vector<std::string>;

class TRegistryHive {
public:
    // Text that is not in the form above; `line` counts from 1.
    class ETextError : public std::runtime_error {
    public:
        ETextError(int line, const std::string& reason) : std::runtime_error(reason), line_(line) {}
        int Line() const { return line_; }

    private:
        int line_;
    };

    explicit TRegistryHive(TRootKey root);

    TRootKey Root() const { return root_; }
    TRegistryKey& Top() { return *top_; }
    const TRegistryKey& Top() const { return *top_; }

    TRegistryKey* Find(const TKeyPath& path);
    const TRegistryKey* Find(const TKeyPath& path) const;
    // Creates every missing level; `created` tells whether one was missing.
    TRegistryKey& Create(const TKeyPath& path, bool* created = nullptr);

    std::string ToText() const;
    // Throws ETextError.
    static TRegistryHive FromText(std::string_view utf8, TRootKey root);

private:
    TRootKey root_;
    std::unique_ptr<TRegistryKey> top_;
};

}  // namespace orbelin
