#pragma once
// TLineData: something a document keeps beside its lines, line by line (tab
// columns, highlighting state, bookmarks), in the manner of Scintilla's per-line
// data. The editor core tells every piece of it, in turn, when lines are
// replaced; none of them knows the others.

namespace orbelin {

class TLineData {
public:
    virtual ~TLineData() = default;
    // Lines [first, first + oldCount) were replaced by newCount lines (0-based);
    // the line store holds the new text already.
    virtual void LinesReplaced(int first, int oldCount, int newCount) = 0;
};

}  // namespace orbelin
