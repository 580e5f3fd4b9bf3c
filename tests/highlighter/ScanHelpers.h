#pragma once
// Scans lines the way the editor's host does and records what it sees, checking
// on the way the promises every token keeps (they tile the line, the attribute
// is the kind's, the end-of-line token comes last).

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "highlighter/TktRPLsyn.h"

namespace orbelin::test {

struct Tok {
    std::string text;
    TtkTokenKind kind;
    bool operator==(const Tok&) const = default;
};

inline void PrintTo(const Tok& t, std::ostream* os) {
    *os << '{' << ::testing::PrintToString(t.text) << ", " << TokenKindName(t.kind) << '}';
}

// Scans one line from the highlighter's present state; returns its tokens
// without the end-of-line token. In place: through StartLineView, on the
// caller's bytes.
inline std::vector<Tok> ScanLine(TktRPLsyn& hl, std::string_view line, int lineIndex = 0, bool inPlace = false) {
    std::vector<Tok> tokens;
    if (inPlace) {
        hl.StartLineView(line, lineIndex);
    } else {
        hl.StartLine(std::string(line), lineIndex);
    }
    const std::string cut(line.substr(0, line.find('\0')));
    int expectedStart = 0;
    while (!hl.AtLineEnd()) {
        EXPECT_EQ(hl.CurrentTokenStart(), expectedStart);
        EXPECT_GT(hl.CurrentTokenLength(), 0);
        EXPECT_EQ(hl.CurrentTokenText(), cut.substr(hl.CurrentTokenStart(), hl.CurrentTokenLength()));
        EXPECT_EQ(hl.CurrentTokenAttribute(), hl.AttributeAt(hl.CurrentTokenKind()));
        tokens.push_back({hl.CurrentTokenText(), hl.TokenKind()});
        expectedStart += hl.CurrentTokenLength();
        hl.Advance();
    }
    EXPECT_EQ(hl.CurrentTokenKind(), tkNull);
    EXPECT_EQ(hl.CurrentTokenStart(), static_cast<int>(cut.size()));
    EXPECT_EQ(hl.CurrentTokenLength(), 0);
    EXPECT_EQ(hl.CurrentTokenText(), "");
    return tokens;
}

}  // namespace orbelin::test
