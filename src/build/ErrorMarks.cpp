/*
 * Keeps the error marks of a build in step with the editor and hands them to the view as line
 * marks. The constructor hooks Changed into the editor's change notices. SetLines stores each
 * marked line with its text at that moment. Changed moves the marks by the change in line count,
 * and drops a mark in the edited span whose line no longer holds that text. LineMarks reads the
 * result for the rows the view asks for.
 */
#include "build/ErrorMarks.h"

#include <algorithm>

#include "editor/TmwCustomEdit.h"

namespace orbelin {

TErrorMarks::TErrorMarks(TmwCustomEdit& editor, TLineMarkProvider* inner)
    : editor_(editor), inner_(inner), lineCount_(editor.LineCount()) {
    handlerId_ = editor_.AddChangeHandler([this](const TEditorChange& change) { Changed(change); });
}

// The handler holds this; without removing it the editor would call Changed on a destroyed object.
TErrorMarks::~TErrorMarks() { editor_.RemoveChangeHandler(handlerId_); }

void TErrorMarks::SetLines(const std::vector<int>& lines) {
    marks_.clear();
    lineCount_ = editor_.LineCount();
    for (const int line : lines)
        if (line >= 1 && line <= lineCount_) marks_.emplace(line, editor_.LineText(line));
}

void TErrorMarks::Clear() { marks_.clear(); }

std::vector<int> TErrorMarks::Lines() const {
    std::vector<int> lines;
    for (const auto& mark : marks_) lines.push_back(mark.first);
    return lines;
}

void TErrorMarks::Changed(const TEditorChange& change) {
    if (change.What == TEditorChange::chAll) {
        marks_.clear();
        lineCount_ = editor_.LineCount();
        if (onNewText_) onNewText_();
        return;
    }
    if ((change.What & (TEditorChange::chText | TEditorChange::chLineCount)) == 0) return;
    const int count = editor_.LineCount();
    const int delta = count - lineCount_;
    lineCount_ = count;
    // lineCount_ is updated above even when there are no marks, so the next change measures its
    // delta from the right count.
    if (marks_.empty()) return;
    // Lines FirstLine .. LastLine of the new text replaced old lines FirstLine
    // .. oldLast; everything below moved by delta.
    const int oldLast = change.LastLine - delta;
    std::map<int, std::string> moved;
    for (auto& [line, text] : marks_) {
        if (line < change.FirstLine) {
            moved.emplace(line, std::move(text));
        } else if (line > oldLast) {
            moved.emplace(line + delta, std::move(text));
        } else {
            const int now = line + delta;
            if (now >= change.FirstLine && now <= count && editor_.Line(now) == text) moved.emplace(now, std::move(text));
        }
    }
    marks_ = std::move(moved);
}

void TErrorMarks::LineMarks(int first, int last, std::vector<TLineMark>& marks) {
    for (auto it = marks_.lower_bound(first); it != marks_.end() && it->first <= last; ++it) {
        const int line = it->first;
        if (line > editor_.LineCount()) break;
        // An empty line still gets a mark one column wide.
        const int length = std::max(static_cast<int>(editor_.Line(line).size()), 1);
        marks.push_back({line, 1, length, kErrorColor});
    }
    if (inner_ != nullptr) inner_->LineMarks(first, last, marks);
}

}  // namespace orbelin
