#pragma once
// Where the view goes when a command of ours jumps to a line (Go to Line, the
// structure check, the definitions): a target already in view stays where it
// is; otherwise it lands about a third of the way down, so the lines before it
// show as context, or as near to that as the document's ends allow.
// Searching keeps its own rule (the view moves only as far as it must).

#include <algorithm>

namespace orbelin {

// The first line of the view after jumping to target. Lines count from 1;
// rowsInView is how many lines the view shows; the view never starts below the
// line that puts the document's last line on its last row.
constexpr int JumpTopLine(int target, int topLine, int rowsInView, int lineCount) {
    rowsInView = std::max(1, rowsInView);
    if (target >= topLine && target < topLine + rowsInView) return topLine;
    const int lastTop = std::max(1, lineCount - rowsInView + 1);
    return std::clamp(target - rowsInView / 3, 1, lastTop);
}

// Scrolls an editor (anything with the core editor's caret and view calls) so
// that its caret line shows as JumpTopLine says, the caret's column in view.
// Lines are counted as the view shows them: with folded blocks, a target on
// screen stays where it is, and the view's new first line is a visible one, so
// the jump opens no fold but those hiding the target (which the editor opens
// when the jump's group ends).
template <class TEditor>
void ShowJumpTarget(TEditor& editor) {
    const int top = JumpTopLine(editor.VisibleLineOf(editor.CaretY()), editor.VisibleLineOf(editor.TopLine()),
                                editor.LinesInWindow(), editor.VisibleLineCount());
    editor.SetTopLine(editor.LineOfVisible(top));
    editor.EnsureCursorPosVisible();
}

}  // namespace orbelin
