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

// Loads the text into the editor (the base given, or the journal's last
// snapshot when it has one) and replays the edits after it, as one change
// with no undo step; the caret ends where the last edit ended. Modified() is
// left alone. The editor's undo limit is kept, its histories emptied.
void ReplayJournal(const TJournalContents& journal, std::string_view base, TmwCustomEdit& editor);

}  // namespace orbelin
