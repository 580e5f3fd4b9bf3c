#pragma once
// TTabColumns: where a document's characters stand on screen. A tab covers the
// blanks up to the next tab stop (a stop every Width() columns), or a single
// blank when the width is 0 or 1; every other byte covers one column. Every
// question of the kind "which display column is this character in" is answered
// here, so that the editor, its view, its token walk and printing agree.
//
// Character columns and display columns are 1-based at the line interface
// (CharToDisplayColumn, DisplayToCharColumn); Span, Advance and Expand count
// display columns from 0, as a walk along a line does. A line without tabs is
// answered at once; a long line with tabs keeps an index of its tabs until the
// text or the width changes.

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "editor/LineData.h"
#include "editor/LineStore.h"

namespace orbelin {

class TTabColumns final : public TLineData {
public:
    static constexpr int kMaxWidth = 16;

    explicit TTabColumns(const TLineStore& lines) : lines_(lines) {}

    int Width() const { return width_; }
    // Clamped to 0 .. kMaxWidth; false when the width stays as it was.
    bool SetWidth(int value);

    // The blanks a tab standing at 0-based display column `column` covers.
    int Span(int column) const { return width_ <= 1 ? 1 : width_ - column % width_; }
    // The 0-based display column just after byte c standing at `column`.
    int Advance(int column, char c) const { return c == '\t' ? column + Span(column) : column + 1; }

    // The 1-based display column of character column x of line n (1-based), and
    // back (a display column inside a tab maps to the tab's column). Columns
    // beyond the end of the line count one each.
    int CharToDisplayColumn(int n, int x) const;
    int DisplayToCharColumn(int n, int displayColumn) const;

    // text as shown from 0-based display column `column` on: each tab becomes
    // blanks up to the next tab stop; only the cells before untilColumn.
    std::string Expand(std::string_view text, int column, int untilColumn = INT_MAX) const;

    void LinesReplaced(int first, int oldCount, int newCount) override;

private:
    // The tabs of the last long line with tabs whose display columns were asked
    // for, so that asking again (the caret kept in view while typing) does not
    // walk the line from column 1.
    struct TTabIndex {
        int line = 0;                  // 1-based; 0 when there is none
        std::vector<int> tabs;         // 0-based character index of each tab
        std::vector<int> columnAfter;  // 0-based display column just after it
    };
    const TTabIndex& IndexOf(int n) const;
    bool HasTabs(int n) const { return n >= 1 && n <= lines_.Count() && lines_.HasTabs(n - 1); }

    const TLineStore& lines_;
    int width_ = 8;
    mutable TTabIndex index_;
};

// The display columns of the bytes of one line, asked for in rising order (a
// token walk): each question walks on from the last one.
class TColumnWalk {
public:
    TColumnWalk(const TTabColumns& tabs, std::string_view text);
    // The 0-based display column of byte offset at.
    int ColumnAt(int at);

private:
    const TTabColumns& tabs_;
    std::string_view text_;
    bool hasTabs_;
    int pos_ = 0;
    int column_ = 0;
};

}  // namespace orbelin
