#pragma once
// TmwCustomEdit: the editor control without its widget. It owns the document (8-bit
// lines, never fewer than one), the caret and the selection, the undo and redo
// histories, the modified flag, the bookmarks and the per-line highlighter states.
// Every keyboard command goes through CommandProcessor(command, character); the
// search engine, the completion list and the document commands call the named
// operations directly. Positions are TPoint{column, line}, both from 1; the caret
// column may stand beyond the end of its line, selection ends never do.
//
// A view tells the core its geometry (SetLinesInWindow, SetCharsInWindow,
// SetCellSize, SetGutterWidth), paints lines TopLine() .. TopLine() +
// LinesInWindow() - 1 and registers a change handler (AddChangeHandler) that tells
// it what to repaint. It paints line n from the tokens HighlightLine(n, ...) hands
// it: the core's one walk over a line's tokens, which painting, printing and any
// other reader of tokens share (see "Token walk" below). Line start states are
// kept lazily (TLineStates): an edit only marks them stale from the changed line
// on, and asking for line n rescans from the first stale line up to n, stopping
// as soon as a derived start state equals the stored one.
//
// Choices where a command's effect is open:
// - A word is a run of WordCharacters (codes 33 to 255); blanks and control
//   characters separate words. ecWordRight goes to the start of the next word
//   (from the end of a line, to the first word of the next line); ecWordLeft to
//   the start of the word before the caret (from column 1, to the end of the line
//   above). ecDeleteWord deletes from the caret to the end of its word, or the run
//   of blanks up to the next word; ecDeleteLastWord the mirror image. Either joins
//   lines when the caret is at the line's end or start.
// - ecLeft at column 1 goes to the end of the line above; ecRight goes on past
//   the end of the line (up to MaxScrollColumn()). ecUp and ecDown keep the
//   caret's display column.
// - ecPageUp / ecPageDown move the view and the caret by LinesInWindow() lines;
//   near the top (or bottom) the view stops at the first (or last) page and the
//   caret still moves the full distance, clamped to the first (or last) line.
// - ecBlockIndent / ecBlockUnindent add or remove BlockIndent() blanks (2 unless
//   set) at the start of every line of the selection, or of the caret line when
//   nothing is selected; a selection ending at column 1 leaves its last line
//   alone; empty lines are not indented.
// - ecLineBreak keeps the text before the caret; the new line gets the leading
//   blanks of the nearest line above that has a non-blank character (the text
//   before the caret counting as the first candidate), followed by the rest of
//   the line without its leading blanks. When
//   the caret stands in the line's leading blanks, the rest of the line moves down
//   unchanged and the caret goes to its column 1.
// - Typing beyond the end of a line fills the gap with blanks. In overwrite mode a
//   typed character replaces the one at the caret; Tab always inserts; a
//   selection is replaced in either mode.
// - ecDeleteLastChar, like ecDeleteChar, deletes the selection when there is
//   one; ecDeleteWord and ecDeleteLastWord work from the caret whatever is
//   selected.
// - Beyond the end of a line, ecDeleteLastChar only moves the caret left, and
//   ecDeleteChar joins the next line at the caret (blanks fill the gap).
// - ecDeleteLine and ecGotoMarkerN put the caret at column 1.
// - MaxUndo() = 0 keeps no steps (Undo and Redo do nothing), but every change
//   still sets Modified(): a change that cannot be undone still needs saving.
// - Clear() and LoadFromBytes() empty both histories: their steps would refer to
//   text that is gone.
// - A bookmark on a line that an edit deletes whole is removed; on a line whose
//   tail is joined to another line it moves with the tail. Text inserted at
//   column 1 pushes the line, and its bookmark, down.

#include <array>
#include <climits>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/Clipboard.h"
#include "editor/EditorCommands.h"
#include "editor/LineStates.h"
#include "editor/LineStore.h"
#include "editor/LineTokens.h"
#include "editor/Point.h"
#include "editor/UndoList.h"

namespace orbelin {

class TmwCustomHighLighter;

// What changed, handed to every change handler once per operation.
struct TEditorChange {
    enum : unsigned {
        chText = 1u << 0,        // lines FirstLine .. LastLine have new text
        chLineCount = 1u << 1,   // lines were inserted or deleted at FirstLine:
                                 // everything from FirstLine down has moved
        chCaret = 1u << 2,
        chSelection = 1u << 3,
        chScroll = 1u << 4,      // TopLine or LeftChar
        chMode = 1u << 5,        // insert / overwrite
        chReadOnly = 1u << 6,
        chBookmarks = 1u << 7,
        chTabWidth = 1u << 8,    // display columns of tabs changed
        chAttributes = 1u << 9,  // highlighter colours or styles: re-measure, repaint
        chHighLighter = 1u << 10, // another highlighter (or none): repaint everything
        chModified = 1u << 11,
        chAll = 0xFFFFFFFFu,     // a new document: repaint everything
    };
    unsigned What = 0;
    // Lines whose text changed (1-based, in the text after the change). The colours
    // of lines below LastLine may change as well when their start states change, so
    // a view repaints from FirstLine down whenever chText is set.
    int FirstLine = 0;
    int LastLine = 0;
};

class TmwCustomEdit {
public:
    using TChangeHandler = std::function<void(const TEditorChange&)>;
    using THandlerId = std::uint64_t;

    static constexpr int kMaxTabWidth = 16;
    static constexpr int kMarkerCount = 10;

    TmwCustomEdit();
    ~TmwCustomEdit();
    TmwCustomEdit(const TmwCustomEdit&) = delete;
    TmwCustomEdit& operator=(const TmwCustomEdit&) = delete;

    // ---- Document -------------------------------------------------------------
    int LineCount() const;
    // Text of line n (1-based) as stored, tabs included. Empty for a line outside
    // 1 .. LineCount(). The view is valid until the next change of the text.
    std::string_view Line(int n) const;
    std::string LineText(int n) const { return std::string(Line(n)); }
    // Line n with each tab shown as blanks up to the next tab position (a single
    // blank when TabWidth() is 0 or 1); what a view paints.
    std::string ExpandedLine(int n) const;

    // Lines end at CR LF, a lone CR or a lone LF; a break at the very end adds no
    // line; a NUL ends the text. Caret to (1, 1), view to the top-left corner,
    // histories emptied; Modified() is left alone (the document commands own it).
    void LoadFromBytes(std::string_view bytes);
    // Same, taking the buffer over instead of copying it (a file read into memory).
    void LoadFromOwnedBytes(std::string&& bytes);
    // Every line followed by CR LF.
    std::string SaveToBytes() const;
    // One empty line; caret at (1, 1); histories emptied; Modified() left alone.
    void Clear();

    bool Modified() const { return modified_; }
    void SetModified(bool value);

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);

    // ---- Undo and redo --------------------------------------------------------
    // Limit of each history. A negative value is ignored; lowering it drops the
    // oldest steps beyond it.
    int MaxUndo() const { return undo_.MaxSteps(); }
    void SetMaxUndo(int value);
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();

    // ---- Tabs -----------------------------------------------------------------
    // Clamped to 0 .. 16.
    int TabWidth() const { return tabWidth_; }
    void SetTabWidth(int value);
    // The blanks a tab standing at 0-based display column `column` covers: up to
    // the next tab stop, or one when TabWidth() is 0 or 1.
    int TabSpan(int column) const { return tabWidth_ <= 1 ? 1 : tabWidth_ - column % tabWidth_; }
    // The 1-based display column of character column x of line n (tabs expanded),
    // and back (a display column inside a tab maps to the tab's column). A line
    // without tabs answers at once; a long line with tabs keeps an index of its
    // tabs until it changes.
    int CharToDisplayColumn(int n, int x) const;
    int DisplayToCharColumn(int n, int displayColumn) const;

    int BlockIndent() const { return blockIndent_; }
    void SetBlockIndent(int value);

    // ---- Caret and selection --------------------------------------------------
    TPoint CaretXY() const { return caret_; }
    int CaretX() const { return caret_.x; }
    int CaretY() const { return caret_.y; }
    // The line is clamped to 1 .. LineCount(), the column to 1 ..
    // MaxScrollColumn(). The selection stays as it is.
    void SetCaretXY(TPoint p);
    void SetCaretX(int x);
    void SetCaretY(int y);
    // The largest caret column on line n: beyond the end of the line, but bounded.
    int MaxScrollColumn(int n) const;
    // The column just after the last character of line n (its length + 1): where
    // the line's text ends and where a selection end is clamped.
    int LineEndColumn(int n) const { return static_cast<int>(Line(n).size()) + 1; }

    // The selection's ends in text order, each clamped to its line's length + 1;
    // BlockEnd() is just after the last selected character. Equal when nothing is
    // selected.
    TPoint BlockBegin() const;
    TPoint BlockEnd() const;
    // Collapses the selection to p (column clamped to the line's length + 1).
    void SetBlockBegin(TPoint p);
    // Moves the selection's far end to p; the selection then runs from the
    // anchor set by SetBlockBegin to p.
    void SetBlockEnd(TPoint p);
    bool SelAvail() const;
    // Selected characters, lines joined by CR LF; empty when nothing is selected.
    std::string SelText() const;
    // Replaces the selection (or inserts at the caret when nothing is selected)
    // with text, CR LF / CR / LF splitting lines. One undo step; the caret ends
    // after the inserted text and nothing is selected. Nothing when read-only.
    void SetSelText(std::string_view text);
    void SelectAll();
    // For a view's mouse: puts the caret at p and either collapses the selection
    // there or extends it from its anchor to p.
    void MoveCaret(TPoint p, bool extendSelection);
    // Selects the word at p (a run of WordCharacters around it); for double clicks.
    void SelectWordAt(TPoint p);
    // Drag-and-drop: moves the selected text to target, or copies it there, in one
    // undo step; afterwards the text at its new place is selected, with the caret
    // at its end. Nothing when read-only, when nothing is selected, when target
    // lies inside the selection, or when a move would leave the text where it is.
    // target is clamped to the text.
    void DropSelection(TPoint target, bool copy);
    static bool IsWordCharacter(unsigned char c) { return c >= 33; }
    // The highlighter's word characters when one is set, else codes 33 to 255.
    bool WordCharacters(unsigned char c) const;

    bool InsertMode() const { return insertMode_; }
    void SetInsertMode(bool value);

    // ---- Commands -------------------------------------------------------------
    // Runs one command; ch is the character for ecChar and ignored otherwise.
    void CommandProcessor(TmwEditorCommand command, char ch = 0);
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    // Not owned; nullptr goes back to the editor's own memory clipboard.
    void SetClipboard(TClipboard* clipboard);
    TClipboard& Clipboard() const { return *clipboard_; }

    // ---- Bookmarks ------------------------------------------------------------
    // Line of bookmark n (0 .. 9), or 0 when it is not set.
    int Marker(int n) const;
    void SetMarker(int n, int line);  // line 0 removes it
    // ecSetMarkerN: set on the caret line; remove when already there; else move.
    void ToggleMarker(int n);
    void GotoMarker(int n);

    // ---- View geometry (set by the view; tests set it directly) ---------------
    int TopLine() const { return topLine_; }
    void SetTopLine(int line);
    int LinesInWindow() const { return linesInWindow_; }
    void SetLinesInWindow(int lines);
    int LeftChar() const { return leftChar_; }  // first visible display column
    void SetLeftChar(int column);
    int CharsInWindow() const { return charsInWindow_; }
    void SetCharsInWindow(int chars);
    // Scrolls the least needed so that the caret is in the window; inside a
    // TEditGroup, once, where the caret stands when the outermost group ends.
    void EnsureCursorPosVisible();

    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    void SetCellSize(int width, int height);
    int GutterWidth() const { return gutterWidth_; }  // pixels before column LeftChar
    void SetGutterWidth(int pixels);
    // In the view's client coordinates: x is the left edge of the caret's display
    // column, y the top of the caret's row plus 1.
    TPoint CaretPixelPos() const;

    // ---- Highlighter ----------------------------------------------------------
    // Not owned. Registers the editor as a host (attribute changes arrive as
    // chAttributes) and restarts every line state. A highlighter destroyed
    // while the editor holds it is let go, as with SetHighLighter(nullptr).
    void SetHighLighter(TmwCustomHighLighter* highlighter);
    TmwCustomHighLighter* HighLighter() const { return highlighter_; }
    // The state in force at the start of line n (1-based), rescanning stale lines
    // as needed. 0 without a highlighter.
    int LineStartState(int n);
    // True when any attribute of the highlighter is bold (font measuring).
    bool AnyAttributeBold() const;

    // ---- Token walk -----------------------------------------------------------
    // The one way to read a line's tokens, in the manner of a highlighter's
    // "state in, tokens and state out": HighlightLine restores line n's start
    // state (deriving it first when needed), scans the line as stored (tabs
    // included) and hands each token to visit, in line order, with its display
    // columns; the state the line ends in is kept as the next line's start state,
    // so a following walk or LineStartState(n + 1) does not scan line n again.
    // A line whose text and start state have not changed since it was last
    // walked is not scanned again: its tokens come from a cache (TLineTokenCache).
    //
    // Only tokens reaching into display columns [fromColumn, toColumn) (0-based)
    // are handed out; visit returns false to have no more. Tokens are never
    // empty; the highlighter's end-of-line token is not handed out. Without a
    // highlighter a non-empty line is one token of kind TLineToken::kNoKind with
    // no attribute. The highlighter is free while visit runs: it may call
    // anything on the editor, HighlightLine included, but must not change the
    // text (a token's Text points into it).
    //
    // A highlighter whose output changes without a notice (keyword lists loaded
    // again) shows on lines walked before only after SetHighLighter or an
    // attribute change (NotifyChanged), which forget the kept tokens.
    using TTokenVisitor = std::function<bool(const TLineToken&)>;
    void HighlightLine(int n, int fromColumn, int toColumn, const TTokenVisitor& visit);
    void HighlightLine(int n, const TTokenVisitor& visit) { HighlightLine(n, 0, INT_MAX, visit); }
    // text as shown from display column `column` (0-based) on: each tab becomes
    // blanks up to the next tab position; only the cells before untilColumn.
    std::string ExpandTabs(std::string_view text, int column, int untilColumn = INT_MAX) const;

    // ---- Notification and grouping -------------------------------------------
    THandlerId AddChangeHandler(TChangeHandler handler);
    void RemoveChangeHandler(THandlerId id);

    // Groups what is done while it lives, like Scintilla's UndoGroup: the edits
    // form one undo step, the change handlers hear of everything once, and the
    // view is brought up to date (the caret scrolled into view) once, when the
    // outermost group ends. Groups nest. The group ends in its destructor, also
    // when an exception leaves it, so an error never leaves the editor holding
    // its notifications back. Undo and Redo inside a group are not recorded.
    class TEditGroup {
    public:
        explicit TEditGroup(TmwCustomEdit& editor);
        ~TEditGroup() noexcept(false);
        TEditGroup(const TEditGroup&) = delete;
        TEditGroup& operator=(const TEditGroup&) = delete;

    private:
        TmwCustomEdit& editor_;
        int exceptions_;  // in flight when the group began
    };

private:

    TPoint ClampCaret(TPoint p) const;
    TPoint ClampToText(TPoint p) const;
    TPoint Anchor() const;
    void SetSelection(TPoint anchor, TPoint end);
    void CollapseSelection(TPoint p);
    void MoveCaretCommand(TPoint target, bool select);

    // The one way text changes: replaces [from, to) with text, records it in the
    // current undo step, fixes up states, bookmarks and notifications. Returns the
    // position after the inserted text.
    TPoint ReplaceRange(TPoint from, TPoint to, std::string_view text);
    void BeginStep();
    void EndStep();
    void ApplyStep(const TUndoStep& step, bool undo);
    void LinesReplaced(int first, int oldCount, int newCount);  // 0-based
    void ResetDocument();

    void DeleteSelection();
    void TypeChar(char ch);
    void DeleteChar();
    void DeleteLastChar();
    void DeleteWord();
    void DeleteLastWord();
    void DeleteLine();
    void DeleteEOL();
    void LineBreak(bool moveCaret);
    void BlockIndentCommand(bool indent);
    // Whether the character at 0-based index i of line is a word character.
    bool IsWordAt(std::string_view line, int i) const {
        return WordCharacters(static_cast<unsigned char>(line[static_cast<std::size_t>(i)]));
    }
    TPoint WordLeftOf(TPoint p) const;
    TPoint WordRightOf(TPoint p) const;
    void ScrollBy(int lines);
    int MaxTopLine() const;

    void BeginUpdate();
    void EndUpdate();
    void Notify(unsigned what, int firstLine = 0, int lastLine = 0);
    void FlushNotifications();
    void ScrollCaretIntoView();
    void HighLighterChanged();
    // Removes the editor's handlers from the highlighter it holds.
    void ReleaseHighLighter();

    // Line states and the token walk.
    void ResetStates();
    int ScanLine(int index);  // the state at the end of line index
    void ScanTokens(TLineTokenCache::TEntry& entry, int index, int startState, int from, int to);

    TLineStore lines_;
    TUndoList undo_;
    TUndoList redo_;
    TUndoStep openStep_;     // the step the outermost group is recording
    bool recording_ = false;  // edits go into openStep_
    int stepDepth_ = 0;
    bool modified_ = false;
    bool readOnly_ = false;
    bool insertMode_ = true;
    int tabWidth_ = 8;
    int blockIndent_ = 2;

    TPoint caret_;
    TPoint selAnchor_;
    TPoint selEnd_;

    std::array<int, kMarkerCount> markers_{};

    // The tabs of the last long line with tabs whose display columns were asked
    // for, so that asking again (the caret kept in view while typing) does not
    // walk the line from column 1. Dropped whenever text or the tab width changes.
    struct TTabIndex {
        int line = 0;  // 1-based; 0 when there is none
        std::vector<int> tabs;         // 0-based character index of each tab
        std::vector<int> columnAfter;  // 0-based display column just after it
    };
    const TTabIndex& TabIndexOf(int n) const;
    mutable TTabIndex tabIndex_;

    // Lines blankFrom_ .. blankTo_ (1-based; none when blankTo_ < blankFrom_)
    // hold nothing but blanks, and line blankFrom_ - 1 (when there is one) has
    // text: an Enter below many blank lines finds the indent to copy without
    // walking up through all of them each time.
    int blankFrom_ = 1;
    int blankTo_ = 0;

    int topLine_ = 1;
    int linesInWindow_ = 1;
    int leftChar_ = 1;
    int charsInWindow_ = 80;
    int cellWidth_ = 8;
    int cellHeight_ = 16;
    int gutterWidth_ = 30;

    TMemoryClipboard ownClipboard_;
    TClipboard* clipboard_ = &ownClipboard_;

    TmwCustomHighLighter* highlighter_ = nullptr;
    std::uint64_t hostId_ = 0;
    std::uint64_t goneId_ = 0;
    TLineStates states_{lines_};
    TLineTokenCache tokens_;
    int walkDepth_ = 0;  // walks whose visitor is running

    std::vector<std::pair<THandlerId, TChangeHandler>> handlers_;
    THandlerId nextHandlerId_ = 1;
    int updateDepth_ = 0;
    bool scrollToCaret_ = false;  // EnsureCursorPosVisible asked for inside a group
    TEditorChange pending_;
};

}  // namespace orbelin
