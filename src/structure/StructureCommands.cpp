/*
 * Connects the editor to the structure layer. A TEditorTokenSource over the editor feeds
 * CheckStructure and ListDefinitions, and their results become caret moves, a selection and
 * messages in the sink.
 */
#include "structure/StructureCommands.h"

#include "common/JumpPlacement.h"
#include "common/MessageWord.h"
#include "editor/TmwCustomEdit.h"
#include "structure/StructureCheck.h"

namespace orbelin {

TStructureCommands::TStructureCommands(TmwCustomEdit& editor, TMessageSink& messages)
    : editor_(editor), messages_(messages), source_(editor) {}

void TStructureCommands::CheckStructure() {
    // The lambda ends the TWorking object's life with the check, before the caret moves and the
    // message is shown.
    const TStructureReport report = [&] {
        const TEditorTokenSource::TWorking working(source_, "Checking the structure...");
        return orbelin::CheckStructure(source_);
    }();
    if (report.Problem) {
        const TDelimiterPlace& at = report.Problem->At;
        TmwCustomEdit::TEditGroup group(editor_);
        editor_.MoveCaret({at.Start + 1, at.Line}, false);
        editor_.MoveCaret({at.Start + at.Length + 1, at.Line}, true);
        ShowJumpTarget(editor_);
    }
    messages_.ShowMessage(report.Message());
}

std::vector<TDefinition> TStructureCommands::Definitions() {
    const TEditorTokenSource::TWorking working(source_, "Finding the definitions...");
    return ListDefinitions(source_);
}

void TStructureCommands::ShowDefinition(const TDefinition& definition) {
    TmwCustomEdit::TEditGroup group(editor_);
    editor_.MoveCaret({definition.Column, definition.Line}, false);
    ShowJumpTarget(editor_);
}

void TStructureCommands::GoToDefinition() {
    const std::string word(WordAt(editor_.Line(editor_.CaretY()), editor_.CaretX()));
    if (word.empty()) return;
    // The definitions are listed afresh over the whole document on every call.
    const std::vector<TDefinition> definitions = Definitions();
    if (const TDefinition* d = FindDefinition(definitions, word)) {
        ShowDefinition(*d);
    } else {
        messages_.ShowMessage("No definition of '" + MessageWord(word) + "' in this document.");
    }
}

}  // namespace orbelin
