/*
 * Picks the per-user settings folder from the environment, with fallbacks when nothing usable is
 * set.
 */
#include "settings/SettingsFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace orbelin {

std::filesystem::path DefaultSettingsFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored, falling through to HOME.
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "orbelin";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
    }
    return std::filesystem::path(home) / ".config" / "orbelin";
}

}  // namespace orbelin
