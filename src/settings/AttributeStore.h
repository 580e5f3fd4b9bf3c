#pragma once
// A highlighter's attributes under a key of the registry store: one subkey per
// attribute, named by its display name ("asm key", ..., "string"), holding the
// integer values "Background", "Foreground" and "Style" (bold 1, italic 2,
// underline 4, strike-out 8).
//
// The program itself keeps its colours with the form storage; these two are for
// hosts that want a highlighter's colours under a key of their own.

#include <string>

#include "highlighter/HighLighter.h"
#include "settings/RegistryStore.h"
#include "settings/RootKey.h"

namespace orbelin {

// Opens (creating) `keyPath` under the root and writes every attribute in index
// order. False when the key or an attribute's subkey cannot be opened; nothing
// more is written after that. A failed write throws "Failed to set data for '%s'".
bool SaveAttributes(TRegistryStore& store, TmwCustomHighLighter& highlighter, TRootKey root,
                    const std::string& keyPath);

// Opens `keyPath` (false when it is missing) and, attribute by attribute, sets
// each of the three values that exists through the attribute's setters, so the
// hosts repaint. Stops with false at the first attribute whose subkey is
// missing. A value of another type throws "Invalid data type for '%s'".
bool LoadAttributes(TRegistryStore& store, TmwCustomHighLighter& highlighter, TRootKey root,
                    const std::string& keyPath);

}  // namespace orbelin
