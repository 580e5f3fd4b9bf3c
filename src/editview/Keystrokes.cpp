/*
 * Builds the editor's standard key table and looks keys up in it. DefaultKeystrokes expands a
 * per-key movement table into its modifier variants, appends the editing keys, then adds Ctrl and
 * Ctrl+Shift for each digit as the ten bookmark commands. FindKeystroke normalises an incoming key
 * and its modifiers to the form the table stores, then scans the table in order and returns the
 * first match.
 */
#include "editview/Keystrokes.h"

namespace orbelin {

namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;
// Every other modifier flag (the keypad flag above all) is masked off before comparing, so a
// keypad arrow matches the plain arrow's entry.
constexpr Qt::KeyboardModifiers kBindingModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool IsDigitKey(int key) { return key >= Qt::Key_0 && key <= Qt::Key_9; }

}  // namespace

TKeystrokes DefaultKeystrokes() {
    // Cursor and page keys: plain, Shift, Ctrl, Ctrl+Shift (ecNone: not bound).
    struct TMovementRow {
        int key;
        TmwEditorCommand plain, shift, ctrl, ctrlShift;
    };
    // Each row yields three or four entries; Up and Down have no Ctrl+Shift binding.
    static constexpr TMovementRow kMovement[] = {
        {Qt::Key_Up, ecUp, ecSelUp, ecScrollUp, ecNone},
        {Qt::Key_Down, ecDown, ecSelDown, ecScrollDown, ecNone},
        {Qt::Key_Left, ecLeft, ecSelLeft, ecWordLeft, ecSelWordLeft},
        {Qt::Key_Right, ecRight, ecSelRight, ecWordRight, ecSelWordRight},
        {Qt::Key_PageDown, ecPageDown, ecSelPageDown, ecPageBottom, ecSelPageBottom},
        {Qt::Key_PageUp, ecPageUp, ecSelPageUp, ecPageTop, ecSelPageTop},
        {Qt::Key_Home, ecLineStart, ecSelLineStart, ecEditorTop, ecSelEditorTop},
        {Qt::Key_End, ecLineEnd, ecSelLineEnd, ecEditorBottom, ecSelEditorBottom},
    };

    TKeystrokes keys;
    for (const TMovementRow& row : kMovement) {
        keys.push_back({row.key, kNone, row.plain});
        keys.push_back({row.key, kShift, row.shift});
        keys.push_back({row.key, kCtrl, row.ctrl});
        // ecNone in the last column means no entry at all, so that key combination falls through
        // to the caller as unbound.
        if (row.ctrlShift != ecNone) keys.push_back({row.key, kCtrlShift, row.ctrlShift});
    }

    const TKeystroke editing[] = {
        {Qt::Key_Insert, kNone, ecToggleMode},
        {Qt::Key_Insert, kCtrl, ecCopy},
        {Qt::Key_Insert, kShift, ecPaste},
        {Qt::Key_Delete, kNone, ecDeleteChar},
        {Qt::Key_Delete, kShift, ecCut},
        {Qt::Key_Backspace, kNone, ecDeleteLastChar},
        {Qt::Key_Backspace, kCtrl, ecDeleteLastWord},
        {Qt::Key_Backspace, kAlt, ecUndo},
        {Qt::Key_Backspace, kAltShift, ecRedo},
        {Qt::Key_Return, kNone, ecLineBreak},
        // Tab types a tab (the view's own); Shift+Tab takes the indent back.
        {Qt::Key_Tab, kShift, ecBlockUnindent},
        {Qt::Key_A, kCtrl, ecSelectAll},
        {Qt::Key_C, kCtrl, ecCopy},
        {Qt::Key_I, kCtrlShift, ecBlockIndent},
        {Qt::Key_M, kCtrl, ecLineBreak},
        {Qt::Key_N, kCtrl, ecInsertLine},
        {Qt::Key_T, kCtrl, ecDeleteWord},
        {Qt::Key_U, kCtrlShift, ecBlockUnindent},
        {Qt::Key_V, kCtrl, ecPaste},
        {Qt::Key_X, kCtrl, ecCut},
        {Qt::Key_Y, kCtrl, ecDeleteLine},
        {Qt::Key_Y, kCtrlShift, ecDeleteEOL},
        {Qt::Key_Z, kCtrl, ecUndo},
        {Qt::Key_Z, kCtrlShift, ecRedo},
    };
    keys.insert(keys.end(), std::begin(editing), std::end(editing));

    for (int n = 0; n < 10; ++n) {
        // The ten marker commands are taken as consecutive values from ecGotoMarker0 and
        // ecSetMarker0; for example n = 3 gives Ctrl+3 going to marker 3 and Ctrl+Shift+3 setting
        // it.
        keys.push_back({Qt::Key_0 + n, kCtrl, TmwEditorCommand(ecGotoMarker0 + n)});
        keys.push_back({Qt::Key_0 + n, kCtrlShift, TmwEditorCommand(ecSetMarker0 + n)});
    }
    return keys;
}

TmwEditorCommand FindKeystroke(const TKeystrokes& keys, int key, Qt::KeyboardModifiers shift) {
    // Keypad digits are rejected before the keypad flag is masked away, which keeps them from
    // reaching the bookmark bindings.
    if (shift.testFlag(Qt::KeypadModifier) && IsDigitKey(key)) return ecNone;
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    // Shift+Tab arrives as Backtab.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        // Backtab is rewritten as Tab plus Shift, so it finds the Shift+Tab entry.
        shift |= Qt::ShiftModifier;
    }
    shift &= kBindingModifiers;
    for (const TKeystroke& k : keys) {
        // A linear scan where the first match wins; the key and the masked modifiers must both be
        // equal.
        if (k.Key == key && k.Shift == shift) return k.Command;
    }
    return ecNone;
}

}  // namespace orbelin
