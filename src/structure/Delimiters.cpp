/*
 * Classifies tokens as structure delimiters and tells which closer ends which opener. DelimiterOf
 * turns most tokens away by length and first byte, then applies the mode rules: in assembler mode
 * only the closing mode words count, and in RPL mode comments and strings never do. WordOf's table
 * is indexed by the enum, so its order must follow TDelimiter.
 */
#include "structure/Delimiters.h"

namespace orbelin {

TDelimiter DelimiterOf(const TSourceToken& token) {
    const std::string_view w = token.Text;
    // Every structure word is 1 to 8 bytes long and starts with one of these;
    // most tokens are turned away by these two tests.
    if (w.empty() || w.size() > 8 || !token.Separate) return dlNone;
    switch (w[0]) {
        // These first bytes cover every word below: ':' for '::', 'S' for SYMBOL, 'R' for RPL, 'E'
        // for ENDCODE and ENDMACRO.
        case ':': case ';': case '{': case '}': case 'U': case 'S': case 'C': case 'A': case 'M': case 'E': case 'R':
            break;
        default: return dlNone;
    }
    if (token.Range == rsASM) {
        // Only the mode words that end assembler mode count here.
        if (token.Kind != tkAsmKey) return dlNone;
        if (w == "ENDCODE") return dlEndCode;
        if (w == "RPL") return dlRpl;
        if (w == "ENDMACRO") return dlEndMacro;
        return dlNone;
    }
    if (token.Range != rsRPL) return dlNone;
    if (token.Kind == tkRplComment || token.Kind == tkStringTxt || token.Kind == tkAsmComment) return dlNone;
    switch (w.size()) {
        case 1:
            if (w == ";") return dlSemicolon;
            if (w == "{") return dlList;
            if (w == "}") return dlListEnd;
            return dlNone;
        case 2:
            if (w == "::") return dlSecondary;
            if (w == "{{") return dlDoubleList;
            if (w == "}}") return dlDoubleListEnd;
            return dlNone;
        // RPL is not tested here: in RPL mode it is an ordinary word, and ENDCODE or ENDMACRO
        // found here are told apart as strays by IsStrayCloser.
        default:
            if (w == "UNIT") return dlUnit;
            if (w == "SYMBOL") return dlSymbol;
            if (w == "CODE") return dlCode;
            if (w == "ASSEMBLE") return dlAssemble;
            if (w == "MACRO") return dlMacro;
            if (w == "ENDCODE") return dlEndCode;
            if (w == "ENDMACRO") return dlEndMacro;
            return dlNone;
    }
}

const char* WordOf(TDelimiter d) {
    static constexpr const char* kWords[] = {"",     "::",       "UNIT", "SYMBOL", "{",       "{{",  "CODE",
                                             "ASSEMBLE", "MACRO", ";",    "}",      "}}",      "ENDCODE", "RPL",
                                             "ENDMACRO"};
    // Values past dlEndMacro, which the uint8_t enum can hold, give "" instead of reading past the
    // table.
    return d <= dlEndMacro ? kWords[d] : "";
}

bool IsDelimiterWord(std::string_view word) {
    // Starts at dlSecondary so that dlNone's "" never counts as a delimiter word.
    for (int d = dlSecondary; d <= dlEndMacro; ++d)
        if (word == WordOf(static_cast<TDelimiter>(d))) return true;
    return false;
}

bool Closes(TDelimiter closer, TDelimiter opener) {
    switch (closer) {
        case dlSemicolon: return opener == dlSecondary || opener == dlUnit || opener == dlSymbol;
        case dlListEnd: return opener == dlList;
        case dlDoubleListEnd: return opener == dlDoubleList;
        case dlEndCode: return opener == dlCode;
        case dlRpl: return opener == dlAssemble;
        case dlEndMacro: return opener == dlMacro;
        default: return false;
    }
}

const char* OpenerWordOf(TDelimiter closer) {
    switch (closer) {
        case dlEndCode: return "CODE";
        case dlRpl: return "ASSEMBLE";
        case dlEndMacro: return "MACRO";
        // For ';' it gives '::' alone, although UNIT and SYMBOL are closed by ';' as well.
        case dlSemicolon: return "::";
        case dlListEnd: return "{";
        case dlDoubleListEnd: return "{{";
        default: return "";
    }
}

}  // namespace orbelin
