#include "editor/LineHighlighting.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "editor/EditorChange.h"
#include "highlighter/HighLighter.h"

namespace orbelin {

TLineHighlighting::TLineHighlighting(TLineStore& lines, const TTabColumns& tabs, TNotice notice)
    : lines_(lines), tabs_(tabs), notice_(std::move(notice)) {}

TLineHighlighting::~TLineHighlighting() { Release(); }

void TLineHighlighting::SetHighLighter(TmwCustomHighLighter* highlighter) {
    if (highlighter == highlighter_) return;
    Release();
    highlighter_ = highlighter;
    if (highlighter_) {
        hostId_ = highlighter_->AddHost([this](TmwCustomHighLighter&) {
            // Colours and styles are read from the attributes when painting;
            // the kept tokens go all the same, so that a host can make any
            // change of the highlighter's output show by notifying.
            tokens_.Clear();
            notice_(TEditorChange::chAttributes);
        });
        // A highlighter that goes first leaves the document without one.
        goneId_ = highlighter_->DestroyNotice().Add([this] {
            SetHighLighter(nullptr);
            notice_(TEditorChange::chHighLighter);
        });
    }
    Reset();
}

void TLineHighlighting::Release() {
    if (highlighter_ == nullptr) return;
    highlighter_->RemoveHost(hostId_);
    highlighter_->DestroyNotice().Remove(goneId_);
    hostId_ = goneId_ = 0;
    highlighter_ = nullptr;
}

void TLineHighlighting::Reset() {
    tokens_.Clear();
    int state = 0;
    if (highlighter_) {
        highlighter_->ResetState();
        state = highlighter_->LineState();
    }
    states_.Reset(state);
}

void TLineHighlighting::LinesReplaced(int first, int oldCount, int newCount) {
    tokens_.LinesReplaced(first, oldCount, newCount);
    if (highlighter_) states_.LinesReplaced(first, oldCount, newCount);
}

int TLineHighlighting::ScanLine(int index) {
    highlighter_->RestoreState(lines_.State(index));
    // Scanned where it is stored: a long line costs no copy.
    return highlighter_->ScanLineState(lines_.Text(index), index);
}

int TLineHighlighting::LineStartState(int n) {
    if (!highlighter_) return 0;
    const int index = std::clamp(n, 1, lines_.Count()) - 1;
    while (!states_.Known(index)) states_.Derive(ScanLine(states_.FirstUnknown() - 1));
    return states_.State(index);
}

bool TLineHighlighting::DeriveAhead(int lines) {
    if (!highlighter_) return false;
    const int count = lines_.Count();
    for (int i = 0; i < lines && states_.FirstUnknown() < count; ++i)
        states_.Derive(ScanLine(states_.FirstUnknown() - 1));
    return states_.FirstUnknown() < count;
}

bool TLineHighlighting::DeriveUpTo(int n, std::size_t bytes) {
    if (!highlighter_) return true;
    const int index = std::clamp(n, 1, lines_.Count()) - 1;
    for (std::size_t scanned = 0; scanned < bytes && !states_.Known(index);) {
        const int line = states_.FirstUnknown() - 1;
        scanned += lines_.Text(line).size() + 1;
        states_.Derive(ScanLine(line));
    }
    return states_.Known(index);
}

void TLineHighlighting::ScanTokens(TLineTokenCache::TEntry& entry, int index, int startState, int from, int to) {
    // Tokens are kept for the columns asked and a margin on either side; of a
    // line of ordinary length that is every token.
    const int keepFrom = from > TLineTokenCache::kMargin ? from - TLineTokenCache::kMargin : 0;
    const int keepTo = to < INT_MAX - TLineTokenCache::kMargin ? to + TLineTokenCache::kMargin : INT_MAX;
    entry.StartState = startState;
    entry.FromColumn = keepFrom;
    entry.Tokens.clear();

    // The highlighter already stands in the line's start state when it scanned
    // the line above last (a printout, a screen from the top).
    if (highlighter_->LineState() != startState) highlighter_->RestoreState(startState);
    const std::string_view text = lines_.Text(index);
    TColumnWalk columns(tabs_, text);
    ForEachToken(*highlighter_, text, index, [&](const TScannedToken& t) {
        const int startColumn = columns.ColumnAt(t.Start);
        const int endColumn = columns.ColumnAt(t.Start + t.Length);
        if (endColumn > keepFrom && startColumn < keepTo)
            entry.Tokens.push_back(
                {t.Start, t.Length, startColumn, endColumn, t.Kind, t.State, highlighter_->CurrentTokenAttribute()});
    });
    entry.EndState = highlighter_->LineState();
    entry.ToColumn = columns.ColumnAt(static_cast<int>(text.size())) <= keepTo ? INT_MAX : keepTo;
}

void TLineHighlighting::WalkTokens(int n, int fromColumn, int toColumn, const TLineTokenVisitor& visit) {
    if (n < 1 || n > lines_.Count() || fromColumn >= toColumn) return;
    const std::string_view text = lines_.Text(n - 1);
    if (!highlighter_) {
        if (text.empty()) return;
        TLineToken token;
        token.Text = text;
        token.EndColumn = tabs_.CharToDisplayColumn(n, static_cast<int>(text.size()) + 1) - 1;
        token.State = 0;
        if (token.EndColumn > fromColumn && token.Column < toColumn) visit(token);
        return;
    }
    const int index = n - 1;
    const int startState = LineStartState(n);
    // A walk from inside a visitor scans into an entry of its own, so that the
    // entry the outer walk hands out from stays as it is.
    TLineTokenCache::TEntry own;
    TLineTokenCache::TEntry* entry = walkDepth_ == 0 ? tokens_.Find(index, startState, fromColumn, toColumn) : nullptr;
    if (!entry) {
        entry = walkDepth_ > 0 ? &own : &tokens_.Claim(index);
        ScanTokens(*entry, index, startState, fromColumn, toColumn);
    }
    states_.LineScanned(index, entry->EndState);

    const std::vector<TLineTokenCache::TToken>& tokens = entry->Tokens;
    // The first token reaching into fromColumn.
    std::size_t i = static_cast<std::size_t>(
        std::partition_point(tokens.begin(), tokens.end(),
                             [fromColumn](const TLineTokenCache::TToken& t) { return t.EndColumn <= fromColumn; }) -
        tokens.begin());
    ++walkDepth_;
    struct TLeave {
        int& depth;
        ~TLeave() { --depth; }
    } leave{walkDepth_};
    // By index: a visitor that edits other lines may empty the entry.
    for (; i < tokens.size(); ++i) {
        const TLineTokenCache::TToken& t = tokens[i];
        if (t.Column >= toColumn) break;
        TLineToken token;
        token.Text = text.substr(static_cast<std::size_t>(t.Start), static_cast<std::size_t>(t.Length));
        token.Start = t.Start;
        token.Column = t.Column;
        token.EndColumn = t.EndColumn;
        token.Kind = t.Kind;
        token.Attribute = t.Attribute;
        token.State = t.State;
        if (!visit(token)) break;
    }
    if (entry != &own && entry->Tokens.size() > TLineTokenCache::kKeptTokens) tokens_.Drop(*entry);
}

bool TLineHighlighting::WalkTokensInPassing(int first, int last, TLinesTokenSink& sink) {
    first = std::max(first, 1);
    last = std::min(last, lines_.Count());
    // The state a line ends in is the next one's start state: only the first
    // line of the walk asks for its own.
    int state = highlighter_ && first <= last ? LineStartState(first) : 0;
    for (int n = first; n <= last; ++n) {
        const int index = n - 1;
        const std::string_view text = lines_.Text(index);
        sink.Line(n, text);
        if (!highlighter_) {
            if (!text.empty()) sink.Token({0, static_cast<int>(text.size()), TLineToken::kNoKind, 0});
        } else {
            if (const TLineTokenCache::TEntry* kept = tokens_.Find(index, state, 0, INT_MAX)) {
                for (const TLineTokenCache::TToken& t : kept->Tokens) sink.Token({t.Start, t.Length, t.Kind, t.State});
                state = kept->EndState;
            } else {
                // The highlighter already stands in the line's start state when it
                // scanned the line above last (and no sink walked in between).
                if (highlighter_->LineState() != state) highlighter_->RestoreState(state);
                sink.Scan(*highlighter_, text, index);
                state = highlighter_->LineState();
            }
            states_.LineScanned(index, state);
        }
        if (!sink.LineEnd()) return false;
    }
    return true;
}

bool TLineHighlighting::WalkTokensInPassing(int first, int last, const TLineTokensVisitor& visit) {
    // Each walk fills a list of its own, so that a visitor walking other lines
    // leaves the list it was handed as it is.
    class TCollect final : public TLinesTokenSink {
    public:
        explicit TCollect(const TLineTokensVisitor& visit) : visit_(visit) {}
        void Line(int n, std::string_view text) override {
            n_ = n;
            text_ = text;
            tokens_.clear();
        }
        void Token(const TScannedToken& token) override { tokens_.push_back(token); }
        bool LineEnd() override { return visit_(n_, text_, tokens_); }

    private:
        const TLineTokensVisitor& visit_;
        int n_ = 0;
        std::string_view text_;
        std::vector<TScannedToken> tokens_;
    } collect(visit);
    return WalkTokensInPassing(first, last, collect);
}

}  // namespace orbelin
