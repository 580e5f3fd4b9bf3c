#pragma once
// The build settings of a folder (command, working folder, error pattern), kept
// in the user's settings store: each folder that has its own under
// "...\Build\Folders", and one default. A folder without settings of its own
// builds with those of the nearest folder above it that has some (a library's
// subfolders build like the library), else with the default. Only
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

// Where the settings of a folder come from.
struct TSettingsOrigin {
    enum class TKind {
        Own,      // the folder's own
        Above,    // those of Folder, the nearest folder above with its own
        Default,  // the stored default
        Builtin,  // TBuildSettings::Defaults(): nothing stored
    };
    TKind Kind = TKind::Builtin;
    std::string Folder;  // Own and Above: whose settings they are
    bool operator==(const TSettingsOrigin&) const = default;
};

class TBuildSettingsStore {
public:
    static constexpr const char* kKey = "Software\\Fenmarch\\Orbelin 1.0\\Build";

    explicit TBuildSettingsStore(TRegistryStore& store) : store_(store) {}

    // The settings of the folder itself or of the nearest folder above it that
    // has its own, else the stored default, else Defaults(); origin (if given)
    // says which.
    TBuildSettings For(const std::string& folder, TSettingsOrigin* origin = nullptr);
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
