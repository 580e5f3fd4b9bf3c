#pragma once
// The structure check and the partner of a delimiter, over any token source.
//
// CheckStructure reads the document from the top and stops at the first
// problem met:
// - a closer that closes nothing, or that closes the wrong kind, where it stands;
// - an assembler block closed by the wrong word, at that word;
// - openers still open at the end of the document: the innermost of them, at
//   its own line.
// FindPartner is what the editor marks around the caret: the delimiter on or
// directly after the caret and the one that closes it (or that it closes).

#include <optional>
#include <string>

#include "structure/Delimiters.h"
#include "structure/TokenSource.h"

namespace orbelin {

// Where a delimiter stands: 1-based line, 0-based byte offset, length.
struct TDelimiterPlace {
    int Line = 0;
    int Start = 0;
    int Length = 0;
    friend bool operator==(const TDelimiterPlace&, const TDelimiterPlace&) = default;
};

struct TStructureProblem {
    TDelimiterPlace At;  // the offending token
    std::string Message;  // "Line 12: ';' closes nothing."
    std::string Text;     // the same without the line: "';' closes nothing."
};

struct TStructureReport {
    std::optional<TStructureProblem> Problem;
    // Counted up to the problem, or over the whole document when there is none.
    int Secondaries = 0;  // "::"
    int Lists = 0;        // "{"
    int CodeBlocks = 0;   // assembler blocks
    // The problem's message, or "The structure is balanced: ...".
    std::string Message() const;
};

TStructureReport CheckStructure(TTokenSource& source);

// How far FindPartner looks from the caret line before it gives up.
constexpr int kPartnerSearchLines = 10000;

struct TPartner {
    enum TKind { pkNone, pkMatched, pkUnpartnered };
    TKind Kind = pkNone;
    TDelimiterPlace At;       // the delimiter at the caret (pkMatched, pkUnpartnered)
    TDelimiterPlace Partner;  // its partner (pkMatched)
};

// The delimiter on the caret (1-based column and line), else the one ending
// directly before it, and its partner: nesting is followed across every kind,
// and an assembler block is one unit. pkUnpartnered when the walk meets a
// closer of the wrong kind or the end of the document (or its start) first;
// pkNone when there is no delimiter at the caret, for a lone "RPL", and when
// the partner would lie more than maxLines lines away.
TPartner FindPartner(TTokenSource& source, int caretColumn, int caretLine, int maxLines = kPartnerSearchLines);

}  // namespace orbelin
