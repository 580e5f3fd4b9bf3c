#pragma once
// Helpers for the editor core tests: a compact picture of a document with its
// caret and selection, and the line states a scan from the top gives.
//
// Picture notation: lines joined by '\n'; '|' is the caret, '[' and ']' the
// selection's begin and end (shown only when something is selected), '~' a
// column of virtual space before a caret that stands beyond the end of its line.

#include <chrono>
#include <string>
#include <vector>

#include "editor/TmwCustomEdit.h"
#include "TestHighLighter.h"
#include "highlighter/HighLighter.h"

namespace orbelin::test {

// Makes every typed key an undo step of its own: the editor's clock moves on
// by a typing pause each time it is read.
inline void EachKeyAStep(TmwCustomEdit& e) {
    // One clock for all, so that setting it again never turns time back.
    static std::chrono::steady_clock::time_point now{};
    e.SetClock([] { return now += TmwCustomEdit::kTypingPause; });
}

inline void SetPicture(TmwCustomEdit& e, const std::string& picture) {
    std::string text;
    TPoint caret{1, 1}, begin{0, 0}, end{0, 0};
    int x = 1, y = 1;
    for (char c : picture) {
        switch (c) {
        case '|': caret = {x, y}; break;
        case '[': begin = {x, y}; break;
        case ']': end = {x, y}; break;
        case '~': ++x; break;
        case '\n':
            text.push_back('\n');
            ++y;
            x = 1;
            break;
        default:
            text.push_back(c);
            ++x;
        }
    }
    // A break at the very end adds no line when loading; the picture means one.
    if (!text.empty() && text.back() == '\n') text.push_back('\n');
    e.LoadFromBytes(text);
    if (begin.y > 0) {
        // The anchor is the end away from the caret.
        const bool caretAtBegin = caret == begin;
        e.SetBlockBegin(caretAtBegin ? end : begin);
        e.SetBlockEnd(caretAtBegin ? begin : end);
    }
    e.SetCaretXY(caret);
}

inline std::string Picture(const TmwCustomEdit& e) {
    std::string out;
    const bool sel = e.SelAvail();
    const TPoint b = e.BlockBegin(), en = e.BlockEnd(), c = e.CaretXY();
    for (int y = 1; y <= e.LineCount(); ++y) {
        if (y > 1) out.push_back('\n');
        const std::string line = e.LineText(y);
        const int last = std::max(static_cast<int>(line.size()) + 1, c.y == y ? c.x : 0);
        for (int x = 1; x <= last; ++x) {
            const TPoint p{x, y};
            if (sel && p == b) out.push_back('[');
            if (p == c) out.push_back('|');
            if (sel && p == en) out.push_back(']');
            if (x <= static_cast<int>(line.size()))
                out.push_back(line[static_cast<std::size_t>(x - 1)]);
            else if (x < last)
                out.push_back('~');
        }
    }
    return out;
}

inline std::vector<std::string> AllLines(const TmwCustomEdit& e) {
    std::vector<std::string> lines;
    for (int y = 1; y <= e.LineCount(); ++y) lines.push_back(e.LineText(y));
    return lines;
}

// The start state of every line, scanned from the top with no shortcuts.
inline std::vector<int> ReferenceStates(TmwCustomHighLighter& h, const std::vector<std::string>& lines) {
    std::vector<int> states;
    h.ResetState();
    int state = h.LineState();
    for (const std::string& line : lines) {
        states.push_back(state);
        h.RestoreState(state);
        h.StartLine(line, static_cast<int>(states.size()) - 1);
        while (!h.AtLineEnd()) h.Advance();
        state = h.LineState();
    }
    return states;
}

}  // namespace orbelin::test
