#pragma once
// An INI file: sections of name=value lines.
//
//     [FIND_FIND]
//     MRU_0=first
//     MRU_1="  kept with its blanks  "
//
// A file name without a folder ("history.ini") names a file in the settings
// folder that the caller passes (the program's own, DefaultSettingsFolder());
// any other name is used as given, a relative one from the current directory.
//
// Reading follows the usual INI rules: section and value names are compared
// without regard to letter case, blanks around names and values do not count, a
// value wholly enclosed in double or single quotes loses them, lines starting
// with ';' or '#' are comments, and the first of repeated names wins. So a value
// with blanks at either end, or one that is itself enclosed in quotes, is written
// in double quotes. Writing changes only the lines it must; comments, the order
// of lines and everything else a person wrote stay as they were.
//
// Like the registry store the file is UTF-8 (an 8-bit file is read as Latin-1
// and then written back as UTF-8), is locked, re-read and replaced whole and
// atomically by every write, and is never held open between calls.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings/SettingsFile.h"

namespace orbelin {

class TIniFile {
public:
    TIniFile(const std::string& fileName, const std::filesystem::path& settingsFolder);

    // The path in use; it names the file in error messages.
    const std::string& FileName() const { return fileName_; }

    // The section's name=value pairs in file order, leaving out those whose value
    // is empty. Nothing for a missing file or section. An unreadable file throws
    // ESettingsFileUnreadable.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section);
    std::string ReadString(const std::string& section, const std::string& name, const std::string& defaultValue);

    // Both throw "Unable to write to %s" (with the reason nested) when the file
    // cannot be written, and for what an INI file cannot hold: an empty name,
    // a name with '=', a section name with ']', line breaks anywhere.
    void WriteString(const std::string& section, const std::string& name, const std::string& value);
    // Removes every section of that name with all its lines.
    void EraseSection(const std::string& section);
    // Puts a section holding exactly these name=value lines, in this order, in
    // place of every section of that name (where the first one stood, else at
    // the end), in one write: a failure leaves the old section whole. No
    // values: the section goes. Throws as WriteString.
    void WriteSection(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values);

    // For tests of interrupted writes (see TSettingsFile).
    void SetBeforeRenameHook(std::function<void()> hook) { file_.SetBeforeRenameHook(std::move(hook)); }

private:
    std::string fileName_;
    TSettingsFile file_;
};

}  // namespace orbelin
