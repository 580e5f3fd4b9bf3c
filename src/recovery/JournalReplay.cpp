#include "recovery/JournalReplay.h"

#include "editor/TmwCustomEdit.h"

namespace orbelin {

namespace {

std::size_t StartOf(const TJournalContents& journal) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < journal.Records.size(); ++i)
        if (journal.Records[i].Kind == TJournalRecord::TKind::Snapshot) start = i;
    return start;
}

}  // namespace

bool HasSnapshot(const TJournalContents& journal) {
    for (const TJournalRecord& record : journal.Records)
        if (record.Kind == TJournalRecord::TKind::Snapshot) return true;
    return false;
}

void ReplayJournal(const TJournalContents& journal, std::string_view base, TmwCustomEdit& editor) {
    const bool snapshot = HasSnapshot(journal);
    const std::size_t start = snapshot ? StartOf(journal) : 0;
    editor.LoadFromBytes(snapshot ? std::string_view(journal.Records[start].Text) : base);
    const int maxUndo = editor.MaxUndo();
    // No history: the replayed steps are not the user's to undo one by one.
    editor.SetMaxUndo(0);
    {
        TmwCustomEdit::TEditGroup group(editor);
        for (std::size_t i = snapshot ? start + 1 : 0; i < journal.Records.size(); ++i) {
            const TJournalRecord& edit = journal.Records[i];
            if (edit.Kind != TJournalRecord::TKind::Edit) continue;
            // The positions were clamped when the edit was made; clamped again
            // here they cannot reach outside a text that is not the one they
            // were made on.
            editor.SetCaretXY(edit.From);
            editor.SetBlockBegin(edit.From);
            editor.SetBlockEnd(edit.To);
            editor.SetSelText(edit.Text);
        }
    }
    editor.SetMaxUndo(maxUndo);
}

}  // namespace orbelin
