// The core's token walk (WalkTokens): the tokens of a line with their kinds and
// display columns; each line scanned once however its tokens and the states after
// it are asked for; an unchanged line not scanned again; of a long line only the
// columns asked for; a visitor free to use the editor.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin {
namespace {

using test::TTestHighLighter;

struct TSeen {
    std::string text;
    int start, column, endColumn, kind;
    bool operator==(const TSeen&) const = default;
};

void PrintTo(const TSeen& t, std::ostream* os) {
    *os << '"' << t.text << "\" at " << t.start << ", columns " << t.column << ".." << t.endColumn << ", kind "
        << t.kind;
}

// Collects every token WalkTokens hands out for line n (1-based) that reaches into display columns
// from..to; the defaults cover the whole line. A token that ends at or before from is left out:
// "plain" ends at column 5, so from = 5 yields nothing while from = 4 yields it.
std::vector<TSeen> Walk(TmwCustomEdit& e, int n, int from = 0, int to = INT_MAX) {
    std::vector<TSeen> seen;
    // Returning true lets the walk go on to the next token; a false return stops it, as the
    // early-stop test shows.
    e.WalkTokens(n, from, to, [&](const TLineToken& t) {
        // The text is copied into an owned std::string so the record can still be compared after
        // the walk returns.
        seen.push_back({std::string(t.Text), t.Start, t.Column, t.EndColumn, t.Kind});
        return true;
    });
    return seen;
}

TEST(TokenWalk, TokensComeWithTheirKindsAndDisplayColumns) {
    TktRPLsyn rpl;
    rpl.RplKeys().Add("DUP");
    TmwCustomEdit e;
    e.LoadFromBytes(":: DUP\t( c )\r\nCODE");
    e.SetHighLighter(&rpl);
    e.SetTabWidth(8);
    // Start is the byte offset in the line and Column the display column. They part at the tab: at
    // byte 6 with width 8 it runs to the next stop, column 8, so "( c )" starts at byte 7 but
    // column 8 and ends at 13.
    EXPECT_EQ(Walk(e, 1), (std::vector<TSeen>{
                              {"::", 0, 0, 2, tkRplTxt},
                              {" ", 2, 2, 3, tkRplTxt},
                              {"DUP", 3, 3, 6, tkRplKey},
                              {"\t", 6, 6, 8, tkRplTxt},  // the tab reaches column 8
                              {"( c )", 7, 8, 13, tkRplComment},
                          }));
    EXPECT_EQ(Walk(e, 2), (std::vector<TSeen>{{"CODE", 0, 0, 4, tkAsmKey}}));
    // Only the tokens that reach into the columns asked for.
    EXPECT_EQ(Walk(e, 1, 5, 9), (std::vector<TSeen>{
                                    {"DUP", 3, 3, 6, tkRplKey},
                                    {"\t", 6, 6, 8, tkRplTxt},
                                    {"( c )", 7, 8, 13, tkRplComment},
                                }));
    // Another tab width moves the columns.
    e.SetTabWidth(5);
    // With width 5 the tab at column 6 runs to the next multiple of 5, column 10, so the comment
    // starts past 9 and only the tab reaches into 6..9.
    EXPECT_EQ(Walk(e, 1, 6, 9), (std::vector<TSeen>{{"\t", 6, 6, 10, tkRplTxt}}));
    e.SetTabWidth(1);
    // With width 1 the tab takes one column, so bytes and columns agree again and the comment at
    // 7..12 falls inside 6..8.
    EXPECT_EQ(Walk(e, 1, 6, 8), (std::vector<TSeen>{{"\t", 6, 6, 7, tkRplTxt}, {"( c )", 7, 7, 12, tkRplComment}}));
}

TEST(TokenWalk, WithoutAHighlighterALineIsOneToken) {
    TmwCustomEdit e;
    e.LoadFromBytes("a\tb\r\n\r\nplain");
    // No highlighter means a single kNoKind token for the whole line. With the default width the
    // tab runs from column 1 to 8, so "b" ends at column 9.
    EXPECT_EQ(Walk(e, 1), (std::vector<TSeen>{{"a\tb", 0, 0, 9, TLineToken::kNoKind}}));
    // An empty line hands out no token at all, not even an empty one.
    EXPECT_TRUE(Walk(e, 2).empty());
    EXPECT_TRUE(Walk(e, 3, 5, 9).empty());
    EXPECT_EQ(Walk(e, 3, 4, 9).size(), 1u);
}

// TTestHighLighter records in scannedIndexes the 0-based index of each line it scans. The tests
// read it to count scans, and Forget clears it so that only the scans after a given point are
// counted.
class TokenWalkScans : public ::testing::Test {
protected:
    void Load(const std::string& text) {
        e.LoadFromBytes(text);
        // The highlighter is set after loading, and Forget then drops whatever scans that caused.
        e.SetHighLighter(&h);
        Forget();
    }
    void Forget() { h.scannedIndexes.clear(); }
    void WalkAll() {
        for (int n = 1; n <= e.LineCount(); ++n) Walk(e, n);
    }
    // h is declared before e, so e is destroyed first, while the highlighter it points to still
    // exists.
    TTestHighLighter h;
    TmwCustomEdit e;
};

TEST_F(TokenWalkScans, EachLineIsScannedOnceForItsTokensAndTheStatesAfterIt) {
    Load("a\nb ( c\nd\ne ) f\ng");
    WalkAll();
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{0, 1, 2, 3, 4}));
    Forget();
    EXPECT_EQ(e.LineStartState(5), 0);
    EXPECT_EQ(e.LineStartState(3), 1);
    WalkAll();
    EXPECT_TRUE(h.scannedIndexes.empty()) << "unchanged lines come from the kept tokens";
}

TEST_F(TokenWalkScans, AWalkThatStopsEarlyStillKeepsTheLinesEndState) {
    Load("a ( b c d\ne");
    int handed = 0;
    // The first token gives ++handed == 1 < 2 and the walk goes on; the second gives 2 and stops
    // it, so exactly two tokens are handed out.
    e.WalkTokens(1, [&](const TLineToken&) { return ++handed < 2; });
    EXPECT_EQ(handed, 2);
    EXPECT_EQ(e.LineStartState(2), 1);
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{0}));
}

TEST_F(TokenWalkScans, AnEditRescansTheChangedLineOnly) {
    Load("a\nb\nc\nd\ne");
    WalkAll();
    Forget();
    e.SetCaretXY({2, 3});
    e.CommandProcessor(ecChar, 'x');
    WalkAll();
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{2}));
    EXPECT_EQ(Walk(e, 3)[0].text, "cx");
    // Lines inserted above keep the kept tokens of the lines that move down.
    Forget();
    e.SetCaretXY({1, 1});
    e.CommandProcessor(ecLineBreak);
    WalkAll();
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{0})) << "the new empty line only";
    EXPECT_EQ(Walk(e, 4)[0].text, "cx");
}

TEST_F(TokenWalkScans, ALineWhoseStartStateChangedIsScannedAgain) {
    Load("a\nb\nc ) d\ne");
    WalkAll();
    EXPECT_EQ(Walk(e, 3).back().text, "d");
    Forget();
    e.SetCaretXY({1, 1});
    e.SetSelText("( ");
    WalkAll();
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(e.LineStartState(4), 0) << "line 3's \")\" closes the comment again";
}

TEST_F(TokenWalkScans, AnAttributeChangeForgetsTheKeptTokens) {
    Load("a\nb");
    WalkAll();
    Forget();
    // A style change on an attribute drops the kept tokens of every line, so both lines are
    // scanned again.
    h.Attr(TTestHighLighter::kText).SetStyle(fsBold);
    WalkAll();
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{0, 1}));
}

TEST_F(TokenWalkScans, OfALongLineOnlyTheColumnsAroundThoseAskedForAreKept) {
    std::string line;
    // 50000 pairs of "w " give one line of 100000 one-column tokens, with "w" on even columns and
    // a blank on odd ones.
    for (int i = 0; i < 50000; ++i) line += "w ";
    Load("a\n" + line + "\nb");
    const std::vector<TSeen> middle = Walk(e, 2, 50000, 50100);
    ASSERT_EQ(middle.size(), 100u);
    EXPECT_EQ(middle.front(), (TSeen{"w", 50000, 50000, 50001, TTestHighLighter::kText}));
    EXPECT_EQ(e.LineStartState(3), 0);
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{0, 1}));
    // A little further sideways: still kept. Far away: scanned again.
    Forget();
    EXPECT_EQ(Walk(e, 2, 50200, 50300).size(), 100u);
    EXPECT_TRUE(h.scannedIndexes.empty());
    EXPECT_EQ(Walk(e, 2, 99990, 100000).back(), (TSeen{" ", 99999, 99999, 100000, TTestHighLighter::kBlank}));
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{1}));
    Forget();
    // 100000 - 99000 = 1000 tokens, all within the end of the line kept by the previous scan.
    EXPECT_EQ(Walk(e, 2, 99000, INT_MAX).size(), 1000u);
    EXPECT_TRUE(h.scannedIndexes.empty()) << "the end of the line was kept";
    EXPECT_EQ(Walk(e, 2).size(), 100000u);
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{1}));
}

TEST_F(TokenWalkScans, AVisitorMayUseTheEditorAndItsHighlighter) {
    Load("a ( b\nc\nd ) e\nf");
    std::vector<TSeen> alone = Walk(e, 3);
    e.SetHighLighter(nullptr);
    e.SetHighLighter(&h);
    std::vector<TSeen> nested;
    std::vector<int> statesSeen;
    e.WalkTokens(3, [&](const TLineToken& t) {
        nested.push_back({std::string(t.Text), t.Start, t.Column, t.EndColumn, t.Kind});
        statesSeen.push_back(e.LineStartState(4));
        Walk(e, 1);
        Walk(e, 3, 0, 1);
        return true;
    });
    EXPECT_EQ(nested, alone);
    EXPECT_EQ(statesSeen, std::vector<int>(alone.size(), 0));
    EXPECT_EQ(Walk(e, 3), alone);
}

TEST(TokenWalk, EachTokenCarriesTheStateItBegins) {
    TktRPLsyn rpl;
    TmwCustomEdit e;
    e.LoadFromBytes(":: CODE A=0 ENDCODE ( a\r\nb ) DUP");
    e.SetHighLighter(&rpl);
    std::vector<std::pair<std::string, int>> seen;
    for (int n = 1; n <= 2; ++n)
        e.WalkTokens(n, [&](const TLineToken& t) {
            if (t.Text.front() != ' ') seen.emplace_back(std::string(t.Text), TktRPLsyn::RangeOfState(t.State));
            return true;
        });
    // The mode words are told apart by the range they are met in.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                        {"::", rsRPL}, {"CODE", rsRPL}, {"A=0", rsASM}, {"ENDCODE", rsASM},
                        {"( a", rsRPL}, {"b )", rsComRpl}, {"DUP", rsRPL}}));
}

TEST_F(TokenWalkScans, AWalkThatPassesLeavesTheKeptTokensAlone) {
    std::string text;
    // Each repeat adds two lines, so the document holds many more lines than the token cache has
    // entries.
    for (int i = 0; i < 3 * TLineTokenCache::kEntries; ++i) text += "w ( x\ny ) z\n";
    Load(text);
    for (int n = 1; n <= 3; ++n) Walk(e, n);
    Forget();
    auto pass = [&](int n) {
        std::vector<std::string> texts;
        e.WalkTokensInPassing(n, n, [&](int, std::string_view text, const std::vector<TScannedToken>& tokens) {
            for (const TScannedToken& t : tokens) texts.emplace_back(text.substr(t.Start, t.Length));
            return true;
        });
        return texts;
    };
    // A search through the whole document, as the structure does it.
    e.WalkTokensInPassing(1, e.LineCount(), [](int, std::string_view, const std::vector<TScannedToken>&) { return true; });
    // The walk through the whole document scans every line except the three walked just before,
    // whose tokens it takes from the cache.
    EXPECT_EQ(static_cast<int>(h.scannedIndexes.size()), e.LineCount() - 3) << "the kept lines come from the cache";
    Forget();
    for (int n = 1; n <= 3; ++n) Walk(e, n);
    EXPECT_TRUE(h.scannedIndexes.empty()) << "the screen's tokens are still kept";
    EXPECT_EQ(pass(e.LineCount() - 1), (std::vector<std::string>{"w", " ", "(", " ", "x"}));
    EXPECT_EQ(pass(e.LineCount() - 1), (std::vector<std::string>{"w", " ", "(", " ", "x"}));
    // Walking the same line twice in passing scans it twice, because a walk in passing keeps no
    // tokens.
    EXPECT_EQ(h.scannedIndexes.size(), 2u) << "a line walked in passing is not kept";
    // The walks in passing recorded the end states, so the last line's start state, inside the
    // comment opened on the line before it, needs no further scan.
    EXPECT_EQ(e.LineStartState(e.LineCount()), 1) << "the states are carried on all the same";
    EXPECT_EQ(h.scannedIndexes.size(), 2u);
}

// What the walk in passing hands out: line by line, the tokens WalkTokens
// hands out, with the states they begin in, whether the highlighter scans the
// line in one call (TktRPLsyn) or step by step (the base's ScanLine), whether
// the tokens were kept or not, and none without a line.
TEST(TokenWalk, TheWalkInPassingHandsOutWhatTheWalkDoes) {
    const std::string text = ":: CODE A=0 ( x\r\n\ty ) ENDCODE \"s\" ;\r\n\r\n  DUP ( open\r\nstill CODE )";
    TktRPLsyn rpl;
    TTestHighLighter test;
    TmwCustomHighLighter* const highlighters[] = {&rpl, &test, nullptr};
    for (TmwCustomHighLighter* h : highlighters) {
        SCOPED_TRACE(h ? h->SyntaxName() : "no highlighter");
        TmwCustomEdit e;
        e.LoadFromBytes(text);
        e.SetHighLighter(h);
        std::vector<std::vector<std::pair<TSeen, int>>> walked;
        for (int n = 1; n <= e.LineCount(); ++n) {
            walked.emplace_back();
            e.WalkTokens(n, [&](const TLineToken& t) {
                // TScannedToken carries Start and Length but no columns, so both lists record 0
                // for the columns.
                walked.back().push_back({{std::string(t.Text), t.Start, 0, 0, t.Kind}, t.State});
                return true;
            });
        }
        for (const bool kept : {true, false}) {
            SCOPED_TRACE(kept ? "tokens kept" : "tokens scanned");
            if (!kept) {
                e.SetHighLighter(nullptr);  // forgets the kept tokens
                e.SetHighLighter(h);
            }
            std::vector<std::vector<std::pair<TSeen, int>>> passed;
            std::vector<int> lines;
            EXPECT_TRUE(e.WalkTokensInPassing(0, e.LineCount() + 1,
                                              [&](int n, std::string_view line, const std::vector<TScannedToken>& tokens) {
                                                  lines.push_back(n);
                                                  EXPECT_EQ(line, e.Line(n));
                                                  passed.emplace_back();
                                                  for (const TScannedToken& t : tokens)
                                                      passed.back().push_back(
                                                          {{std::string(line.substr(t.Start, t.Length)), t.Start, 0, 0, t.Kind},
                                                           t.State});
                                                  return true;
                                              }));
            EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 5}));
            EXPECT_EQ(passed, walked);
        }
    }
}

TEST(TokenWalk, TheWalkInPassingStopsWhereItsVisitorSays) {
    TktRPLsyn rpl;
    TmwCustomEdit e;
    e.LoadFromBytes("a ( b\r\nc\r\nd ) e\r\nf");
    e.SetHighLighter(&rpl);
    std::vector<int> lines;
    EXPECT_FALSE(e.WalkTokensInPassing(1, 4, [&](int n, std::string_view, const std::vector<TScannedToken>&) {
        lines.push_back(n);
        return n < 2;
    }));
    EXPECT_EQ(lines, (std::vector<int>{1, 2}));
    // A visitor may walk other lines in passing; its own list stays as it was.
    std::vector<std::string> outer;
    e.WalkTokensInPassing(3, 3, [&](int, std::string_view text, const std::vector<TScannedToken>& tokens) {
        e.WalkTokensInPassing(1, 4, [](int, std::string_view, const std::vector<TScannedToken>&) { return true; });
        for (const TScannedToken& t : tokens) outer.emplace_back(text.substr(t.Start, t.Length));
        return true;
    });
    EXPECT_EQ(outer, (std::vector<std::string>{"d )", " ", "e"}));
    EXPECT_EQ(e.LineStartState(4), rsRPL);
}

}  // namespace
}  // namespace orbelin
