#pragma once
// TStreamTokenSource: the tokens of a text read once, from the top, a line at a
// time, for tools that check files of any size (orbelin-check). Only the line
// being scanned is held, and the start state of the next line is carried on
// from the one before, as an editor derives it.
//
// Such a text can be walked once, forward: each Walk goes on where the last one
// stopped (its first line must be the next unread one). How many lines there
// are is known only once the walk has reached the end, so LineCount() answers
// INT_MAX until then; a walk "to the end" is Walk(n, LineCount()). Line(n)
// answers for the line being walked only. CheckStructure needs nothing more;
// FindPartner, which looks back, does.

#include <climits>
#include <functional>
#include <string>

#include "highlighter/TktRPLsyn.h"
#include "structure/TokenSource.h"

namespace orbelin {

class TStreamTokenSource final : public TTokenSource {
public:
    // The next line of the text, valid until the next call; nullptr after the
    // last. A text has at least one line: an empty text is one empty line.
    using TNextLine = std::function<const std::string*()>;

    explicit TStreamTokenSource(TNextLine nextLine, TRangeState baseRange = rsRPL);

    int LineCount() override { return ended_ ? linesRead_ : INT_MAX; }
    std::string_view Line(int n) override;
    // Walks lines first .. last; first must be the line after the last one read
    // (a walk that skips lines or goes back walks nothing and returns true).
    bool Walk(int first, int last, TTokenVisitor& visitor) override;

    // The scanner's highlighter, for its keyword lists.
    TktRPLsyn& Highlighter() { return syn_; }

private:
    TNextLine nextLine_;
    TktRPLsyn syn_;
    const std::string* current_ = nullptr;
    int linesRead_ = 0;
    int state_ = 0;  // start state of the next line
    bool ended_ = false;
};

}  // namespace orbelin
