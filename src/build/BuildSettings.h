#pragma once
// The build settings of a folder (command, working folder, error pattern), kept
// in the user's settings store: each folder that has its own under
// "...\Build\Folders", and one default for every folder that has none. Only
// what the user typed in Build Settings is ever stored or run; nothing is read
// from the folder itself, so opening or building someone else's folder never
// runs a command its owner chose. Qt-free.

#include <filesystem>
#include <optional>
#include <string>

namespace orbelin {

class TRegistryStore;

struct TBuildSettings {
    std::string Command;
    // Empty: the document's folder. A relative folder is taken from there.
    std::string WorkingFolder;
    std::string ErrorPattern;
    bool operator==(const TBuildSettings&) const = default;

    // What a fresh install builds with: the structure checker, GNU-style errors.
    static TBuildSettings Defaults();
};

class TBuildSettingsStore {
public:
    static constexpr const char* kKey = "Software\\Fenmarch\\Orbelin 1.0\\Build";

    explicit TBuildSettingsStore(TRegistryStore& store) : store_(store) {}

    // The folder's own settings, else the stored default, else Defaults().
    TBuildSettings For(const std::string& folder);
    // The folder's own settings, if it has any.
    std::optional<TBuildSettings> Own(const std::string& folder);
    void SaveFor(const std::string& folder, const TBuildSettings& settings);
    void SaveDefault(const TBuildSettings& settings);
    // The stored default, else Defaults().
    TBuildSettings Default();

private:
    std::optional<TBuildSettings> Read(const std::string& key, const std::string* folder);
    void Write(const std::string& key, const TBuildSettings& settings, const std::string* folder);

    TRegistryStore& store_;
};

// The working folder of a build of filePath with these settings.
std::filesystem::path BuildWorkingFolder(const TBuildSettings& settings, const std::string& filePath);

}  // namespace orbelin
