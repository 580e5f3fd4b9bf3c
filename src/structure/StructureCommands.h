#pragma once
// The structure commands of the main window, without widgets: Check Structure,
// the definitions list's jump and Go to Definition. Messages go to the sink
// (the program's message boxes, captioned with its title).

#include <vector>

#include "common/MessageSink.h"
#include "structure/Definitions.h"
#include "structure/EditorTokenSource.h"

namespace orbelin {

class TStructureCommands {
public:
    // Both must outlive the commands.
    TStructureCommands(TmwCustomEdit& editor, TMessageSink& messages);

    // Checks the whole document. On a problem the caret goes there, the
    // offending token is selected and brought into view as a jump is, and the
    // problem is shown; else the counts.
    void CheckStructure();
    // Every definition of the document, in order.
    std::vector<TDefinition> Definitions();
    // Caret to the definition's name, its line in view with the lines before it
    // (common/JumpPlacement.h).
    void ShowDefinition(const TDefinition& definition);
    // The word at the caret: shows its first definition in the document, or says
    // there is none. Nothing without a word at the caret.
    void GoToDefinition();

private:
    TmwCustomEdit& editor_;
    TMessageSink& messages_;
    TEditorTokenSource source_;
};

}  // namespace orbelin
