#pragma once
// The words that give a System RPL source its structure, and which of them
// close which.
//
// Only tokens the highlighter puts in RPL mode and that are neither comments
// nor strings count, as whole blank-separated words compared byte for byte (so
// not the ";" that the highlighter cuts off "%;" or "\"a\";"):
// - "::", "UNIT" and "SYMBOL" are closed by ";"; "{" by "}"; "{{" by "}}".
// - The assembler blocks "CODE" ... "ENDCODE", "ASSEMBLE" ... "RPL" and
//   "MACRO" ... "ENDMACRO" use the highlighter's mode words. An opening mode
//   word is met in rsRPL (the highlighter switches to rsASM after it). Inside the
//   block the highlighter is in rsASM, where nothing but the closing mode words
//   counts: "ENDCODE", "RPL" and "ENDMACRO" are met in rsASM and switch back.
// - "ENDCODE" and "ENDMACRO" met in rsRPL close nothing (no block is open, or
//   the highlighter would be in rsASM). "RPL" in rsRPL is an ordinary word:
//   sources often begin with it.

#include <cstdint>
#include <string_view>

#include "structure/TokenSource.h"

namespace orbelin {

enum TDelimiter : std::uint8_t {
    dlNone,
    // Openers.
    dlSecondary,   // ::
    dlUnit,        // UNIT
    dlSymbol,      // SYMBOL
    dlList,        // {
    dlDoubleList,  // {{
    dlCode,        // CODE
    dlAssemble,    // ASSEMBLE
    dlMacro,       // MACRO
    // Closers.
    dlSemicolon,      // ;
    dlListEnd,        // }
    dlDoubleListEnd,  // }}
    dlEndCode,        // ENDCODE
    dlRpl,            // RPL
    dlEndMacro,       // ENDMACRO
};

// What the token is for the structure; dlNone for everything else.
TDelimiter DelimiterOf(const TSourceToken& token);

inline bool IsOpener(TDelimiter d) { return d >= dlSecondary && d <= dlMacro; }
inline bool IsCloser(TDelimiter d) { return d >= dlSemicolon; }
inline bool IsAssemblerOpener(TDelimiter d) { return d >= dlCode && d <= dlMacro; }
inline bool IsAssemblerCloser(TDelimiter d) { return d >= dlEndCode; }
// The word as written ("::", "ENDCODE"); "" for dlNone.
const char* WordOf(TDelimiter d);
// Whether word is written like a delimiter (whatever mode it stands in).
bool IsDelimiterWord(std::string_view word);
// Whether closer closes opener.
bool Closes(TDelimiter closer, TDelimiter opener);
// The opener that an assembler closer belongs to ("CODE" for "ENDCODE").
const char* OpenerWordOf(TDelimiter closer);
// An assembler closer that cannot close anything where it stands: "ENDCODE" or
// "ENDMACRO" met in RPL mode.
inline bool IsStrayCloser(TDelimiter d, TRangeState range) {
    return (d == dlEndCode || d == dlEndMacro) && range != rsASM;
}

}  // namespace orbelin
