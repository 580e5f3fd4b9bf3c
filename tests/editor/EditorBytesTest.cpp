// The editor's text as bytes in pieces (what a save writes), and a long load
// reporting its split into lines, with Cancel leaving the editor as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "editor/EditorBytes.h"

namespace orbelin {
namespace {

using test::AllLines;
using Lines = std::vector<std::string>;

std::string AllPieces(TEditorBytes& bytes, std::size_t room) {
    std::string buffer(room, '\0');
    std::string all;
    for (std::string_view piece = bytes.Next(buffer.data(), room); !piece.empty();
         piece = bytes.Next(buffer.data(), room)) {
        EXPECT_LE(piece.size(), room);
        all.append(piece);
    }
    return all;
}

// Whatever the buffer's size, the pieces are the file's bytes: every line with
// CR LF, long lines cut across pieces, line breaks split between two.
TEST(EditorBytes, PiecesOfAnySizeMakeTheSavedBytes) {
    const std::string texts[] = {"", "a", "a\nb", "\n\n\n", "one\r\ntwo\rthree\n" + std::string(300, 'L') + "\nend"};
    for (const std::string& text : texts) {
        TmwCustomEdit e;
        e.LoadFromBytes(text);
        e.SetCaretXY({1, 1});
        e.CommandProcessor(ecChar, 'x');  // a changed line lives elsewhere in the store
        const std::string saved = e.SaveToBytes();
        for (std::size_t room : {1u, 2u, 3u, 5u, 64u, 1u << 16}) {
            SCOPED_TRACE(testing::Message() << text.size() << " bytes, room " << room);
            TEditorBytes bytes(e);
            EXPECT_EQ(bytes.Size(), saved.size());
            EXPECT_EQ(AllPieces(bytes, room), saved);
            EXPECT_EQ(AllPieces(bytes, room), "");  // at the end it stays there
            bytes.Rewind();
            EXPECT_EQ(AllPieces(bytes, room), saved);
        }
    }
}

// A text of many lines: the split reports past the counting and can be
// cancelled at any report, up to the last; the editor then holds its text,
// caret, selection, history and flag exactly as before.
TEST(EditorBytes, ACancelledSplitLeavesTheEditorAsItWas) {
    std::string text;
    for (int n = 0; text.size() < (40u << 20); ++n) text += ":: line " + std::to_string(n) + " ;\r\n";
    const std::size_t size = text.size();

    TmwCustomEdit e;
    e.LoadFromBytes("first\r\nsecond\r\n");
    e.SetCaretXY({3, 2});
    e.CommandProcessor(ecChar, 'x');
    e.SetModified(true);
    const Lines before = AllLines(e);

    struct TStep {
        std::uint64_t done, total;
    };
    // Cancelled at the first report of the split itself, then at its last.
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd);
        std::vector<TStep> steps;
        std::string bytes = text;
        const bool loaded = e.LoadFromOwnedBytes(std::move(bytes), [&](std::uint64_t done, std::uint64_t total) {
            steps.push_back({done, total});
            return atTheEnd ? done < total : done <= size;
        });
        EXPECT_FALSE(loaded);
        ASSERT_FALSE(steps.empty());
        EXPECT_GT(steps.back().done, size);  // past the counting: in the split
        EXPECT_EQ(AllLines(e), before);
        EXPECT_EQ(e.CaretXY(), (TPoint{4, 2}));
        EXPECT_TRUE(e.CanUndo());
        EXPECT_TRUE(e.Modified());
    }

    std::vector<TStep> steps;
    EXPECT_TRUE(e.LoadFromOwnedBytes(std::string(text), [&](std::uint64_t done, std::uint64_t total) {
        steps.push_back({done, total});
        return true;
    }));
    EXPECT_EQ(e.SaveToBytes(), text);
    EXPECT_FALSE(e.CanUndo());
    ASSERT_GE(steps.size(), 4u);
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i].done, steps[i - 1].done);
    EXPECT_EQ(steps.back().done, steps.back().total);
}

}  // namespace
}  // namespace orbelin
