#pragma once
// Every keyboard command of the editor, as one enumeration. Key bindings map keys
// to these values (a table of data in the view); the core runs them in one place,
// TmwCustomEdit::CommandProcessor.

namespace orbelin {

enum TmwEditorCommand : int {
    ecNone = 0,

    // Caret movement.
    ecLeft, ecRight, ecUp, ecDown,
    ecWordLeft, ecWordRight,
    ecLineStart, ecLineEnd,
    ecPageUp, ecPageDown,
    ecPageTop, ecPageBottom,
    ecEditorTop, ecEditorBottom,

    // The same movements, extending the selection from its anchor.
    ecSelLeft, ecSelRight, ecSelUp, ecSelDown,
    ecSelWordLeft, ecSelWordRight,
    ecSelLineStart, ecSelLineEnd,
    ecSelPageUp, ecSelPageDown,
    ecSelPageTop, ecSelPageBottom,
    ecSelEditorTop, ecSelEditorBottom,

    // View.
    ecScrollUp, ecScrollDown,

    ecSelectAll,
    ecToggleMode,

    // Editing.
    ecDeleteChar, ecDeleteLastChar,
    ecDeleteWord, ecDeleteLastWord,
    ecDeleteLine, ecDeleteEOL,
    ecLineBreak, ecInsertLine,
    ecBlockIndent, ecBlockUnindent,
    ecChar,  // the character comes as CommandProcessor's second argument

    ecUndo, ecRedo,
    ecCut, ecCopy, ecPaste,

    // Bookmarks: ecGotoMarker0 + n and ecSetMarker0 + n for n = 0 .. 9.
    ecGotoMarker0, ecGotoMarker1, ecGotoMarker2, ecGotoMarker3, ecGotoMarker4,
    ecGotoMarker5, ecGotoMarker6, ecGotoMarker7, ecGotoMarker8, ecGotoMarker9,
    ecSetMarker0, ecSetMarker1, ecSetMarker2, ecSetMarker3, ecSetMarker4,
    ecSetMarker5, ecSetMarker6, ecSetMarker7, ecSetMarker8, ecSetMarker9,
};

}  // namespace orbelin
