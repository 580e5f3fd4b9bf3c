#pragma once
// TktTextCompletion (liste): the keyword list that pops up just below an editor's
// caret (above the caret's line, shorter, or moved left, where it would not fit
// in the editor's text area; see PlaceAtCaret). A host creates it hidden as a child of the window that holds the editor,
// links the editor (SetEditor), fills the entries (SetItems, LoadFromFile) and
// calls ShowAtCaret, which returns only when the list has closed: it shows the
// list at the caret with the first entry selected, takes the focus and runs a
// nested event loop, so the rest of the program (menus, the editor, a second
// ShowAtCaret) keeps working meanwhile.
//
// While the list has the focus, every character typed into it except Enter goes
// to the editor as if typed there, and the selection follows the word now before
// the caret. Enter or a double-click replaces that word with the selected entry
// (one undo step); a character that cannot belong to a word (see
// IsClosingCharacter) closes the list without inserting anything. The list closes
// too when the application quits. Losing the focus does not close it.
//
// Entries are 8-bit strings (shown as Latin-1), kept sorted without regard to
// letter case; duplicates stay. The list never edits them. The linked editor is
// not owned; should it be destroyed first, the list acts as with no editor.

#include <QListWidget>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TGuard.h"

class QEventLoop;

namespace orbelin {

class TmwEditView;

// An entry index that does not exist, e.g. choosing while nothing is selected.
class EListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static EListError IndexOutOfBounds(int index) {
        return EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
};

class TktTextCompletion : public QListWidget {
public:
    // How the list runs its key and double-click handlers, which may fail
    // (choosing with nothing selected). The program passes its Guarded(), so the
    // error reaches the standard error box without unwinding through Qt's own
    // frames. Without one, the error travels on to whoever delivered the event.

    explicit TktTextCompletion(QWidget* parent = nullptr);
    ~TktTextCompletion() override;

    void SetGuard(TGuard guard) { guard_ = std::move(guard); }

    // ---- Entries ----------------------------------------------------------------
    const std::vector<std::string>& Items() const { return items_; }
    // Replaces every entry (copied, then sorted); nothing is selected afterwards.
    void SetItems(std::vector<std::string> items);
    // Adds one entry at its sorted place, after entries that compare equal.
    void AddItem(const std::string& item);
    // Replaces the entries with the lines of the file (keyword file rules: CR LF,
    // LF or CR end a line, a NUL ends the text, lines are kept whole). Throws
    // EFOpenError ("Cannot open file <name>") and keeps the old entries when the
    // file cannot be opened or read.
    void LoadFromFile(const std::string& fileName);
    // The order of the entries: byte order after folding letter case (ASCII and
    // Latin-1 letters).
    static bool LessIgnoringCase(const std::string& a, const std::string& b);

    // The selected entry, -1 for none. Setting an index outside the entries
    // selects nothing.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // ---- Settings ---------------------------------------------------------------
    // Not owned; an editor that is destroyed unlinks itself (nullptr then).
    // Setting nullptr keeps the current link.
    TmwEditView* Editor() const;
    void SetEditor(TmwEditView* editor);
    // Rows the popup shows; 0 and 1 both store 1.
    std::uint8_t VisibleLines() const { return visibleLines_; }
    void SetVisibleLines(std::uint8_t value);
    // Height of one row in pixels.
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int pixels);
    // When set, the list's height is always its frame plus whole rows.
    bool IntegralHeight() const { return integralHeight_; }
    void SetIntegralHeight(bool value);
    // Sets the height; with IntegralHeight it shrinks to the largest whole number
    // of rows that fit inside the frame (never fewer than one).
    void SetListHeight(int pixels);

    // ---- Operations -------------------------------------------------------------
    // Shows the list at the caret and waits until it closes (see above). Without a
    // linked editor it only clears the closing flag.
    void ShowAtCaret();
    // Where ShowAtCaret puts a list of that size (rows of rowHeight pixels inside
    // a frame of frame pixels in all), within area (the editor's text area, on
    // the screen): at the caret's left edge, its top at belowTop (just below the
    // caret's row). Where it would pass the bottom of the area it goes above the
    // row (its bottom at rowTop); where it fits on neither side it takes the side
    // with more room and shortens to the whole rows that fit there, its first
    // row (the selected entry) always inside the area. Where it would pass the
    // right edge it moves left until it is whole (never past the left edge).
    static QRect PlaceAtCaret(const QRect& area, int caretLeft, int rowTop, int belowTop, QSize list, int rowHeight,
                              int frame);
    // True from a closing key or double-click until the next ShowAtCaret.
    bool Closing() const { return closing_; }
    // True between showing and hiding, also while a nested ShowAtCaret runs.
    bool Waiting() const { return !waits_.empty(); }

    // The word that ends at the caret: the characters before it back to the
    // nearest closing character or the start of the line. Empty without an
    // editor, when the caret stands beyond the end of its line, or right after a
    // closing character.
    std::string GetCurrentWord() const;
    // Replaces the word before the caret (or, when it is empty, the editor's
    // selection, or nothing) with the selected entry; the caret ends after it.
    // Nothing in a read-only editor. Throws EListError when nothing is selected,
    // leaving the word selected.
    void InsertSelected();
    // Selects the first entry that begins with word, ignoring case, looking from
    // the second entry to the last and then at the first. No match, or an empty
    // word, leaves the selection as it is.
    void SelectByPrefix(const std::string& word);

    // The handler of every character typed into the list. A closing character
    // sets the closing flag; Enter chooses the selected entry; any other
    // character goes to the editor as ecChar, then the selection follows the word.
    void ListKeyPress(QObject* sender, char& key);
    // Closes the list and chooses the selected entry (the row under the pointer).
    void ListDblClick(QObject* sender);

    // Space, control characters and ( ) . : < = > [ ] end a word; every other
    // character, codes from 128 up included, belongs to one.
    static bool IsClosingCharacter(unsigned char c);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void SetClosing();
    void TypeCharacters(const std::string& typed);
    void RunGuarded(const std::function<void()>& handler);

    std::vector<std::string> items_;
    QPointer<TmwEditView> editor_;
    std::uint8_t visibleLines_ = 6;
    int itemHeight_ = 16;
    bool integralHeight_ = false;
    bool closing_ = false;
    // The waits of the ShowAtCaret calls now running, innermost last.
    std::vector<QEventLoop*> waits_;
    TGuard guard_;
};

}  // namespace orbelin
