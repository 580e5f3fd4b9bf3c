#pragma once
// TMRUHistory: the remembered texts of a history box, newest first, and the
// rules that keep them between runs.
//
// A box holds one. The host sets where the list is stored (SaveTo with Key
// and RootKey for the registry store, IniFile and IniSection for an INI file)
// and calls LoadHistory; SaveHistory puts the box's text at the top of the
// list and writes the list back (in the registry store, at the top of the
// list as stored at that moment). In the registry store the entries are the
// string values "MRU_0", "MRU_1", ... of the key, and IniSection plays no
// part, so boxes with the same key share one stored list; in an INI file they
// are the same names in the box's own section.
//
// A name (Key, IniFile, IniSection) made only of spaces counts as not set:
// loading and saving then do nothing. Failures of the stores are thrown as
// the stores' own errors ("Invalid data type for '%s'", "Failed to set data
// for '%s'", "Unable to write to %s"); the entries held at that moment stay.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/RootKey.h"
#include "settings/SaveListTo.h"

namespace orbelin {

class TRegistryStore;

class TMRUHistory {
public:
    static constexpr int kDefaultMaxListLength = 10;
    // Longest value an INI load gives back.
    static constexpr std::size_t kMaxIniValueLength = 1023;

    TSaveListTo SaveTo = slRegistry;
    // Below the root, written without a leading backslash.
    std::string Key;
    TRootKey RootKey = hkCurrentUser;
    // A name without a folder lies in the settings folder.
    std::string IniFile;
    // Most entries a save keeps and a registry load reads. An INI load is not
    // limited by it.
    int MaxListLength = kDefaultMaxListLength;
    // Where the registry store's files and INI files named without a folder
    // live; empty for the user's own settings folder.
    std::filesystem::path SettingsFolder;
    // The registry store to use, shared by the boxes of one host so that the
    // file is parsed again only when it has changed; when not set the box
    // keeps one of its own for SettingsFolder. Must outlive the box's loads
    // and saves.
    TRegistryStore* Store = nullptr;

    const std::string& IniSection() const { return iniSection_; }
    // Stored in upper case (a to z only).
    void SetIniSection(const std::string& section);

    // The box's text and its entries, entry 0 the newest.
    std::string Text;
    std::vector<std::string> Items;

    // Moves s to the top without duplicates (letter case counts) and trims the
    // list to MaxListLength (keeping s itself even when that is 0 or less);
    // the text becomes s. An empty s changes nothing.
    void AddToHistory(const std::string& s);
    // Empties text and entries and reads the stored list, unless the store's
    // names are not set.
    void LoadHistory();
    // In the registry store: reads the stored list afresh under the store's
    // lock, puts Text on top (AddToHistory) and writes it, removing the values
    // numbered beyond it; the entries become that list. So boxes sharing a key,
    // and running copies of the program, never write back a list older than
    // the stored one. In an INI file: AddToHistory(Text), then the section is
    // rewritten whole with the entries.
    void SaveHistory();

    static bool IsSet(const std::string& name);
    static std::string ValueName(std::size_t position) { return "MRU_" + std::to_string(position); }

private:
    std::filesystem::path Folder() const;
    TRegistryStore& RegistryStore();
    void LoadFromRegistry();
    void SaveToRegistry();
    void LoadFromIni();
    void SaveToIni();

    std::string iniSection_;
    std::shared_ptr<TRegistryStore> ownStore_;
};

}  // namespace orbelin
