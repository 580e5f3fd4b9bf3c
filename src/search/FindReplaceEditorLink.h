#pragma once
// Ties the find/replace component to the editor widget whose text it searches:
// the component takes the widget's editor, and lets go of it when the widget
// is destroyed, so that a later Find reports the missing editor instead of
// reaching into freed memory.

class QObject;

namespace orbelin {

class TmwEditView;
class TmwFindReplaceDialog;

// `context` ends the tie when it is destroyed; it must not outlive `finder`
// (the window that owns both).
void TieEditor(TmwFindReplaceDialog& finder, TmwEditView& view, QObject& context);

}  // namespace orbelin
