#include "search/FindReplaceEditorLink.h"

#include <memory>

#include "editview/TmwEditView.h"
#include "search/TmwFindReplaceDialog.h"

namespace orbelin {

void TieEditor(TmwFindReplaceDialog& finder, TmwEditView& view) {
    // By the time `destroyed` arrives the view's members are gone: compare with
    // the address taken now.
    TmwCustomEdit* editor = &view.Editor();
    finder.Editor = editor;
    // Each side learns when the other goes (the view through Qt, the component
    // through its destroy notice); the first to go ends the tie on both sides.
    const auto tie = std::make_shared<QMetaObject::Connection>();
    const TDestroyNotice::TId untie = finder.DestroyNotice().Add([tie] { QObject::disconnect(*tie); });
    *tie = QObject::connect(&view, &QObject::destroyed, [&finder, editor, untie] {
        finder.Notification(editor, opRemove);
        finder.DestroyNotice().Remove(untie);
    });
}

}  // namespace orbelin
