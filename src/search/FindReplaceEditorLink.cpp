#include "search/FindReplaceEditorLink.h"

#include "editor/TmwEditView.h"
#include "search/TmwFindReplaceDialog.h"

namespace orbelin {

void TieEditor(TmwFindReplaceDialog& finder, TmwEditView& view) {
    // By the time `destroyed` arrives the view's members are gone: compare with
    // the address taken now.
    TmwCustomEdit* editor = &view.Editor();
    finder.Editor = editor;
    const QMetaObject::Connection tie = QObject::connect(
        &view, &QObject::destroyed, [&finder, editor] { finder.Notification(editor, opRemove); });
    finder.AddDestroyHandler([tie] { QObject::disconnect(tie); });
}

}  // namespace orbelin
