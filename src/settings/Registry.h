#pragma once
// Access to keys and values of the registry store, one key at a time, in the
// manner of the Windows registry: choose a root, open a key by its path, read
// and write named values, close.
//
// Key paths are backslash-separated. A path with a leading backslash starts at
// the root; any other starts at the key that is open (at the root when none is),
// so "Software\Fenmarch" and then "Data" open "Software\Fenmarch\Data". Names of
// keys and values are compared without regard to letter case and keep the case
// they were created with. Names and texts are 8-bit, like all our text.
//
// Nothing is held open between calls: every read sees the file as it is now and
// every write goes to the file at once (see TRegistryStore), so closing never
// fails and never loses anything.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/RegistryHive.h"
#include "settings/RegistryStore.h"
#include "settings/RootKey.h"
#include "settings/SettingsErrors.h"

namespace orbelin {

class TRegistry {
public:
    // Root hkCurrentUser, no key open.
    explicit TRegistry(TRegistryStore& store);

    TRootKey RootKey() const { return root_; }
    // Closes the open key.
    void SetRootKey(TRootKey root);

    // Opens the key; with `canCreate` every missing level is created, otherwise a
    // missing key makes it fail. False also for a path with an empty or
    // control-character name, and when the key cannot be created on disk
    // (OpenFailure() then tells why). A damaged or unreadable file throws
    // (ESettingsFileDamaged, ESettingsFileUnreadable).
    bool OpenKey(const std::string& key, bool canCreate);
    // Why the last OpenKey could not create its key on disk; nullptr after any
    // other outcome.
    const ESettingsWriteError* OpenFailure() const { return openFailure_ ? &*openFailure_ : nullptr; }
    bool KeyExists(const std::string& key);
    void CloseKey();
    bool HasCurrentKey() const { return open_; }
    // The open key's path from the root, as stored, without a leading backslash.
    std::string CurrentPath() const;

    // Reading: a missing value reads as an empty text; a value of another type
    // throws "Invalid data type for '%s'". ReadInteger has no empty form, so a
    // missing value throws the same.
    bool ValueExists(const std::string& name);
    std::string ReadString(const std::string& name);
    std::int32_t ReadInteger(const std::string& name);

    // Writing: "Failed to set data for '%s'" when no key is open or the file
    // cannot be written; then the text goes on with the file and the reason,
    // which is also attached as the nested exception.
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, std::int32_t value);
    // All the texts in one replacement of the file: all of them are written or,
    // on failure, none ("Failed to set data for '%s'" naming the first).
    void WriteStrings(const std::vector<std::pair<std::string, std::string>>& values);
    // As WriteStrings, except that a `guarded` value is written only if the
    // stored one is still the text this program read before (`readBefore`;
    // nothing for a value that was missing or of another type): another running
    // copy may have stored its own choice there meanwhile, and that one stays.
    struct TStringWrite {
        std::string name;
        std::string value;
        bool guarded = false;
        std::optional<std::string> readBefore;
    };
    void WriteStringBatch(const std::vector<TStringWrite>& values);

    // A list kept in the open key as the texts "<prefix>0", "<prefix>1", ...
    // (a history): read afresh under the store's lock up to the first value
    // that is missing, empty or not a text, or `maxRead` values, handed to
    // `change`, and
    // its answer written in the same replacement of the file; values of the
    // list numbered from the answer's length upward go, so that none from an
    // older, longer list is read back after it. Another running copy's change
    // made before the lock is therefore kept. The key is created when
    // missing. A failed write throws as WriteString does.
    void UpdateList(const std::string& prefix, int maxRead,
                    const std::function<std::vector<std::string>(std::vector<std::string>)>& change);

    std::vector<std::string> GetValueNames();
    std::vector<std::string> GetKeyNames();

private:
    // Names of the path in UTF-8, or false for a path that cannot name a key.
    bool Resolve(const std::string& key, TKeyPath& path) const;
    const TRegistryValue* FindValue(const std::string& name);
    struct TValueWrite {
        std::string name;
        TRegistryValue value;
        bool guarded = false;
        std::optional<std::string> readBefore;  // UTF-8
    };
    void Write(const std::vector<TValueWrite>& values);

    TRegistryStore& store_;
    TRootKey root_ = hkCurrentUser;
    bool open_ = false;
    TKeyPath path_;
    std::shared_ptr<const TRegistryHive> reading_;  // keeps FindValue's result alive
    std::optional<ESettingsWriteError> openFailure_;
};

}  // namespace orbelin
