// A build's output as it arrives in chunks: its lines, its errors and the walk
// through them, and the bound on what is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/BuildOutput.h"

namespace orbelin {
namespace {

// Gathers the text of every kept line in order, so a case can compare the whole output at once,
// from the command line at index 0 to the status line at the end.
std::vector<std::string> Texts(const TBuildOutput& output) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < output.LineCount(); ++i) texts.push_back(output.Line(i).Text);
    return texts;
}

TEST(BuildOutputTest, ChunksBecomeLinesOfEachStream) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, bool>> chunks;  // bytes, standard error
        std::vector<std::string> lines;                    // after the command line, before the status
    } cases[] = {
        {"whole lines", {{"a\nb\n", false}}, {"a", "b"}},
        {"a line across chunks", {{"ab", false}, {"c\nd", false}, {"e\n", false}}, {"abc", "de"}},
        {"CR LF ends lines", {{"dos\r\nline\r", false}, {"\n", false}}, {"dos", "line"}},
        {"a CR inside stays", {{"a\rb\n", false}}, {"a\rb"}},
        {"streams keep their own partial lines", {{"out ", false}, {"err\n", true}, {"line\n", false}}, {"err", "out line"}},
        {"no line break at the end", {{"last", false}}, {"last"}},
        {"empty lines", {{"\n\n", false}}, {"", ""}},
        {"nothing", {}, {}},
    };
    // Each case is wrapped between Begin and End, so the expected list is always the command, then
    // the case's lines, then the status. In the two-stream case, "out " stays pending on standard
    // output while "err\n" completes on standard error, so "err" is kept first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBuildOutput output;
        output.Begin("make", TErrorPattern(), "/w");
        for (const auto& [bytes, error] : c.chunks) output.Append(bytes, error);
        output.End("Finished with exit status 0 after 0.1 s");
        std::vector<std::string> expected{"make"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("Finished with exit status 0 after 0.1 s");
        EXPECT_EQ(Texts(output), expected);
        EXPECT_EQ(output.Line(0).Kind, TOutputKind::Command);
        EXPECT_EQ(output.Line(output.LineCount() - 1).Kind, TOutputKind::Status);
    }
}

TEST(BuildOutputTest, LongLinesAreSplit) {
    TBuildOutput output;
    output.Begin("cat", TErrorPattern(), "/w");
    const std::size_t max = TErrorPattern::kMaxLineLength;
    // A line of 2 * max + 10 bytes should come back as pieces of max, max and 10.
    const std::string longLine(2 * max + 10, 'x');
    // In pieces of odd sizes, so that splits fall inside chunks and at their edges.
    for (std::size_t at = 0; at < longLine.size(); at += 777) output.Append(longLine.substr(at, 777), false);
    output.Append("\nshort\n", false);
    // Five lines: the command, three pieces of the long line, and "short". No End is called, so
    // there is no status line.
    ASSERT_EQ(output.LineCount(), 5u);
    EXPECT_EQ(output.Line(1).Text, std::string(max, 'x'));
    EXPECT_EQ(output.Line(2).Text, std::string(max, 'x'));
    EXPECT_EQ(output.Line(3).Text, std::string(10, 'x'));
    EXPECT_EQ(output.Line(4).Text, "short");
}

TEST(BuildOutputTest, KeepsTheLastLinesAndCountsTheOthers) {
    TBuildOutput output;
    output.Begin("flood", TErrorPattern(), "/w");
    // 12345 more lines than fit, so the oldest must be dropped.
    const std::size_t printed = TBuildOutput::kMaxLines + 12345;
    std::string chunk;
    for (std::size_t i = 0; i < printed; ++i) {
        chunk += "line " + std::to_string(i) + "\n";
        // std::exchange hands the buffer to Append and leaves chunk empty, so each Append gets a
        // little over 60000 bytes.
        if (chunk.size() > 60000) output.Append(std::exchange(chunk, {}), false);
    }
    output.Append(chunk, false);
    output.End("Stopped");
    EXPECT_EQ(output.LineCount(), TBuildOutput::kMaxLines);
    // The command and status lines count too: printed + 2 lines in all, of which kMaxLines are
    // kept. The last printed line sits just before the status.
    EXPECT_EQ(output.Dropped(), printed + 2 - TBuildOutput::kMaxLines);
    EXPECT_EQ(output.Line(output.LineCount() - 2).Text, "line " + std::to_string(printed - 1));
    EXPECT_EQ(output.Line(output.LineCount() - 1).Text, "Stopped");

    // Long lines reach the byte bound first.
    output.Begin("wide", TErrorPattern(), "/w");
    // One byte short of kMaxLineLength, so no line is split and each stays whole.
    const std::string wide(TErrorPattern::kMaxLineLength - 1, 'w');
    for (int i = 0; i < 20000; ++i) output.Append(wide + "\n", false);
    EXPECT_LE(output.Bytes(), TBuildOutput::kMaxBytes);
    EXPECT_GT(output.Dropped(), 0u);
    EXPECT_EQ(output.Line(output.LineCount() - 1).Text, wide);
}

TEST(BuildOutputTest, ErrorsInOutputOrderWithTheirFiles) {
    TBuildOutput output;
    // Relative paths resolve against the working folder /work/proj. So "../lib/c.s" becomes
    // /work/lib/c.s and "./d.s" becomes /work/proj/d.s, while the absolute path is kept.
    output.Begin("make", TErrorPattern(), "/work/proj");
    output.Append("compiling\nsrc/a.s:3: first\n", false);
    output.Append("/abs/b.s:10:2: second\n", true);
    output.Append("../lib/c.s:1: third\n./d.s:4: fourth\nnot an error\n", false);
    output.End("Finished with exit status 3 after 0.2 s");
    const struct {
        const char* path;
        int line, column;
        std::uint64_t outputLine;
    } expected[] = {
        {"/work/proj/src/a.s", 3, 0, 2},
        {"/abs/b.s", 10, 2, 3},
        {"/work/lib/c.s", 1, 0, 4},
        {"/work/proj/d.s", 4, 0, 5},
    };
    ASSERT_EQ(output.Errors().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].path);
        const TErrorEntry& e = output.Errors()[i];
        EXPECT_EQ(e.Path, expected[i].path);
        EXPECT_EQ(e.Error.Line, expected[i].line);
        // Column is 0 where the message gave none.
        EXPECT_EQ(e.Error.Column, expected[i].column);
        EXPECT_EQ(e.OutputLine, expected[i].outputLine);
        // Each error line records its index in Errors(), linking the two both ways.
        EXPECT_EQ(output.Line(e.OutputLine).Error, static_cast<int>(i));
    }
    // The command line and the status are never errors, whatever they say.
    TBuildOutput odd;
    odd.Begin("x.s:1: looks like one", TErrorPattern(), "/w");
    odd.End("y.s:2: so does this");
    EXPECT_TRUE(odd.Errors().empty());
}

TEST(BuildOutputTest, NextAndPreviousWalkTheErrorsAcrossFiles) {
    TBuildOutput output;
    output.Begin("make", TErrorPattern(), "/p");
    output.Append("a.s:1: x\nb.s:2: y\na.s:3: z\n", false);
    // Each step: 'n' Next, 'p' Previous; the error reached or -1 for "no more".
    const std::string steps = "pnnnnppppn";
    // Trace: Previous before any error fails. Next reaches 0, 1 and 2, then fails, but current
    // stays at 2, so Previous gives 1. Then 0, then two failures. Next from 0 gives 1.
    const int expected[] = {-1, 0, 1, 2, -1, 1, 0, -1, -1, 1};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto reached = steps[i] == 'n' ? output.Next() : output.Previous();
        EXPECT_EQ(reached ? static_cast<int>(*reached) : -1, expected[i]) << "step " << i;
    }
    // A click on an error goes on from there.
    output.SetCurrent(2);
    EXPECT_FALSE(output.Next());
    EXPECT_EQ(output.Previous(), 1u);
    // A new build starts before the first error again.
    output.Begin("make", TErrorPattern(), "/p");
    EXPECT_FALSE(output.Next());
    EXPECT_EQ(output.Current(), -1);
}

}  // namespace
}  // namespace orbelin
