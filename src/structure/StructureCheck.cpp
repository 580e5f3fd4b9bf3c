/*
 * Runs the structure check and the partner search as token visitors over a TTokenSource.
 * CheckStructure walks the document once with TChecker, which keeps a stack of open delimiters and
 * stops at the first problem. FindPartner collects the caret line's delimiters with TCollector and
 * picks the one at the caret. From there it either walks forward with TForwardSearch or scans
 * backward over collected chunks of earlier lines. Both directions treat an assembler block as one
 * unit and look at most maxLines lines away.
 */
#include "structure/StructureCheck.h"

#include <algorithm>
#include <vector>

#include "structure/Definitions.h"

namespace orbelin {

namespace {

std::string Quoted(const char* word) { return std::string("'") + word + "'"; }

std::string AtLine(int line, const std::string& text) { return "Line " + std::to_string(line) + ": " + text; }

class TChecker final : public TTokenVisitor {
public:
    struct TOpen {
        TDelimiter Delimiter;
        TDelimiterPlace At;
    };

    // Openers are pushed and counted, and any other closer must match the top opener, which it
    // then pops. An assembler closer is tested first, since it can only end a block. A false
    // return (through Fail) ends the walk, so the counts stay as they were at the problem.
    bool Token(const TSourceToken& token) override {
        const TDelimiter d = DelimiterOf(token);
        if (d == dlNone) return true;
        const TDelimiterPlace at{token.Line, token.Start, token.Length};
        if (IsOpener(d)) {
            open.push_back({d, at});
            if (d == dlSecondary) ++report.Secondaries;
            if (d == dlList) ++report.Lists;
            if (IsAssemblerOpener(d)) ++report.CodeBlocks;
            return true;
        }
        // A block closer is rejected when its range marks it as stray, when nothing is open, or
        // when the innermost open delimiter is not an assembler opener. So a block never closes
        // across another open delimiter.
        if (IsAssemblerCloser(d) &&
            (IsStrayCloser(d, token.Range) || open.empty() || !IsAssemblerOpener(open.back().Delimiter))) {
            if (d == dlRpl) return true;  // a lone RPL only switches the mode
            return Fail(at, Quoted(WordOf(d)) + " without " + Quoted(OpenerWordOf(d)) + ".");
        }
        if (open.empty()) return Fail(at, Quoted(WordOf(d)) + " closes nothing.");
        const TOpen& top = open.back();
        if (!Closes(d, top.Delimiter)) {
            return Fail(at, Quoted(WordOf(d)) + " cannot close " + Quoted(WordOf(top.Delimiter)) + " opened at line " +
                                std::to_string(top.At.Line) + ".");
        }
        open.pop_back();
        return true;
    }

    // Stores the problem with and without its line prefix. It returns false so Token can hand that
    // straight back and stop the walk.
    bool Fail(const TDelimiterPlace& at, const std::string& text) {
        report.Problem = TStructureProblem{at, AtLine(at.Line, text), text};
        return false;
    }

    TStructureReport report;
    std::vector<TOpen> open;
};

struct TFound {
    TDelimiter Delimiter;
    TRangeState Range;
    TDelimiterPlace At;
};

// The delimiters of one stretch of lines, in document order.
class TCollector final : public TTokenVisitor {
public:
    bool Token(const TSourceToken& token) override {
        const TDelimiter d = DelimiterOf(token);
        if (d != dlNone) found.push_back({d, token.Range, {token.Line, token.Start, token.Length}});
        return true;
    }
    std::vector<TFound> found;
};

// Walks forward from an opener; stops at the closer that answers it.
class TForwardSearch final : public TTokenVisitor {
public:
    explicit TForwardSearch(const TFound& opener) : opener_(opener) {}

    bool Token(const TSourceToken& token) override {
        // The walk starts at the opener's line, so the opener itself and anything before it on
        // that line are skipped.
        if (token.Line == opener_.At.Line && token.Start <= opener_.At.Start) return true;
        const TDelimiter d = DelimiterOf(token);
        if (d == dlNone || IsStrayCloser(d, token.Range)) return true;
        if (IsOpener(d)) {
            inner_.push_back(d);
            return true;
        }
        const bool innerIsBlock = !inner_.empty() && IsAssemblerOpener(inner_.back());
        const bool outerIsBlock = inner_.empty() && IsAssemblerOpener(opener_.Delimiter);
        // An assembler closer with no block open closes nothing: passed over.
        if (IsAssemblerCloser(d) && !innerIsBlock && !outerIsBlock) return true;
        // Any closer here ends the innermost nested opener, whatever its kind. Only a closer met
        // with nothing nested decides between matched and unpartnered.
        if (!inner_.empty()) {
            inner_.pop_back();
            return true;
        }
        result.Kind = Closes(d, opener_.Delimiter) ? TPartner::pkMatched : TPartner::pkUnpartnered;
        result.Partner = {token.Line, token.Start, token.Length};
        return false;
    }

    TPartner result;

private:
    TFound opener_;
    std::vector<TDelimiter> inner_;
};

TPartner SearchForward(TTokenSource& source, const TFound& opener, int maxLines) {
    TForwardSearch search(opener);
    const int last = opener.At.Line + maxLines;
    TPartner result;
    result.At = opener.At;
    if (!source.Walk(opener.At.Line, last, search)) {
        result.Kind = search.result.Kind;
        if (result.Kind == TPartner::pkMatched) result.Partner = search.result.Partner;
        return result;
    }
    // Nothing closed it: unpartnered when the walk reached the end.
    result.Kind = last >= source.LineCount() ? TPartner::pkUnpartnered : TPartner::pkNone;
    return result;
}

// before holds the delimiters left of the closer on its own line, and these are scanned newest
// first. Earlier lines are then collected up to 256 at a time and scanned the same way. Nested
// closers are stacked in inner, each opener pops one, and the first opener met with nothing
// stacked is the answer.
TPartner SearchBackward(TTokenSource& source, const TFound& closer, std::vector<TFound> before, int maxLines) {
    constexpr int kChunk = 256;
    TPartner result;
    result.At = closer.At;
    const bool closerIsBlock = IsAssemblerCloser(closer.Delimiter);
    std::vector<TDelimiter> inner;
    // An assembler closer goes with the delimiter right before it when that is an
    // assembler opener (the highlighter sees nothing else in between); otherwise it
    // stands alone and closes nothing.
    bool pendingBlockClose = false;
    const int lowest = std::max(1, closer.At.Line - maxLines);
    int hi = closer.At.Line - 1;
    for (;;) {
        for (auto it = before.rbegin(); it != before.rend(); ++it) {
            const TDelimiter d = it->Delimiter;
            if (IsStrayCloser(d, it->Range)) continue;
            if (closerIsBlock) {
                // Our own closer: only the delimiter right before it can open its block.
                if (IsAssemblerOpener(d)) {
                    result.Kind = Closes(closer.Delimiter, d) ? TPartner::pkMatched : TPartner::pkUnpartnered;
                    result.Partner = it->At;
                } else {
                    result.Kind = closer.Delimiter == dlRpl ? TPartner::pkNone : TPartner::pkUnpartnered;
                }
                return result;
            }
            // This flag lives outside the chunk loop. So a block closer that ends one chunk's scan
            // still pairs with an opener at the end of the next, earlier chunk.
            if (pendingBlockClose) {
                pendingBlockClose = false;
                if (IsAssemblerOpener(d)) continue;
            }
            if (IsAssemblerCloser(d)) {
                pendingBlockClose = true;
                continue;
            }
            if (IsCloser(d)) {
                inner.push_back(d);
                continue;
            }
            if (!inner.empty()) {
                inner.pop_back();
                continue;
            }
            result.Kind = Closes(closer.Delimiter, d) ? TPartner::pkMatched : TPartner::pkUnpartnered;
            result.Partner = it->At;
            return result;
        }
        if (hi < lowest) break;
        const int lo = std::max(lowest, hi - kChunk + 1);
        TCollector collector;
        source.Walk(lo, hi, collector);
        before = std::move(collector.found);
        hi = lo - 1;
    }
    // The start of the document (or the search's limit) came first.
    const bool reachedStart = lowest == 1;
    const bool loneRpl = closer.Delimiter == dlRpl;
    result.Kind = reachedStart && !loneRpl ? TPartner::pkUnpartnered : TPartner::pkNone;
    return result;
}

}  // namespace

// Example: 3 secondaries, 2 lists and 1 code block give "The structure is balanced: 3 secondaries,
// 2 lists, 1 code blocks."
std::string TStructureReport::Message() const {
    if (Problem) return Problem->Message;
    return "The structure is balanced: " + std::to_string(Secondaries) + " secondaries, " + std::to_string(Lists) +
           " lists, " + std::to_string(CodeBlocks) + " code blocks.";
}

TStructureReport CheckStructure(TTokenSource& source) {
    TChecker checker;
    // Walk returns false only when Fail stopped it, and then the report already holds that
    // problem. Only a complete walk goes on to report the innermost opener left open.
    if (source.Walk(1, source.LineCount(), checker) && !checker.open.empty()) {
        const TChecker::TOpen& innermost = checker.open.back();
        checker.Fail(innermost.At, Quoted(WordOf(innermost.Delimiter)) + " is never closed.");
    }
    return checker.report;
}

TPartner FindPartner(TTokenSource& source, int caretColumn, int caretLine, int maxLines) {
    // The word test on the raw line text spares the scan of a line with no delimiter word at the
    // caret.
    if (caretLine < 1 || caretLine > source.LineCount()) return {};
    // A delimiter is a whole word, so the word at the caret (on it, or ending
    // directly before it) tells whether a scan of the line is worth it.
    if (!IsDelimiterWord(WordAt(source.Line(caretLine), caretColumn))) return {};
    TCollector line;
    source.Walk(caretLine, caretLine, line);
    // On the caret first, then ending directly before it.
    auto at = std::find_if(line.found.begin(), line.found.end(), [&](const TFound& f) {
        // Caret columns are 1-based and Start is 0-based. A delimiter with Start 4 and Length 2
        // covers columns 5 and 6, and at column 7 it is the one ending directly before the caret.
        return f.At.Start + 1 <= caretColumn && caretColumn <= f.At.Start + f.At.Length;
    });
    if (at == line.found.end()) {
        at = std::find_if(line.found.begin(), line.found.end(),
                          [&](const TFound& f) { return caretColumn == f.At.Start + f.At.Length + 1; });
    }
    if (at == line.found.end()) return {};
    const TFound found = *at;
    if (IsStrayCloser(found.Delimiter, found.Range)) {
        TPartner result;
        result.Kind = TPartner::pkUnpartnered;
        result.At = found.At;
        return result;
    }
    if (IsOpener(found.Delimiter)) return SearchForward(source, found, maxLines);
    // The delimiters left of the found one go to the backward search, so it scans its own line
    // first.
    return SearchBackward(source, found, std::vector<TFound>(line.found.begin(), at), maxLines);
}

}  // namespace orbelin
