#include "folding/FoldCommands.h"

#include <algorithm>

#include "editor/TmwCustomEdit.h"

namespace orbelin {

namespace {

TFold FoldOf(const TFoldBlock& b) { return TFold{b.First, b.Last}; }

}  // namespace

TFoldCommands::TFoldCommands(TmwCustomEdit& editor) : editor_(editor), source_(editor) {
    editor_.SetFoldCheck([this](const std::vector<TFold>& suspects) { Check(suspects); });
}

TFoldCommands::~TFoldCommands() { editor_.SetFoldCheck(nullptr); }

void TFoldCommands::Check(const std::vector<TFold>& suspects) {
    for (const TFold& f : suspects) {
        // The pair holds when a block opening on the header still closes on the
        // closing line; an edit that moved either end elsewhere broke it.
        const std::vector<TFoldBlock> blocks = BlocksOpeningOn(source_, f.Header, f.Last - f.Header + 1);
        const bool holds = std::any_of(blocks.begin(), blocks.end(), [&](const TFoldBlock& b) { return b.Last == f.Last; });
        if (!holds) editor_.DropFold(f);
    }
}

bool TFoldCommands::Fold() {
    // The innermost block around the caret that is not folded yet: on a folded
    // block's first or closing line, the one around it.
    const TFoldSet& folds = editor_.Folds();
    const std::optional<TFoldBlock> block = BlockAround(source_, editor_.CaretY(), kFoldSearchLines, [&](const TFoldBlock& b) {
        const auto& all = folds.Folds();
        return std::find(all.begin(), all.end(), FoldOf(b)) != all.end();
    });
    return block && editor_.Fold(FoldOf(*block));
}

bool TFoldCommands::Unfold() {
    const int line = editor_.CaretY();
    TmwCustomEdit::TEditGroup group(editor_);
    bool any = editor_.UnfoldHeader(line);
    // The caret on a closing line: the folds that end there.
    for (const TFold& f : std::vector<TFold>(editor_.Folds().Folds()))
        if (f.Last == line) any |= editor_.DropFold(f);
    return any;
}

int TFoldCommands::FoldAllDefinitions() {
    const std::vector<TFoldBlock> blocks = [&] {
        const TEditorTokenSource::TWorking working(source_, "Finding the blocks to fold...");
        return FindFoldBlocks(source_, 1, editor_.LineCount(), 0);
    }();
    std::vector<TFold> folds;
    folds.reserve(blocks.size());
    for (const TFoldBlock& b : blocks) folds.push_back(FoldOf(b));
    return editor_.FoldMany(folds);
}

void TFoldCommands::UnfoldAll() { editor_.UnfoldAll(); }

bool TFoldCommands::ToggleAt(int line) {
    if (editor_.UnfoldHeader(line)) return true;
    const std::vector<TFoldBlock> blocks = BlocksOpeningOn(source_, line);
    return !blocks.empty() && editor_.Fold(FoldOf(blocks.front()));
}

std::vector<bool> TFoldCommands::Signs(int first, int last) { return LinesLeavingBlocksOpen(source_, first, last); }

}  // namespace orbelin
