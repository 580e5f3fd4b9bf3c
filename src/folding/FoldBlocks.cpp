#include "folding/FoldBlocks.h"

#include <algorithm>

namespace orbelin {

namespace {

bool Foldable(const TFoldBlock& b) { return b.Last >= b.First + 2; }

bool BlockOrder(const TFoldBlock& a, const TFoldBlock& b) {
    return a.First != b.First ? a.First < b.First : a.Column < b.Column;
}

// Pairs delimiters and comments as it walks and hands each block to Found
// when its closer is met. A walk may start anywhere: closers of blocks opened
// above its first line close nothing here.
class TBlockWalker : public TTokenVisitor {
public:
    bool Token(const TSourceToken& token) override {
        if (token.Line != line_) {
            line_ = token.Line;
            if (!LineStarts(token.Line)) return false;
        }
        if (token.Range == rsComRpl) {
            // The rest of a comment; the token that holds its ")" ends it.
            if (comment_.Open && token.Text.back() == ')') {
                comment_.Open = false;
                return Found({comment_.Line, token.Line, comment_.Start, comment_.Depth, dlNone});
            }
            return true;
        }
        if (token.Kind == tkRplComment) {
            // "(" opens a comment; its token runs to the ")" or to the line's end.
            if (token.Text.front() == '(' && token.Text.back() != ')')
                comment_ = {true, token.Line, token.Start, Depth()};
            return true;
        }
        const TDelimiter d = DelimiterOf(token);
        if (d == dlNone || IsStrayCloser(d, token.Range)) return true;
        if (IsOpener(d)) {
            open_.push_back({d, token.Line, token.Start});
            return true;
        }
        if (open_.empty()) return true;
        if (IsAssemblerCloser(d) && !IsAssemblerOpener(open_.back().Delimiter)) return true;
        const TOpen top = open_.back();
        open_.pop_back();
        if (!Closes(d, top.Delimiter) || token.Line == top.Line) return true;
        return Found({top.Line, token.Line, top.Start, Depth(), top.Delimiter});
    }

    // Whether blocks (or a comment) are still open.
    bool AnyOpen() const { return !open_.empty() || comment_.Open; }
    // Whether a block (or a comment) that opened on line is still open.
    bool OpenFrom(int line) const {
        return (comment_.Open && comment_.Line == line) ||
               std::any_of(open_.begin(), open_.end(), [line](const TOpen& o) { return o.Line == line; });
    }
    int Depth() const { return static_cast<int>(open_.size()); }

protected:
    // Called with every block, foldable or not, that spans lines. false stops.
    virtual bool Found(const TFoldBlock& block) = 0;
    // Called when the walk reaches a line with tokens; false stops.
    virtual bool LineStarts(int /*line*/) { return true; }

private:
    struct TOpen {
        TDelimiter Delimiter;
        int Line;
        int Start;
    };
    struct TComment {
        bool Open = false;
        int Line = 0;
        int Start = 0;
        int Depth = 0;
    };
    std::vector<TOpen> open_;
    TComment comment_;
    int line_ = 0;
};

class TCollect final : public TBlockWalker {
public:
    explicit TCollect(int maxDepth) : maxDepth_(maxDepth) {}
    std::vector<TFoldBlock> blocks;

protected:
    bool Found(const TFoldBlock& block) override {
        if (block.Depth <= maxDepth_ && Foldable(block)) blocks.push_back(block);
        return true;
    }

private:
    int maxDepth_;
};

// Blocks that open on one line: stops on the first line below it at which
// nothing of that line is open any more.
class TOpeningOn final : public TBlockWalker {
public:
    explicit TOpeningOn(int line) : line_(line) {}
    std::vector<TFoldBlock> blocks;

protected:
    bool Found(const TFoldBlock& block) override {
        if (block.First == line_ && Foldable(block)) blocks.push_back(block);
        return true;
    }
    bool LineStarts(int line) override { return line <= line_ || AnyOpen(); }

private:
    int line_;
};

// Walks a line and the next: what the first leaves open beyond the second.
class TOpenPastNext final : public TBlockWalker {
protected:
    bool Found(const TFoldBlock&) override { return true; }
};

class TAround final : public TBlockWalker {
public:
    TAround(int line, const std::function<bool(const TFoldBlock&)>& skip) : line_(line), skip_(skip) {}
    std::optional<TFoldBlock> best;

protected:
    bool Found(const TFoldBlock& block) override {
        if (block.First <= line_ && line_ <= block.Last && Foldable(block) &&
            (!best || !BlockOrder(block, *best)) && !(skip_ && skip_(block)))
            best = block;
        return true;
    }
    bool LineStarts(int line) override { return line <= line_ || AnyOpen(); }

private:
    int line_;
    const std::function<bool(const TFoldBlock&)>& skip_;
};

}  // namespace

std::vector<TFoldBlock> FindFoldBlocks(TTokenSource& source, int first, int last, int maxDepth) {
    TCollect collect(maxDepth);
    source.Walk(first, last, collect);
    std::sort(collect.blocks.begin(), collect.blocks.end(), BlockOrder);
    return std::move(collect.blocks);
}

std::vector<TFoldBlock> BlocksOpeningOn(TTokenSource& source, int line, int maxLines) {
    TOpeningOn walk(line);
    source.Walk(line, line + maxLines, walk);
    std::sort(walk.blocks.begin(), walk.blocks.end(), BlockOrder);
    // The same first line: the outermost opened first, so comes first already.
    return std::move(walk.blocks);
}

std::optional<TFoldBlock> BlockAround(TTokenSource& source, int line, int maxLines,
                                      const std::function<bool(const TFoldBlock&)>& skip) {
    TAround walk(line, skip);
    source.Walk(std::max(1, line - maxLines), line + maxLines, walk);
    return walk.best;
}

std::vector<bool> LinesLeavingBlocksOpen(TTokenSource& source, int first, int last) {
    // Counted afresh on each line: what the line leaves open is all that counts.
    std::vector<bool> open(static_cast<std::size_t>(std::max(0, last - first + 1)), false);
    struct TPerLine final : TTokenVisitor {
        int first;
        std::vector<bool>* open;
        int line = 0;
        int depth = 0;
        bool comment = false;
        void Close() {
            if (line >= first && (depth > 0 || comment)) (*open)[static_cast<std::size_t>(line - first)] = true;
        }
        bool Token(const TSourceToken& token) override {
            if (token.Line != line) {
                Close();
                line = token.Line;
                depth = 0;
                comment = false;
            }
            if (token.Range == rsComRpl) {
                if (comment && token.Text.back() == ')') comment = false;
                return true;
            }
            if (token.Kind == tkRplComment) {
                if (token.Text.front() == '(' && token.Text.back() != ')') comment = true;
                return true;
            }
            const TDelimiter d = DelimiterOf(token);
            if (d == dlNone || IsStrayCloser(d, token.Range)) return true;
            if (IsOpener(d))
                ++depth;
            else if (depth > 0)
                --depth;
            return true;
        }
    } walk;
    walk.first = first;
    walk.open = &open;
    source.Walk(first, last, walk);
    walk.Close();
    // A block that closes on the next line hides nothing: no sign for it.
    for (int line = first; line <= last; ++line) {
        const auto at = static_cast<std::size_t>(line - first);
        if (!open[at]) continue;
        TOpenPastNext pair;
        source.Walk(line, line + 1, pair);
        open[at] = pair.OpenFrom(line);
    }
    return open;
}

}  // namespace orbelin
