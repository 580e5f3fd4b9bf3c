#pragma once
// Which store a history list is kept in. Stored as one byte by the components
// that publish it, so the ordinals never change.

#include <cstdint>

namespace orbelin {

enum TSaveListTo : std::uint8_t { slRegistry = 0, slIniFile = 1 };

}  // namespace orbelin
