#pragma once
// Ties the find/replace component to the editor widget whose text it searches:
// the component takes the widget's editor, and lets go of it when the widget
// is destroyed, so that a later Find reports the missing editor instead of
// reaching into freed memory.

namespace orbelin {

class TmwEditView;
class TmwFindReplaceDialog;

// Either may be destroyed first.
void TieEditor(TmwFindReplaceDialog& finder, TmwEditView& view);

}  // namespace orbelin
