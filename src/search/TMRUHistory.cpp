#include "search/TMRUHistory.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "settings/IniFile.h"
#include "settings/Registry.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsFolder.h"

namespace orbelin {

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

}  // namespace

bool TMRUHistory::IsSet(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c != ' '; });
}

void TMRUHistory::SetIniSection(const std::string& section) {
    std::string upper = section;
    std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
    iniSection_ = std::move(upper);
}

std::filesystem::path TMRUHistory::Folder() const {
    return SettingsFolder.empty() ? DefaultSettingsFolder() : SettingsFolder;
}

TRegistryStore& TMRUHistory::RegistryStore() {
    if (Store) return *Store;
    if (!ownStore_ || ownStore_->Folder() != Folder()) ownStore_ = std::make_shared<TRegistryStore>(Folder());
    return *ownStore_;
}

void TMRUHistory::AddToHistory(const std::string& s) {
    if (s.empty()) return;
    Items.insert(Items.begin(), s);
    for (std::size_t i = 1; i < Items.size();) {
        if (Items[i] == s || static_cast<long long>(i) >= MaxListLength) {
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    Text = Items.front();
}

void TMRUHistory::LoadHistory() {
    switch (SaveTo) {
        case slRegistry: LoadFromRegistry(); break;
        case slIniFile: LoadFromIni(); break;
    }
}

void TMRUHistory::SaveHistory() {
    switch (SaveTo) {
        case slRegistry: SaveToRegistry(); break;
        case slIniFile: SaveToIni(); break;
    }
}

void TMRUHistory::LoadFromRegistry() {
    if (!IsSet(Key)) return;
    Text.clear();
    Items.clear();
    TRegistry reg(RegistryStore());
    reg.SetRootKey(RootKey);
    if (!reg.OpenKey(Key, false)) return;
    for (int n = 0; n < MaxListLength; ++n) {
        std::string value = reg.ReadString(ValueName(n));
        if (value.empty()) break;
        Items.push_back(std::move(value));
    }
    reg.CloseKey();
}

void TMRUHistory::SaveToRegistry() {
    if (!IsSet(Key)) return;
    TRegistry reg(RegistryStore());
    reg.SetRootKey(RootKey);
    if (!reg.OpenKey(Key, true)) {
        AddToHistory(Text);
        return;
    }
    // The stored list as it is now, not as this box loaded it: boxes sharing
    // the key, and other running copies, may have saved since. One
    // replacement of the file: a list is never left half written.
    reg.UpdateList("MRU_", MaxListLength, [this](std::vector<std::string> stored) {
        // A text stored twice (as older versions could leave it) is kept once.
        Items.clear();
        for (std::string& entry : stored)
            if (std::find(Items.begin(), Items.end(), entry) == Items.end()) Items.push_back(std::move(entry));
        AddToHistory(Text);
        return Items;
    });
    reg.CloseKey();
}

void TMRUHistory::LoadFromIni() {
    if (!IsSet(IniFile) || !IsSet(iniSection_)) return;
    Text.clear();
    Items.clear();
    TIniFile ini(IniFile, Folder());
    const auto pairs = ini.ReadSectionValues(iniSection_);
    // The count of non-empty lines, not the highest number, decides how many
    // entries there are: a gap gives an empty entry.
    for (std::size_t n = 0; n < pairs.size(); ++n) {
        const std::string name = ValueName(n);
        auto found = std::find_if(pairs.begin(), pairs.end(),
                                  [&](const auto& pair) { return SameNameIgnoringCase(pair.first, name); });
        std::string value = found != pairs.end() ? found->second : std::string();
        if (value.size() > kMaxIniValueLength) value.resize(kMaxIniValueLength);
        Items.push_back(std::move(value));
    }
}

void TMRUHistory::SaveToIni() {
    if (!IsSet(IniFile) || !IsSet(iniSection_)) return;
    TIniFile ini(IniFile, Folder());
    AddToHistory(Text);
    // The whole section in one write: a failure leaves the stored list as it
    // was, never erased or half written.
    std::vector<std::pair<std::string, std::string>> values;
    for (std::size_t i = 0; i < Items.size(); ++i) values.emplace_back(ValueName(i), Items[i]);
    ini.WriteSection(iniSection_, values);
}

}  // namespace orbelin
