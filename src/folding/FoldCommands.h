#pragma once
// The folding commands of an editor, without widgets: the View menu's Fold,
// Unfold, Fold All Definitions and Unfold All, the fold column's click and
// sign, and the hover text of a folded block's mark. The commands find blocks
// through the structure layer and keep the editor's folds (TmwCustomEdit::
// Folds) sound: they install the editor's fold check, which looks again at
// every fold an edit reached and unfolds it when its opener no longer closes
// on its closing line.

#include <string>
#include <vector>

#include "editor/FoldColumn.h"
#include "folding/FoldBlocks.h"
#include "folding/FoldSet.h"
#include "structure/EditorTokenSource.h"

namespace orbelin {

class TFoldCommands final : public TFoldProvider {
public:
    // The editor must outlive the commands.
    explicit TFoldCommands(TmwCustomEdit& editor);
    ~TFoldCommands() override;
    TFoldCommands(const TFoldCommands&) = delete;
    TFoldCommands& operator=(const TFoldCommands&) = delete;

    // Folds the innermost block around the caret that is not folded yet.
    bool Fold();
    // Unfolds the blocks that open or close on the caret's line.
    bool Unfold();
    // Folds every top-level block; returns how many were folded.
    int FoldAllDefinitions();
    void UnfoldAll();
    // The fold column's click on line: unfolds a folded header, else folds the
    // outermost block that opens there. False when nothing changed.
    bool ToggleAt(int line);
    // For lines first .. last: whether the fold column shows a sign (see
    // LinesLeavingBlocksOpen); the folded ones are TmwCustomEdit::Folds().
    std::vector<bool> Signs(int first, int last);

    // The fold column's questions.
    bool OpensBlock(int line) override { return Signs(line, line).front(); }
    void ToggleFold(int line) override { ToggleAt(line); }

private:
    void Check(const std::vector<TFold>& suspects);

    TmwCustomEdit& editor_;
    TEditorTokenSource source_;
};

}  // namespace orbelin
