/*
 * Reads and writes build settings as string values under keys of the settings store, and works out
 * which settings a folder builds with. Each folder with its own settings has a key under the Build
 * key, named by a hash of the folder's bytes. That key holds the exact folder name beside Command,
 * WorkingFolder and ErrorPattern. The default lives in the Build key itself, without a Folder
 * value. For walks from the folder up through its parents, asking Own at each, then falls back to
 * the stored default and finally Defaults().
 */
#include "build/BuildSettings.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "build/BuildCommand.h"
#include "build/ErrorPattern.h"
#include "settings/Registry.h"

namespace orbelin {

namespace {

// Key names ignore letter case and cannot hold every byte a folder's name can,
// so a folder's key is named by a hash of its name; the name itself is stored
// in it and compared exactly.
std::string FolderKey(const std::string& folder) {
    // Each byte is folded in by an xor and then a multiply that wraps modulo 2^64. Equal names
    // always give equal keys, and two names that collide are still told apart by Read's comparison
    // of the stored Folder value.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits plus the terminator: "%016llx" prints every 64-bit value as exactly 16
    // zero-padded digits, so the name always fits.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(TBuildSettingsStore::kKey) + "\\Folders\\" + name;
}

}  // namespace

TBuildSettings TBuildSettings::Defaults() { return {kDefaultBuildCommand, "", TErrorPattern::kGnuPattern}; }

std::optional<TBuildSettings> TBuildSettingsStore::Read(const std::string& key, const std::string* folder) {
    TRegistry reg(store_);
    // A key that cannot be opened, or that has no Command value, counts as no settings at all.
    if (!reg.OpenKey(key, false) || !reg.ValueExists("Command")) return std::nullopt;
    // A folder key belongs to the folder only when the stored name matches byte for byte. The
    // default key passes null and skips this check.
    if (folder != nullptr && reg.ReadString("Folder") != *folder) return std::nullopt;
    TBuildSettings settings;
    settings.Command = reg.ReadString("Command");
    settings.WorkingFolder = reg.ReadString("WorkingFolder");
    settings.ErrorPattern = reg.ReadString("ErrorPattern");
    // An empty stored pattern reads back as the GNU pattern. Command and WorkingFolder are
    // returned as stored, empty included.
    if (settings.ErrorPattern.empty()) settings.ErrorPattern = TErrorPattern::kGnuPattern;
    return settings;
}

void TBuildSettingsStore::Write(const std::string& key, const TBuildSettings& settings, const std::string* folder) {
    TRegistry reg(store_);
    if (!reg.OpenKey(key, true)) {
        // The store's own failure is rethrown when it reports one; otherwise a runtime_error names
        // the key.
        if (const ESettingsWriteError* failure = reg.OpenFailure()) throw *failure;
        throw std::runtime_error("Cannot create the settings key " + key + ".");
    }
    std::vector<std::pair<std::string, std::string>> values;
    // Only folder keys get a Folder value. All values go to the store in a single WriteStrings
    // call.
    if (folder != nullptr) values.emplace_back("Folder", *folder);
    values.emplace_back("Command", settings.Command);
    values.emplace_back("WorkingFolder", settings.WorkingFolder);
    values.emplace_back("ErrorPattern", settings.ErrorPattern);
    reg.WriteStrings(values);
}

std::optional<TBuildSettings> TBuildSettingsStore::Own(const std::string& folder) {
    return Read(FolderKey(folder), &folder);
}

TBuildSettings TBuildSettingsStore::Default() {
    if (auto stored = Read(kKey, nullptr)) return *stored;
    return TBuildSettings::Defaults();
}

TBuildSettings TBuildSettingsStore::For(const std::string& folder, TSettingsOrigin* origin) {
    TSettingsOrigin found;
    std::filesystem::path at(folder);
    // first is true only for the folder itself, so a hit there is Own and any hit further up is
    // Above.
    for (bool first = true; !at.empty(); first = false) {
        if (auto own = Own(at.string())) {
            found.Kind = first ? TSettingsOrigin::TKind::Own : TSettingsOrigin::TKind::Above;
            found.Folder = at.string();
            if (origin != nullptr) *origin = found;
            return *own;
        }
        // "/a/b/" names the folder "/a/b" as well: its parent is "/a".
        std::filesystem::path above = at.has_filename() ? at.parent_path() : at.parent_path().parent_path();
        // At the root the parent is the path itself ("/" gives "/"), which would otherwise loop
        // forever. A relative name such as "a" ends with an empty parent instead, which the loop
        // condition catches.
        if (above == at) break;
        at = above;
    }
    if (auto stored = Read(kKey, nullptr)) {
        found.Kind = TSettingsOrigin::TKind::Default;
        if (origin != nullptr) *origin = found;
        return *stored;
    }
    // Nothing is stored anywhere: origin keeps its initial Builtin kind and an empty Folder.
    if (origin != nullptr) *origin = found;
    return TBuildSettings::Defaults();
}

void TBuildSettingsStore::SaveFor(const std::string& folder, const TBuildSettings& settings) {
    Write(FolderKey(folder), settings, &folder);
}

void TBuildSettingsStore::SaveDefault(const TBuildSettings& settings) { Write(kKey, settings, nullptr); }

std::filesystem::path BuildWorkingFolder(const TBuildSettings& settings, const std::string& filePath) {
    const std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
    if (settings.WorkingFolder.empty()) return folder;
    // Example: for the file /p/src/x.c with WorkingFolder "../build", this gives /p/src/../build,
    // normalised to /p/build. An absolute WorkingFolder replaces the folder entirely, as operator/
    // does.
    std::filesystem::path working = (folder / settings.WorkingFolder).lexically_normal();
    // "a/.." comes out as "a/../" -> "/": no trailing separator.
    if (!working.has_filename() && working != working.root_path()) working = working.parent_path();
    return working;
}

}  // namespace orbelin
