#pragma once
// Bringing a journal's text back: the edits of a journal replayed on the text
// they were made on. No Qt.

#include <string>
#include <string_view>

#include "recovery/JournalFormat.h"

namespace orbelin {

class TmwCustomEdit;

// Whether the journal holds a whole text (a snapshot), so that the base file
// is not needed.
bool HasSnapshot(const TJournalContents& journal);

// Replays the edits after the journal's last snapshot (or, without one, all
// of them on the base given) and loads the text they make into the editor, as
// a load does: histories emptied, Modified() left alone; the caret ends where
// the last edit ended. Edits far apart in a long text cost no more than edits
// close together, and the base is taken over, not copied: the lines the edits
// left alone are never copied at all.
void ReplayJournal(const TJournalContents& journal, std::string base, TmwCustomEdit& editor);

}  // namespace orbelin
