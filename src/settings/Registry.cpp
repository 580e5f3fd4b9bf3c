/*
 * TRegistry keeps only a root, an open flag and the open key's path in UTF-8. It never holds any
 * hive data between calls: each read takes the store's current hive, and each write runs a lambda
 * under store_.Update that edits a fresh hive and returns whether it changed anything. Resolve
 * turns a backslash path into names relative to the open key or the root, and OpenKey and
 * KeyExists build on it. The public write methods convert their arguments to TValueWrite and all
 * go through Write, while UpdateList does its read, change and write inside one Update call. A
 * store ESettingsWriteError comes back as ERegistryException with the store error nested.
 */
#include "settings/Registry.h"

#include <exception>
#include <optional>
#include <string_view>

#include "common/AsciiCase.h"

#include "settings/SettingsErrors.h"
#include "settings/TextEncoding.h"

namespace orbelin {

namespace {

// The path as the hive spells it, as far as its keys exist.
TKeyPath StoredSpelling(const TRegistryKey& top, const TKeyPath& path) {
    // Walks the hive alongside the path and swaps each name for the stored key's name. It stops at
    // the first missing key, so the rest keeps the caller's spelling: {"software","newkey"} with
    // only "Software" stored gives {"Software","newkey"}.
    TKeyPath result = path;
    const TRegistryKey* key = &top;
    for (auto& name : result) {
        if (!key || !(key = key->FindSubkey(name))) break;
        name = key->Name();
    }
    return result;
}

}  // namespace

TRegistry::TRegistry(TRegistryStore& store) : store_(store) {}

void TRegistry::SetRootKey(TRootKey root) {
    RootKeyName(root);  // refuses a value outside the enumeration
    // Closing before the root changes means no path opened under the old root is ever looked up
    // under the new one.
    CloseKey();
    root_ = root;
}

bool TRegistry::Resolve(const std::string& key, TKeyPath& path) const {
    std::string_view rest = key;
    // A leading backslash starts from the root (the empty path). Otherwise the path starts from
    // the open key, or from the root when no key is open.
    path = open_ && !rest.starts_with('\\') ? path_ : TKeyPath{};
    if (rest.starts_with('\\')) rest.remove_prefix(1);
    // A trailing backslash is dropped, so "A\B\" resolves like "A\B". A key of "" or "\" then
    // resolves to the starting key itself.
    if (rest.ends_with('\\')) rest.remove_suffix(1);
    if (rest.empty()) return true;
    for (std::size_t start = 0;;) {
        std::size_t end = rest.find('\\', start);
        std::string_view name = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Two backslashes in a row, as in "A\\B", give an empty name and the whole path is
        // refused.
        if (name.empty()) return false;
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        // The hive stores names in UTF-8, so each 8-bit name is converted here and converted back
        // in CurrentPath.
        path.push_back(Latin1ToUtf8(name));
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    // Cleared first so OpenFailure reports only on this call.
    openFailure_.reset();
    TKeyPath path;
    if (!Resolve(key, path)) return false;
    auto hive = store_.Current(root_);
    TKeyPath spelled;
    // An existing key is opened from the snapshot without any write.
    if (hive->Find(path)) {
        spelled = StoredSpelling(hive->Top(), path);
    } else {
        if (!canCreate) return false;
        try {
            // The lambda creates the missing levels in the fresh hive and returns whether it
            // created any of them as its changed flag.
            store_.Update(root_, [&](TRegistryHive& fresh) {
                bool created = false;
                fresh.Create(path, &created);
                // The spelling is taken from the fresh hive, because another copy may have created
                // some levels meanwhile with a different letter case.
                spelled = StoredSpelling(fresh.Top(), path);
                return created;
            });
        } catch (const ESettingsWriteError& e) {
            openFailure_ = e;
            return false;
        }
    }
    // The open path keeps the hive's spelling, so CurrentPath shows the names as stored.
    path_ = std::move(spelled);
    open_ = true;
    return true;
}

bool TRegistry::KeyExists(const std::string& key) {
    TKeyPath path;
    return Resolve(key, path) && store_.Current(root_)->Find(path);
}

void TRegistry::CloseKey() {
    open_ = false;
    path_.clear();
    reading_.reset();
}

std::string TRegistry::CurrentPath() const {
    std::string result;
    for (const auto& name : path_) {
        if (!result.empty()) result += '\\';
        result += Utf8ToLatin1(name);
    }
    return result;
}

const TRegistryValue* TRegistry::FindValue(const std::string& name) {
    if (!open_) return nullptr;
    // reading_ keeps this snapshot alive, so the returned pointer stays valid until the next
    // FindValue or CloseKey.
    reading_ = store_.Current(root_);
    const TRegistryKey* key = reading_->Find(path_);
    return key ? key->FindValue(Latin1ToUtf8(name)) : nullptr;
}

bool TRegistry::ValueExists(const std::string& name) { return FindValue(name) != nullptr; }

std::string TRegistry::ReadString(const std::string& name) {
    const TRegistryValue* value = FindValue(name);
    if (!value) return {};
    if (value->kind != TRegistryValueKind::String) throw ERegistryException::InvalidDataType(name);
    return Utf8ToLatin1(value->text);
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
    const TRegistryValue* value = FindValue(name);
    if (!value || value->kind != TRegistryValueKind::Integer) throw ERegistryException::InvalidDataType(name);
    // The stored 32-bit pattern is reinterpreted as signed, so 0xFFFFFFFF reads as -1.
    return static_cast<std::int32_t>(value->number);
}

void TRegistry::Write(const std::vector<TValueWrite>& values) {
    if (values.empty()) return;
    if (!open_) throw ERegistryException::FailedToSetData(values.front().name);
    try {
        store_.Update(root_, [&](TRegistryHive& hive) {
            bool changed = false;
            // Another copy of the program may have removed the key meanwhile.
            TRegistryKey& key = hive.Create(path_, &changed);
            for (const TValueWrite& write : values) {
                const std::string name = Latin1ToUtf8(write.name);
                // A guarded write compares the current text with readBefore, where a missing value
                // or one of another kind counts as nothing. A mismatch skips only that value. For
                // example, if "A" was read before and another copy has since stored "B", then "B"
                // stays.
                if (write.guarded) {
                    const TRegistryValue* now = key.FindValue(name);
                    std::optional<std::string> nowText;
                    if (now && now->kind == TRegistryValueKind::String) nowText = now->text;
                    if (nowText != write.readBefore) continue;
                }
                // SetValue comes before the || so that it runs even once changed is already true.
                changed = key.SetValue(name, write.value) || changed;
            }
            return changed;
        }, values.front().name);
    } catch (const ESettingsWriteError& e) {
        // The store's error is kept as the nested exception.
        std::throw_with_nested(ERegistryException::FailedToSetData(values.front().name, e));
    }
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    Write({{name, TRegistryValue::String(Latin1ToUtf8(value)), false, std::nullopt}});
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
    // Stored as the unsigned bit pattern, so -1 becomes 0xFFFFFFFF.
    Write({{name, TRegistryValue::Integer(static_cast<std::uint32_t>(value)), false, std::nullopt}});
}

void TRegistry::WriteStrings(const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<TValueWrite> converted;
    converted.reserve(values.size());
    for (const auto& [name, value] : values) converted.push_back({name, TRegistryValue::String(Latin1ToUtf8(value)), false, std::nullopt});
    Write(converted);
}

void TRegistry::WriteStringBatch(const std::vector<TStringWrite>& values) {
    std::vector<TValueWrite> converted;
    converted.reserve(values.size());
    for (const TStringWrite& write : values) {
        std::optional<std::string> readBefore;
        if (write.readBefore) readBefore = Latin1ToUtf8(*write.readBefore);
        converted.push_back({write.name, TRegistryValue::String(Latin1ToUtf8(write.value)), write.guarded, readBefore});
    }
    Write(converted);
}

namespace {

// The number n of a value named "<prefix>n" (prefix without regard to letter
// case, n in decimal without leading zeros), or nothing.
std::optional<std::size_t> ListPosition(std::string_view name, std::string_view prefix) {
    // The name needs at least one character after the prefix. With prefix "mru_", "MRU_12" gives
    // 12.
    if (name.size() <= prefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(name[i]) != AsciiUpper(prefix[i])) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    // Leading zeros are refused, so "MRU_01" is not item 1. The 9-digit cap keeps n below 10^9,
    // which fits any size_t.
    if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    std::size_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + std::size_t(c - '0');
    }
    return n;
}

}  // namespace

void TRegistry::UpdateList(const std::string& prefix, int maxRead,
                           const std::function<std::vector<std::string>(std::vector<std::string>)>& change) {
    // Errors name the list's first value, prefix followed by "0".
    if (!open_) throw ERegistryException::FailedToSetData(prefix + "0");
    try {
        store_.Update(root_, [&](TRegistryHive& hive) {
            bool changed = false;
            TRegistryKey& key = hive.Create(path_, &changed);
            std::vector<std::string> stored;
            // Reading stops at the first gap, so items after a missing or empty value are not
            // handed to change.
            for (int n = 0; n < maxRead; ++n) {
                const std::string name = prefix + std::to_string(n);
                const TRegistryValue* value = key.FindValue(Latin1ToUtf8(name));
                if (!value || value->kind != TRegistryValueKind::String || value->text.empty()) break;
                stored.push_back(Utf8ToLatin1(value->text));
            }
            const std::vector<std::string> list = change(std::move(stored));
            for (std::size_t n = 0; n < list.size(); ++n)
                changed = key.SetValue(Latin1ToUtf8(prefix + std::to_string(n)), TRegistryValue::String(Latin1ToUtf8(list[n]))) ||
                          changed;
            std::vector<std::string> beyond;
            // Names are collected first and deleted afterwards, so Values() is not changed while
            // it is being iterated.
            for (const auto& [name, value] : key.Values()) {
                const auto position = ListPosition(name, Latin1ToUtf8(prefix));
                // This catches every numbered value at or past the answer's length, including ones
                // past maxRead or after a gap. With MRU_0 to MRU_4 stored and an answer of two,
                // MRU_2 to MRU_4 are deleted.
                if (position && *position >= list.size()) beyond.push_back(name);
            }
            for (const std::string& name : beyond) changed = key.DeleteValue(name) || changed;
            return changed;
        }, prefix + "0");
    } catch (const ESettingsWriteError& e) {
        std::throw_with_nested(ERegistryException::FailedToSetData(prefix + "0", e));
    }
}

std::vector<std::string> TRegistry::GetValueNames() {
    std::vector<std::string> names;
    if (!open_) return names;
    auto hive = store_.Current(root_);
    if (const TRegistryKey* key = hive->Find(path_))
        for (const auto& [name, value] : key->Values()) names.push_back(Utf8ToLatin1(name));
    return names;
}

std::vector<std::string> TRegistry::GetKeyNames() {
    std::vector<std::string> names;
    auto hive = store_.Current(root_);
    // With no key open, this lists the subkeys of the root.
    if (const TRegistryKey* key = hive->Find(open_ ? path_ : TKeyPath{}))
        for (const auto& sub : key->Subkeys()) names.push_back(Utf8ToLatin1(sub->Name()));
    return names;
}

}  // namespace orbelin
