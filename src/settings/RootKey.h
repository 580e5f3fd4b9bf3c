#pragma once
// The roots under which registry-style keys live. The ordinals are stored by
// components that keep a root as a one-byte property, so they never change.

#include <cstdint>
#include <string>

namespace orbelin {

enum TRootKey : std::uint8_t {
    hkClassesRoot = 0,
    hkCurrentConfig = 1,
    hkCurrentUser = 2,
    hkDynData = 3,
    hkLocalMachine = 4,
    hkUsers = 5,
};

constexpr int kRootKeyCount = 6;

// "HKEY_CURRENT_USER" and so on: the name that heads the root's sections and
// names its file. Throws std::invalid_argument for a value outside the enumeration.
const std::string& RootKeyName(TRootKey root);

}  // namespace orbelin
