// The structure check and the partner search, on small sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "TestHighLighter.h"
#include "structure/EditorTokenSource.h"
#include "structure/StreamTokenSource.h"
#include "structure/StructureCheck.h"

namespace orbelin {
namespace {

// One run of the check: the source lines, the exact report text and where the reported delimiter
// stands. baseRange is the range the walk starts in, which is RPL unless a case sets rsASM.
struct TCheckCase {
    const char* what;
    std::vector<std::string> lines;
    std::string message;
    TDelimiterPlace at;  // of the problem; line 0 when balanced
    TRangeState baseRange = rsRPL;
};

void PrintTo(const TCheckCase& c, std::ostream* os) { *os << c.what; }

// A case's words as a test name: letters and digits, '_' for the rest.
std::string TestName(const char* what) {
    std::string name;
    // The cast to unsigned char keeps isalnum defined for bytes above 127; "closer of the wrong
    // kind" becomes closer_of_the_wrong_kind, a name googletest accepts.
    for (const char* p = what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class CheckStructureTest : public ::testing::TestWithParam<TCheckCase> {};

// A balanced source gives the counts and no Problem. Any other source must give a Problem that
// points at the delimiter named in the case.
TEST_P(CheckStructureTest, ReportsTheFirstProblemOrTheCounts) {
    const TCheckCase& c = GetParam();
    TLinesTokenSource source(c.lines, c.baseRange);
    const TStructureReport report = CheckStructure(source);
    EXPECT_EQ(report.Message(), c.message);
    if (c.at.Line == 0) {
        EXPECT_FALSE(report.Problem.has_value());
    } else {
        ASSERT_TRUE(report.Problem.has_value());
        EXPECT_EQ(report.Problem->At, c.at);
    }
}

// The same lines read once from the top, a line at a time, as orbelin-check
// reads a file: the same report.
TEST_P(CheckStructureTest, ALineStreamReportsTheSame) {
    const TCheckCase& c = GetParam();
    // next is captured by reference, so each call hands out the following line and then nullptr
    // once all have been given, which ends the stream.
    std::size_t next = 0;
    TStreamTokenSource source(
        [&]() -> const std::string* { return next < c.lines.size() ? &c.lines[next++] : nullptr; }, c.baseRange);
    const TStructureReport report = CheckStructure(source);
    EXPECT_EQ(report.Message(), c.message);
    // Here a missing Problem is a plain failure, and its place is checked only when it exists.
    EXPECT_EQ(report.Problem.has_value(), c.at.Line != 0);
    if (report.Problem) {
        EXPECT_EQ(report.Problem->At, c.at);
    }
}

const TCheckCase kCheckCases[] = {
    {"one secondary", {":: DUP ;"}, "The structure is balanced: 1 secondaries, 0 lists, 0 code blocks.", {}},
    {"nesting over lines",
     {"::", "  { ONE TWO } :: DROP ;", "  {{ a b }} UNIT 5 ; SYMBOL x ;", ";"},
     "The structure is balanced: 2 secondaries, 1 lists, 0 code blocks.",
     {}},
    {"closer that closes nothing", {":: ;", "  ;"}, "Line 2: ';' closes nothing.", {2, 2, 1}},
    {"closer of the wrong kind", {"::", "  DUP }"}, "Line 2: '}' cannot close '::' opened at line 1.", {2, 6, 1}},
    {"semicolon inside a list", {"::", "  {", "  ;"}, "Line 3: ';' cannot close '{' opened at line 2.", {3, 2, 1}},
    {"double brace closed by a single one", {"{{ a }"}, "Line 1: '}' cannot close '{{' opened at line 1.", {1, 5, 1}},
    {"opener never closed", {":: DUP", "  :: SWAP ;"}, "Line 1: '::' is never closed.", {1, 0, 2}},
    {"innermost of the openers left", {"::", "  { ONE", "  :: TWO ;"}, "Line 2: '{' is never closed.", {2, 2, 1}},
    {"problems are met from the top", {";", "::"}, "Line 1: ';' closes nothing.", {1, 0, 1}},
    {"comments and comment lines ignored",
     {":: ( ; } ) DUP", "* ; ;", "  ; ( :: )"},
     "The structure is balanced: 1 secondaries, 0 lists, 0 code blocks.",
     {}},
    {"strings ignored", {":: \"; }\" \"{\" ;"}, "The structure is balanced: 1 secondaries, 0 lists, 0 code blocks.", {}},
    {"comment over several lines", {":: (", "  ; ;", "  } )", ";"},
     "The structure is balanced: 1 secondaries, 0 lists, 0 code blocks.", {}},
    {"whole tokens only", {":: ;; DUP; x:: {} :: ;", ";"},
     "The structure is balanced: 2 secondaries, 0 lists, 0 code blocks.", {}},
    {"tokens glued to others do not count", {":: %; \"a\"; ( x ); ;"},
     "The structure is balanced: 1 secondaries, 0 lists, 0 code blocks.", {}},
    {"words in other case are no mode words", {"code ;"}, "Line 1: ';' closes nothing.", {1, 5, 1}},
    {"code block inside a secondary",
     {":: CODE", "  A=DAT1 ; } :: % ;", "ENDCODE ;"},
     "The structure is balanced: 1 secondaries, 0 lists, 1 code blocks.",
     {}},
    {"assemble and macro blocks",
     {"ASSEMBLE", "  GOSBVL =SAVPTR", "RPL", "MACRO x", "ENDMACRO :: ;"},
     "The structure is balanced: 1 secondaries, 0 lists, 2 code blocks.",
     {}},
    {"mode word in a comment or string", {"( CODE ) \"MACRO\"", ":: ;"},
     "The structure is balanced: 1 secondaries, 0 lists, 0 code blocks.", {}},
    {"code block never closed", {"::", "CODE", "  A=0 ;"}, "Line 2: 'CODE' is never closed.", {2, 0, 4}},
    {"end of a block that is not open", {":: ;", "ENDCODE"}, "Line 2: 'ENDCODE' without 'CODE'.", {2, 0, 7}},
    {"end of a macro that is not open", {"  ENDMACRO"}, "Line 1: 'ENDMACRO' without 'MACRO'.", {1, 2, 8}},
    {"block closed by the wrong word", {"::", "CODE", "  A=0", "RPL ;"},
     "Line 4: 'RPL' cannot close 'CODE' opened at line 2.", {4, 0, 3}},
    {"lone RPL at the start", {"RPL", ":: ;"}, "The structure is balanced: 1 secondaries, 0 lists, 0 code blocks.", {}},
    {"lone RPL ending assembler mode", {"RPL", ":: ;"},
     "The structure is balanced: 1 secondaries, 0 lists, 0 code blocks.", {}, rsASM},
    {"ENDCODE ending assembler mode with no block", {"ENDCODE"}, "Line 1: 'ENDCODE' without 'CODE'.", {1, 0, 7}, rsASM},
};

INSTANTIATE_TEST_SUITE_P(Cases, CheckStructureTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return TestName(info.param.what); });

struct TPartnerCase {
    const char* what;
    std::vector<std::string> lines;
    // Both count from 1, and a caret right after a delimiter still picks it: in ":: DUP ;",
    // columns 1 and 3 both give the '::'.
    int column, line;  // the caret
    TPartner::TKind kind;
    TDelimiterPlace at, partner;
    // The search goes at most this many lines from the caret's line. With the partner three lines
    // away, 2 finds nothing and 3 finds it, forward or backward.
    int maxLines = kPartnerSearchLines;
};

void PrintTo(const TPartnerCase& c, std::ostream* os) { *os << c.what; }

class FindPartnerTest : public ::testing::TestWithParam<TPartnerCase> {};

// pkNone carries no places, so the test stops there. An unpartnered delimiter is checked only for
// its own place, and Partner only when the kind is pkMatched.
TEST_P(FindPartnerTest, MarksTheDelimiterAtTheCaretAndItsPartner) {
    const TPartnerCase& c = GetParam();
    TLinesTokenSource source(c.lines);
    const TPartner p = FindPartner(source, c.column, c.line, c.maxLines);
    ASSERT_EQ(p.Kind, c.kind);
    if (p.Kind == TPartner::pkNone) return;
    EXPECT_EQ(p.At, c.at);
    if (p.Kind == TPartner::pkMatched) {
        EXPECT_EQ(p.Partner, c.partner);
    }
}

using P = TPartner;
const TPartnerCase kPartnerCases[] = {
    {"caret on the opener", {":: DUP ;"}, 1, 1, P::pkMatched, {1, 0, 2}, {1, 7, 1}},
    {"caret directly after the opener", {":: DUP ;"}, 3, 1, P::pkMatched, {1, 0, 2}, {1, 7, 1}},
    {"caret on the closer", {":: DUP ;"}, 8, 1, P::pkMatched, {1, 7, 1}, {1, 0, 2}},
    {"caret after the closer", {":: DUP ;"}, 9, 1, P::pkMatched, {1, 7, 1}, {1, 0, 2}},
    {"caret on another word", {":: DUP ;"}, 5, 1, P::pkNone, {}, {}},
    {"nested forward", {":: { :: ; } ;"}, 1, 1, P::pkMatched, {1, 0, 2}, {1, 12, 1}},
    {"nested backward", {":: { :: ; } ;"}, 11, 1, P::pkMatched, {1, 10, 1}, {1, 3, 1}},
    {"over lines and past comments", {"::", "  ( ; ) \";\"", "* ;", "  ;"}, 1, 1, P::pkMatched, {1, 0, 2}, {4, 2, 1}},
    {"never closed", {":: DUP"}, 1, 1, P::pkUnpartnered, {1, 0, 2}, {}},
    {"closed by the wrong kind", {":: }"}, 2, 1, P::pkUnpartnered, {1, 0, 2}, {}},
    {"closes nothing", {"DUP ;"}, 5, 1, P::pkUnpartnered, {1, 4, 1}, {}},
    {"ENDCODE outside a block", {"ENDCODE"}, 1, 1, P::pkUnpartnered, {1, 0, 7}, {}},
    {"code block from its start", {"CODE", "  A=0 ; }", "ENDCODE"}, 1, 1, P::pkMatched, {1, 0, 4}, {3, 0, 7}},
    {"code block from its end", {"CODE", "  A=0 ; }", "ENDCODE"}, 8, 3, P::pkMatched, {3, 0, 7}, {1, 0, 4}},
    {"code block inside a secondary", {":: CODE", "ENDCODE ;"}, 1, 1, P::pkMatched, {1, 0, 2}, {2, 8, 1}},
    {"secondary around a code block, backward", {":: CODE", "ENDCODE ;"}, 9, 2, P::pkMatched, {2, 8, 1}, {1, 0, 2}},
    {"assemble closed by RPL", {"ASSEMBLE", "RPL"}, 1, 2, P::pkMatched, {2, 0, 3}, {1, 0, 8}},
    {"a token cut off its word is no delimiter", {":: %; ;"}, 5, 1, P::pkNone, {}, {}},
    {"RPL in RPL mode is no delimiter", {"RPL :: ;"}, 1, 1, P::pkNone, {}, {}},
    {"partner beyond the limit", {"::", "", "", ";"}, 1, 1, P::pkNone, {}, {}, 2},
    {"partner at the limit", {"::", "", "", ";"}, 1, 1, P::pkMatched, {1, 0, 2}, {4, 0, 1}, 3},
    {"backward beyond the limit", {"::", "", "", ";"}, 1, 4, P::pkNone, {}, {}, 2},
    {"backward at the limit", {"::", "", "", ";"}, 1, 4, P::pkMatched, {4, 0, 1}, {1, 0, 2}, 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, FindPartnerTest, ::testing::ValuesIn(kPartnerCases),
                         [](const auto& info) { return TestName(info.param.what); });

// The walk must see the mode words where the highlighter meets them: the one
// that opens a block in RPL mode, the one that ends it in assembler mode.
TEST(TokenSourceTest, ModeWordsCarryTheRangeTheyAreMetIn) {
    // Walk(1, 1, ...) covers the single line. CODE is met in RPL mode, A=0 and ENDCODE in
    // assembler mode, and the RPL after ENDCODE in RPL mode again.
    TLinesTokenSource source({"CODE A=0 ENDCODE RPL"});
    struct : TTokenVisitor {
        std::vector<std::pair<std::string, TRangeState>> seen;
        bool Token(const TSourceToken& t) override {
            seen.emplace_back(std::string(t.Text), t.Range);
            return true;
        }
    } visitor;
    source.Walk(1, 1, visitor);
    const std::vector<std::pair<std::string, TRangeState>> expected = {
        {"CODE", rsRPL}, {"A=0", rsASM}, {"ENDCODE", rsASM}, {"RPL", rsRPL}};
    EXPECT_EQ(visitor.seen, expected);
}

// What a walk of the editor's lines hands out: every token's line, place, kind,
// range, separateness and text, in order; a visitor that stops after stopAfter
// tokens (the walk's result last).
struct TSeenToken {
    int line, start, length, kind, range;
    bool separate;
    std::string text;
    // The defaulted == compares every member, so two walks are equal only if they agree token by
    // token on all of them.
    friend bool operator==(const TSeenToken&, const TSeenToken&) = default;
};

// The visitor refuses the token that brings its count to stopAfter: with 3, it accepts two and
// returns false on the third, so the walk ends with three tokens seen. The default SIZE_MAX never
// stops it, and walked receives Walk's result.
std::vector<TSeenToken> Seen(TTokenSource& source, std::size_t stopAfter = SIZE_MAX, bool* walked = nullptr) {
    struct : TTokenVisitor {
        std::vector<TSeenToken> seen;
        std::size_t stopAfter = 0;
        bool Token(const TSourceToken& t) override {
            seen.push_back({t.Line, t.Start, t.Length, t.Kind, t.Range, t.Separate, std::string(t.Text)});
            return seen.size() < stopAfter;
        }
    } visitor;
    visitor.stopAfter = stopAfter;
    const bool all = source.Walk(1, source.LineCount(), visitor);
    if (walked) *walked = all;
    return visitor.seen;
}

// The editor's tokens reach the structure alike whether the editor kept them
// (lines on the screen), scans them now, or a stream scans them; after an edit
// that changes how far a comment reaches; and a visitor that stops mid-line
// gets nothing more while the line states below stay right.
TEST(TokenSourceTest, TheEditorsLinesGiveTheSameTokensKeptScannedOrStreamed) {
    const std::vector<std::string> lines = {
        ":: CODE A=0 ( asm",  "comment ) ENDCODE",  "\t\"a ; string\" { x } ( ok ) %c",
        "* line ; comment",  "DUP ( open",  "  still ) ;",  "  :: ONE ;(x)TWO"};
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    TktRPLsyn syn;
    TmwCustomEdit e;
    e.LoadFromBytes(text);
    e.SetHighLighter(&syn);
    TEditorTokenSource source(e);
    const std::vector<TSeenToken> scanned = Seen(source);
    // Index 2 is A=0 only when no blank runs are handed out ("::", "CODE", "A=0"); the size check
    // first keeps that index in range.
    ASSERT_GT(scanned.size(), 20u);
    EXPECT_EQ(scanned[2].text, "A=0");
    EXPECT_EQ(scanned[2].range, rsASM);

    TLinesTokenSource fresh(lines);
    EXPECT_EQ(Seen(fresh), scanned);
    std::size_t next = 0;
    TStreamTokenSource stream([&]() -> const std::string* { return next < lines.size() ? &lines[next++] : nullptr; });
    EXPECT_EQ(Seen(stream), scanned);

    // Each line is walked through the editor once, so the next Seen(source) meets lines already
    // walked and must still give the same tokens.
    for (int n = 1; n <= e.LineCount(); ++n) e.WalkTokens(n, [](const TLineToken&) { return true; });
    EXPECT_EQ(Seen(source), scanned) << "the kept tokens";

    // "(" at the start of line 4 opens a comment down to line 6's ")".
    e.SetCaretXY({1, 4});
    e.SetSelText("( ");
    std::vector<std::string> edited = lines;
    edited[3] = "( " + edited[3];
    TLinesTokenSource editedSource(edited);
    const std::vector<TSeenToken> expected = Seen(editedSource);
    // The added "( " must change the tokens; otherwise the comparison that follows could pass with
    // the editor untouched.
    EXPECT_NE(expected, scanned);
    EXPECT_EQ(Seen(source), expected) << "after the edit";

    // ")" closes it at once again (lines 5 to 7 are as they were, and their kept
    // tokens count again); a walk that stops on line 6 has carried the line
    // states on through the edited line.
    e.SetCaretXY({1, 4});
    e.SetSelText(")");
    edited[3] = ")" + edited[3];
    TLinesTokenSource reference(edited);
    const std::vector<TSeenToken> all = Seen(reference);
    const auto firstOf6 = static_cast<std::size_t>(
        std::find_if(all.begin(), all.end(), [](const TSeenToken& t) { return t.line == 6; }) - all.begin());
    bool walked = true;
    const std::vector<TSeenToken> stopped = Seen(source, firstOf6 + 1, &walked);
    EXPECT_FALSE(walked);
    EXPECT_EQ(stopped, std::vector<TSeenToken>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(firstOf6 + 1)));
    // A second editor, loaded with the edited text and given its own highlighter, gives line start
    // states from a fresh scan. Those of e, after the stopped walk, must match them on every line.
    TktRPLsyn other;
    TmwCustomEdit fresh2;
    std::string editedText;
    for (const std::string& line : edited) editedText += line + "\r\n";
    fresh2.LoadFromBytes(editedText);
    fresh2.SetHighLighter(&other);
    for (int n = 1; n <= e.LineCount(); ++n) EXPECT_EQ(e.LineStartState(n), fresh2.LineStartState(n)) << "line " << n;
    EXPECT_EQ(Seen(source), all);
}

// The filter steps through TktRPLsyn's own class; with any other highlighter
// it takes the tokens that highlighter's ScanLine hands out, blank runs dropped.
TEST(TokenSourceTest, TheFilterTakesTheTokensOfAnyHighlighter) {
    test::TTestHighLighter other;
    TmwCustomEdit e;
    e.LoadFromBytes("DUP ( x\r\n  y )  z");
    e.SetHighLighter(&other);
    struct : TTokenVisitor {
        std::vector<std::pair<int, std::string>> seen;
        bool Token(const TSourceToken& t) override {
            seen.emplace_back(t.Line, std::string(t.Text));
            return true;
        }
    } visitor;
    TSourceTokenFilter filter(visitor);
    EXPECT_TRUE(e.WalkTokensInPassing(1, 2, filter));
    EXPECT_EQ(visitor.seen, (std::vector<std::pair<int, std::string>>{{1, "DUP"}, {1, "("}, {1, "x"}, {2, "y"},
                                                                       {2, ")"}, {2, "z"}}));
}

}  // namespace
}  // namespace orbelin
