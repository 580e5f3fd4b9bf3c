#pragma once
// TTokenSource: how the structure layer reads a document. It walks lines in
// order and hands each token that is not blank to a visitor: where it stands,
// its kind and the range the highlighter was in when the token began. The range
// before the token, not after it, is what tells a mode word apart: "CODE" is met
// in rsRPL (and switches to rsASM), "ENDCODE" is met in rsASM (and switches
// back); both are tkAsmKey tokens.
//
// The structure layer needs nothing else from the editor, so its tests feed it
// plain lines (TLinesTokenSource) and the program feeds it the editor's lines
// (TEditorTokenSource).

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "common/WorkProgress.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin {

struct TSourceToken {
    int Line = 0;   // 1-based
    int Start = 0;  // 0-based byte offset in the line
    int Length = 0;
    TtkTokenKind Kind = tkNull;
    TRangeState Range = rsRPL;  // in force where the token began
    // Blanks (or the line's ends) on both sides: a whole blank-separated word.
    // Not so for a token cut off by a "%", a string or a comment before it.
    bool Separate = true;
    std::string_view Text;      // valid during the call only
};

class TTokenVisitor {
public:
    virtual ~TTokenVisitor() = default;
    // Returns false to stop the walk.
    virtual bool Token(const TSourceToken& token) = 0;
};

class TTokenSource {
public:
    virtual ~TTokenSource() = default;
    virtual int LineCount() = 0;
    // The text of line n (1-based) as stored; valid until the document changes.
    virtual std::string_view Line(int n) = 0;
    // Walks lines first .. last (1-based, clamped to the document), handing every
    // token but blank runs and ends of lines to visitor, in order. Returns false
    // when the visitor stopped it.
    virtual bool Walk(int first, int last, TTokenVisitor& visitor) = 0;
};

// What every token source walks lines through: takes the tokens of lines as
// TktRPLsyn scans them (a TLinesTokenSink) and hands visitor every one but blank
// runs, as a TSourceToken. Once the visitor has stopped it hands out nothing
// more, and LineEnd() is false.
class TSourceTokenFilter final : public TLinesTokenSink {
public:
    explicit TSourceTokenFilter(TTokenVisitor& visitor) : visitor_(visitor) {}
    // The same telling work about each line of first .. last it begins.
    TSourceTokenFilter(TTokenVisitor& visitor, TWork* work, int first, int last)
        : visitor_(visitor), work_(work), first_(first), last_(last) {}
    void Line(int n, std::string_view text) override {
        if (work_)
            work_->Step(static_cast<std::uint64_t>(std::max(n - first_, 0)),
                        static_cast<std::uint64_t>(std::max(last_ - first_ + 1, 1)));
        token_.Line = n;
        text_ = text;
    }
    void Token(const TScannedToken& token) override;
    bool LineEnd() override { return going_; }
    // Steps through TktRPLsyn, whose states the ranges are read from.
    void Scan(TmwCustomHighLighter& highlighter, std::string_view text, int lineIndex) override;

private:
    void Take(const TScannedToken& token);

    TTokenVisitor& visitor_;
    TWork* work_ = nullptr;
    int first_ = 1;
    int last_ = 0;
    TSourceToken token_;
    std::string_view text_;
    bool going_ = true;
};

}  // namespace orbelin
