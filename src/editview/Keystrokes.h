#pragma once
// The editor's key bindings as data: one entry per key with its modifiers and the
// command it runs. The view looks a key up here and hands the command to the
// core; a key that is not in the table does nothing in the editor (printable
// characters and Tab are typed, which is not a binding).

#include <Qt>
#include <vector>

#include "editor/EditorCommands.h"

namespace orbelin {

struct TKeystroke {
    int Key = 0;  // Qt::Key
    Qt::KeyboardModifiers Shift;  // exactly these of Shift, Ctrl, Alt, Meta
    TmwEditorCommand Command = ecNone;
};

using TKeystrokes = std::vector<TKeystroke>;

// The editor's standard table: cursor and page keys, editing keys, bookmarks.
TKeystrokes DefaultKeystrokes();

// The command bound to key with the given modifiers, or ecNone. The keypad's
// Enter counts as Enter, and its cursor keys as the cursor keys; keypad digits
// are not the digit keys.
TmwEditorCommand FindKeystroke(const TKeystrokes& keys, int key, Qt::KeyboardModifiers shift);

}  // namespace orbelin
