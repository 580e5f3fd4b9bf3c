#include "search/FindReplaceEditorLink.h"

#include "editor/TmwEditView.h"
#include "search/TmwFindReplaceDialog.h"

namespace orbelin {

void TieEditor(TmwFindReplaceDialog& finder, TmwEditView& view, QObject& context) {
    // By the time `destroyed` arrives the view's members are gone: compare with
    // the address taken now.
    TmwCustomEdit* editor = &view.Editor();
    finder.Editor = editor;
    QObject::connect(&view, &QObject::destroyed, &context,
                     [&finder, editor] { finder.Notification(editor, opRemove); });
}

}  // namespace orbelin
