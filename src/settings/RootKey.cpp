/*
 * Maps each root ordinal to its registry name, in the enumeration's order.
 */
#include "settings/RootKey.h"

#include <array>
#include <stdexcept>

namespace orbelin {

const std::string& RootKeyName(TRootKey root) {
    static const std::array<std::string, kRootKeyCount> names = {
        "HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
        "HKEY_DYN_DATA",     "HKEY_LOCAL_MACHINE",  "HKEY_USERS",
    };
    // Also rejects the ordinals 6 to 255 that the one-byte type can hold.
    if (root >= names.size()) throw std::invalid_argument("unknown registry root");
    return names[root];
}

}  // namespace orbelin
