#pragma once
// FormStorage1, the main window's settings: its placement and the colours and
// styles of the highlighter's token kinds, under the program's key of the
// user's settings store. The search histories live under the same key and
// belong to the find and replace dialog.

#include <memory>
#include <string>

#include "settings/FormStorage.h"

namespace orbelin {

class TktRPLsyn;

constexpr const char* kSettingsKey = "Software\\Fenmarch\\Orbelin 1.0";
constexpr const char* kSettingsSection = "Data";

// The key of the program's data (search histories, recent files).
inline std::string SettingsDataKey() { return std::string(kSettingsKey) + '\\' + kSettingsSection; }

// The highlighter's attributes are stored in this order: AsmComment, AsmKey,
// AsmTxt, RplComment, RplKey, RplTxt, StringTxt, Space.
std::unique_ptr<TFormStorage> CreateFormStorage1(TRegistryStore& store, TStoredWindow& window, TktRPLsyn& rplsyn);

}  // namespace orbelin
