#pragma once
// Where this user's settings files live: "$XDG_CONFIG_HOME/orbelin", or
// "~/.config/orbelin" when XDG_CONFIG_HOME is unset or not an absolute path.
// The application asks once at start-up and hands the folder to its stores;
// tests give the stores a folder of their own instead.

#include <filesystem>

namespace orbelin {

std::filesystem::path DefaultSettingsFolder();

}  // namespace orbelin
