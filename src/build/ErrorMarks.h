#pragma once
// TErrorMarks: the lines of the open file that the last build named as errors,
// shown behind their text until the next build. A line that is edited loses
// its mark; lines inserted or deleted above a mark move it with its line. A new
// text in the editor (another file opened) clears the marks; whoever knows the
// file then sets them again. The marks of another provider (the delimiter
// marks) are added on top, so the view needs only this one.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/LineMarks.h"

namespace orbelin {

class TmwCustomEdit;
struct TEditorChange;

class TErrorMarks final : public TLineMarkProvider {
public:
    static constexpr TColor kErrorColor = 0x00C8C8FF;  // pale red

    // The editor must outlive the marks; inner may be nullptr.
    TErrorMarks(TmwCustomEdit& editor, TLineMarkProvider* inner);
    ~TErrorMarks() override;
    TErrorMarks(const TErrorMarks&) = delete;
    TErrorMarks& operator=(const TErrorMarks&) = delete;

    // Marks these lines (from 1) of the editor's text, replacing any others.
    void SetLines(const std::vector<int>& lines);
    void Clear();
    // The marked lines, in order.
    std::vector<int> Lines() const;
    // Told when the editor takes a new text (the marks are gone then).
    void SetOnNewText(std::function<void()> onNewText) { onNewText_ = std::move(onNewText); }

    void LineMarks(int first, int last, std::vector<TLineMark>& marks) override;

private:
    void Changed(const TEditorChange& change);

    TmwCustomEdit& editor_;
    TLineMarkProvider* inner_;
    std::uint64_t handlerId_ = 0;
    int lineCount_ = 0;
    // Each marked line with its text when marked: an edit that leaves a line's
    // text elsewhere (a line deleted above it) keeps the mark.
    std::map<int, std::string> marks_;
    std::function<void()> onNewText_;
};

}  // namespace orbelin
