// Error marks follow their lines through edits elsewhere and go with an edit
// of their own line.
#include <gtest/gtest.h>

#include "build/ErrorMarks.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {
namespace {

// A provider for the other marks: it gives one black mark of length 1 on the first line asked for,
// so its marks can be told from error marks by their color.
class TRecordingMarks : public TLineMarkProvider {
public:
    void LineMarks(int first, int, std::vector<TLineMark>& marks) override { marks.push_back({first, 1, 1, clBlack}); }
};

TEST(ErrorMarksTest, MarksFollowTheirLines) {
    const std::string text = "l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\n";
    const struct {
        const char* name;
        std::function<void(TmwCustomEdit&)> edit;
        std::vector<int> marks;  // of lines 2, 4, 5 before the edit
    } cases[] = {
        {"typing in a marked line", [](TmwCustomEdit& e) { e.SetCaretXY({2, 4}); e.CommandProcessor(ecChar, 'x'); }, {2, 5}},
        {"typing in another line", [](TmwCustomEdit& e) { e.SetCaretXY({1, 3}); e.CommandProcessor(ecChar, 'x'); }, {2, 4, 5}},
        {"a line inserted above", [](TmwCustomEdit& e) { e.SetCaretXY({1, 1}); e.CommandProcessor(ecLineBreak); }, {3, 5, 6}},
        {"a line break at a marked line's start", [](TmwCustomEdit& e) { e.SetCaretXY({1, 4}); e.CommandProcessor(ecLineBreak); }, {2, 5, 6}},
        {"an unmarked line deleted above", [](TmwCustomEdit& e) { e.SetCaretXY({1, 3}); e.CommandProcessor(ecDeleteLine); }, {2, 3, 4}},
        {"a marked line deleted", [](TmwCustomEdit& e) { e.SetCaretXY({1, 4}); e.CommandProcessor(ecDeleteLine); }, {2, 4}},
        {"a marked line joined to the one above", [](TmwCustomEdit& e) { e.SetCaretXY({3, 3}); e.CommandProcessor(ecDeleteChar); }, {2, 4}},
        {"undo of an edit elsewhere", [](TmwCustomEdit& e) {
             e.SetCaretXY({1, 1});
             e.CommandProcessor(ecChar, 'x');
             e.Undo();
         }, {2, 4, 5}},
        {"a new text", [](TmwCustomEdit& e) { e.LoadFromBytes("other\r\n"); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TmwCustomEdit editor;
        editor.LoadFromBytes(text);
        // With no inner provider, only the error marks are involved.
        TErrorMarks marks(editor, nullptr);
        marks.SetLines({2, 4, 5, 99});
        c.edit(editor);
        EXPECT_EQ(marks.Lines(), c.marks);
    }
}

TEST(ErrorMarksTest, TheViewGetsBothKindsOfMarks) {
    TmwCustomEdit editor;
    editor.LoadFromBytes("ab\r\n\r\ncd\r\n");
    TRecordingMarks inner;
    TErrorMarks marks(editor, &inner);
    bool told = false;
    marks.SetOnNewText([&] { told = true; });
    marks.SetLines({1, 2});
    std::vector<TLineMark> shown;
    marks.LineMarks(2, 3, shown);
    ASSERT_EQ(shown.size(), 2u);
    // An empty line still shows its mark.
    EXPECT_EQ(shown[0].Line, 2);
    EXPECT_EQ(shown[0].Length, 1);
    EXPECT_EQ(shown[0].Color, TErrorMarks::kErrorColor);
    EXPECT_EQ(shown[1].Color, clBlack) << "the other marks come last, on top";
    // Clearing the editor counts as a new text: the callback runs and every mark goes.
    editor.Clear();
    EXPECT_TRUE(told);
    EXPECT_TRUE(marks.Lines().empty());
}

}  // namespace
}  // namespace orbelin
