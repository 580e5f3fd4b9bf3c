// Which output lines are errors: both ready-made patterns, a pattern of the
// user's own, and expressions that cannot serve.
#include <gtest/gtest.h>

#include <random>

#include "build/ErrorPattern.h"

namespace orbelin {
namespace {

const std::optional<TBuildError> kNone;

TEST(ErrorPatternTest, ReadyMadePatterns) {
    const struct {
        const char* pattern;
        const char* line;
        std::optional<TBuildError> expected;
    } cases[] = {
        {TErrorPattern::kGnuPattern, "prog.s:123: Unbalanced ::", TBuildError{"prog.s", 123, 0, "Unbalanced ::"}},
        {TErrorPattern::kGnuPattern, "src/a b.s:7:12: error: no ;", TBuildError{"src/a b.s", 7, 12, "error: no ;"}},
        {TErrorPattern::kGnuPattern, "/abs/x.s:1:", TBuildError{"/abs/x.s", 1, 0, ""}},
        {TErrorPattern::kGnuPattern, "C:\\src\\prog.s:9:3: bad", TBuildError{"C:\\src\\prog.s", 9, 3, "bad"}},
        {TErrorPattern::kGnuPattern, "C:/src/prog.s:9: bad", TBuildError{"C:/src/prog.s", 9, 0, "bad"}},
        {TErrorPattern::kGnuPattern, "a:1:2:3: m", TBuildError{"a", 1, 2, "3: m"}},
        {TErrorPattern::kGnuPattern, "x.s:12:warning: w", TBuildError{"x.s", 12, 0, "warning: w"}},
        {TErrorPattern::kGnuPattern, "x.s:0: line zero", kNone},
        {TErrorPattern::kGnuPattern, "x.s:99999999999: too big", kNone},
        {TErrorPattern::kGnuPattern, "make: *** [Makefile:3: all] Error 1", kNone},
        {TErrorPattern::kGnuPattern, "Compiling prog.s", kNone},
        {TErrorPattern::kGnuPattern, " indented.s:3: x", kNone},
        {TErrorPattern::kGnuPattern, "x.s:3 no colon after", kNone},
        {TErrorPattern::kGnuPattern, "", kNone},
        {TErrorPattern::kParenPattern, "prog.s(123): error A2008", TBuildError{"prog.s", 123, 0, "error A2008"}},
        {TErrorPattern::kParenPattern, "prog.s(12,5): bad", TBuildError{"prog.s", 12, 5, "bad"}},
        {TErrorPattern::kParenPattern, "C:\\SRC\\PROG.S(4) : error C2065: x", TBuildError{"C:\\SRC\\PROG.S", 4, 0, "error C2065: x"}},
        {TErrorPattern::kParenPattern, "prog.s(12,): bad", kNone},
        {TErrorPattern::kParenPattern, "prog.s(x): bad", kNone},
        {TErrorPattern::kParenPattern, "prog.s(3) no colon", kNone},
        {TErrorPattern::kParenPattern, "prog.s:3: gnu style", kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The hand-written scanner and the expression itself agree on each.
        for (const auto engine : {TErrorPattern::TEngine::Auto, TErrorPattern::TEngine::Regex})
            EXPECT_EQ(TErrorPattern(c.pattern, engine).Match(c.line), c.expected);
    }
}

// The scanners stand in for the expressions: on lines made of the characters
// that matter to them, they must give exactly what the expressions give.
TEST(ErrorPatternTest, ScannersAgreeWithTheirExpressions) {
    const std::string alphabet = "a:1(2),3 \tC\\/x\r9";
    std::mt19937 random(24);
    for (const char* text : {TErrorPattern::kGnuPattern, TErrorPattern::kParenPattern}) {
        const TErrorPattern scanner(text), regex(text, TErrorPattern::TEngine::Regex);
        for (int i = 0; i < 20000; ++i) {
            std::string line;
            const int length = static_cast<int>(random() % 14);
            for (int j = 0; j < length; ++j) line += alphabet[random() % alphabet.size()];
            ASSERT_EQ(scanner.Match(line), regex.Match(line)) << text << " on \"" << line << '"';
        }
    }
}

TEST(ErrorPatternTest, PatternsOfTheUsersOwn) {
    const struct {
        const char* pattern;
        const char* line;
        std::optional<TBuildError> expected;
    } cases[] = {
        {R"(^ERROR (?<line>\d+) IN (?<file>\S+)$)", "ERROR 17 IN prog.s", TBuildError{"prog.s", 17, 0, ""}},
        {R"(^(?<message>.*) at (?<file>[^ ]+) line (?<line>\d+), col (?<column>\d+)$)", "bad at a.s line 3, col 4",
         TBuildError{"a.s", 3, 4, "bad"}},
        // Groups of its own before and among the named ones are counted.
        {R"(^(\w+): (?:in )?(?<file>[^:]+)[(](?<line>\d+)[)])", "asm: in b.s(8)", TBuildError{"b.s", 8, 0, ""}},
        {R"(^[(](?<file>[^)]+)[)]:(?<line>\d+))", "(c.s):2", TBuildError{"c.s", 2, 0, ""}},
        {R"(^(?<file>[\](a-z.]+):(?<line>\d+))", "](x.s:5", TBuildError{"](x.s", 5, 0, ""}},
        {R"(^(?<file>\S+) (?<line>\d+))", "no match here", kNone},
        // The form Python and RE2 write.
        {R"(^(?P<file>[^:]+):(?P<line>\d+):\s*(?P<message>.*)$)", "p.s:4:  odd", TBuildError{"p.s", 4, 0, "odd"}},
        // "." stops at a CR, "\s" takes a vertical tab, as they did.
        {R"(^(?<file>\S+) (?<line>\d+)(?<message>.*)$)", "a.s 3 x\r", kNone},
        {R"(^(?<file>\S+)\s(?<line>\d+)$)", "a.s\v3", TBuildError{"a.s", 3, 0, ""}},
        {R"(^(?<file>[\s\w.]+):(?<line>\d+)$)", "a b.s:3", TBuildError{"a b.s", 3, 0, ""}},
        {R"(^(?<file>[[:alpha:]].s):(?<line>\d+)$)", "b.s:3", TBuildError{"b.s", 3, 0, ""}},
        // Bytes that are not UTF-8 are characters like any other.
        {R"(^(?<file>caf.\.s):(?<line>\d+)$)", "caf\xE9.s:2", TBuildError{"caf\xE9.s", 2, 0, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(TErrorPattern(c.pattern).Match(c.line), c.expected) << c.pattern;
}

// An expression that backtracking engines take exponential time over: matched
// in time linear in the line, so a build's output can never stall the window.
TEST(ErrorPatternTest, ACatastrophicExpressionStillCompletes) {
    const TErrorPattern pattern(R"(^(?<file>(a|aa)+)+(?<line>\d+)$)");
    EXPECT_FALSE(pattern.Match(std::string(40, 'a') + "X").has_value());
    EXPECT_EQ(pattern.Match(std::string(40, 'a') + "12"), (TBuildError{std::string(40, 'a'), 12, 0, ""}));
    const std::string longest(TErrorPattern::kMaxLineLength - 1, 'a');
    EXPECT_FALSE(pattern.Match(longest + "X").has_value());
}

TEST(ErrorPatternTest, ExpressionsThatCannotServeAreRefusedWithTheReason) {
    const struct {
        const char* pattern;
        const char* reason;  // a part of the reason
    } cases[] = {
        {"", "empty"},
        {R"(^(?<file>[^:]+):(?<line>\d+)()", "not a valid regular expression"},
        {R"(^(?<file>[^:+):(?<line>\d+))", "not a valid regular expression"},
        {R"(^(?<file>.*):(\d+))", "no group named line"},
        {R"(^(?<name>.*):(?<line>\d+))", "no group named file"},
        {R"(^(?<file>.*):(?<file>\d+))", "file is used twice"},
        {R"(^(?<file.*):(?<line>\d+))", "no closing >"},
        // Back-references and look-arounds need backtracking.
        {R"(^(?<file>\w+)\1:(?<line>\d+))", "not a valid regular expression"},
        {R"(^(?<file>\w+)(?=:):(?<line>\d+))", "not a valid regular expression"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto problem = TErrorPattern::Problem(c.pattern);
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
        EXPECT_THROW(TErrorPattern{c.pattern}, EErrorPattern);
    }
    EXPECT_FALSE(TErrorPattern::Problem(TErrorPattern::kGnuPattern));
    EXPECT_FALSE(TErrorPattern::Problem(TErrorPattern::kParenPattern));
}

TEST(ErrorPatternTest, LongLinesAreNoErrors) {
    // The longest line the panel keeps is matched; the expression engine
    // copes with it whatever the pattern.
    const std::string longest = "a.s:1: " + std::string(TErrorPattern::kMaxLineLength - 7, 'x');
    const TErrorPattern regex(TErrorPattern::kGnuPattern, TErrorPattern::TEngine::Regex);
    ASSERT_TRUE(regex.Match(longest).has_value());
    EXPECT_EQ(regex.Match(longest)->Message.size(), TErrorPattern::kMaxLineLength - 7);
    EXPECT_FALSE(TErrorPattern().Match(longest + "x").has_value());
}

}  // namespace
}  // namespace orbelin
