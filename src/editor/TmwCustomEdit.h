#pragma once
// TmwCustomEdit: the editor control without its widget. It owns the document (8-bit
// lines, never fewer than one), the caret and the selection, the undo and redo
// histories and the modified flag, and beside the lines the data kept per line:
// tab columns (TTabColumns), highlighting state (TLineHighlighting), bookmarks
// (TBookmarks) and folded blocks (TFoldSet), each told by ReplaceRange when lines
// are replaced (TLineData).
// Every keyboard command goes through CommandProcessor(command, character); the
// search engine, the completion list and the document commands call the named
// operations directly. Positions are TPoint{column, line}, both from 1; the caret
// column may stand beyond the end of its line, selection ends never do. The
// editing commands and caret movements live in TmwCustomEditCommands.cpp.
//
// A view tells the core how many lines and columns it shows (SetLinesInWindow,
// SetCharsInWindow), paints lines TopLine() .. TopLine() + LinesInWindow() - 1
// and registers a change handler (AddChangeHandler) that tells it what to
// repaint. It paints line n from the tokens WalkTokens(n, ...) hands it: the one
// walk over a line's tokens, which painting, printing and any other reader of
// tokens share (see TLineHighlighting). Line start states are kept lazily
// (TLineStates): an edit only marks them stale from the changed line on, and
// asking for line n rescans from the first stale line up to n, stopping as soon
// as a derived start state equals the stored one.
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
// - Bookmarks move with edits as TBookmarks says.

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/Bookmarks.h"
#include "editor/Clipboard.h"
#include "editor/EditorChange.h"
#include "editor/EditorCommands.h"
#include "editor/LineHighlighting.h"
#include "editor/LineStore.h"
#include "editor/LineTokens.h"
#include "editor/Point.h"
#include "editor/TabColumns.h"
#include "editor/UndoList.h"
#include "common/WorkProgress.h"
#include "common/Words.h"
#include "folding/FoldSet.h"

namespace orbelin {

class TmwCustomHighLighter;

// One replacement of text, as it happens: the text from From up to To (in the
// text before the replacement, both clamped to it) became the text from From
// up to End (in the text after it), of Size bytes with '\n' between lines.
// Text is that new text, except when whole lines came in as they were (Undo of
// a large deletion): InEditor is then set and Text empty, and a handler that
// wants the text reads it from the editor (TmwCustomEdit::InsertedText), so
// that no copy of a document-sized text is made for it. Typing, deleting,
// pasting, replacing, undo and redo are all told as replacements; loading and
// clearing are not (they start a new text).
struct TTextEdit {
    TPoint From;
    TPoint To;
    std::string_view Text;
    TPoint End;
    std::uint64_t Size = 0;
    bool InEditor = false;
};

class TmwCustomEdit {
public:
    using TChangeHandler = std::function<void(const TEditorChange&)>;
    // Told every replacement at once, before change handlers hear of it; it
    // must not change the text. Replaying the replacements in order on the
    // text as it was gives the text as it is (the recovery journal does so).
    using TEditHandler = std::function<void(const TTextEdit&)>;
    using THandlerId = std::uint64_t;

    static constexpr int kMaxTabWidth = TTabColumns::kMaxWidth;
    static constexpr int kMarkerCount = TBookmarks::kCount;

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
    std::string ExpandedLine(int n) const { return tabs_.Expand(Line(n), 0); }

    // Lines end at CR LF, a lone CR or a lone LF; a break at the very end adds no
    // line; a NUL ends the text. Caret to (1, 1), view to the top-left corner,
    // histories emptied; Modified() is left alone (the document commands own it).
    void LoadFromBytes(std::string_view bytes);
    // Same, taking the buffer over instead of copying it (a file read into memory).
    void LoadFromOwnedBytes(std::string&& bytes);
    // Same, with the lines given instead of found in bytes: each a view into
    // bytes (taken over with them, not copied) or into other text (copied).
    void LoadFromLines(std::string&& bytes, const std::vector<std::vector<std::string_view>>& lines);
    // Same, telling progress how the split into lines goes: false when it
    // cancelled, and the editor then is exactly as it was.
    bool LoadFromOwnedBytes(std::string&& bytes, const TSplitProgress& progress);
    // Every line followed by CR LF.
    std::string SaveToBytes() const;
    // One empty line; caret at (1, 1); histories emptied; Modified() left alone.
    void Clear();

    bool Modified() const { return modified_; }
    void SetModified(bool value);

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);

    // ---- Undo and redo --------------------------------------------------------
    // One undo step is one command (one group of edits), except for typing: a
    // run of typed characters (ecChar) without a caret move, another command
    // or a pause of kTypingPause between keys in it is one step, which Undo
    // and Redo take back or redo whole. Saving (SetModified(false)) ends a run.
    static constexpr std::chrono::milliseconds kTypingPause{1000};
    // The clock the pauses are measured by (tests set their own).
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(TClock clock) { clock_ = std::move(clock); }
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
    int TabWidth() const { return tabs_.Width(); }
    void SetTabWidth(int value);
    // Display columns of the document's lines (tabs expanded).
    const TTabColumns& TabColumns() const { return tabs_; }
    // The 1-based display column of character column x of line n, and back.
    int CharToDisplayColumn(int n, int x) const { return tabs_.CharToDisplayColumn(n, x); }
    int DisplayToCharColumn(int n, int displayColumn) const { return tabs_.DisplayToCharColumn(n, displayColumn); }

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
    // With limit: at most its first limit bytes (a look at a selection that may
    // be the whole of a large document, without copying it).
    std::string SelText() const { return SelText(std::string::npos); }
    std::string SelText(std::size_t limit) const;
    // The same reporting to work as it goes (copying a large selection).
    std::string SelText(std::size_t limit, TWork* work) const;
    // Replaces the selection (or inserts at the caret when nothing is selected)
    // with text, CR LF / CR / LF splitting lines. One undo step; the caret ends
    // after the inserted text and nothing is selected. Nothing when read-only.
    // text is not copied first, so it must not be a view of the editor's lines
    // (copy those, as SelText does).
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
    static bool IsWordCharacter(unsigned char c) { return IsWordByte(static_cast<char>(c)); }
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
    // Where commands that may run long (Undo and Redo of many edits, block
    // indent of many lines, a large paste, and the search engine's Replace
    // All) tell how far they have come; stopped by the user, such a command
    // is taken back whole and throws EWorkCancelled. Not owned; none by
    // default.
    void SetWorkProgress(TWorkProgress* progress) {
        workProgress_ = progress;
        lines_.SetWorkProgress(progress);
    }
    TWorkProgress* WorkProgress() const { return workProgress_; }
    // Whether a group of edits is under way. Long work lets events through
    // while it shows its progress; until its group ends the text may be half
    // changed and the change handlers not yet told, so what answers events
    // (painting, timers) leaves the editor alone meanwhile.
    bool Editing() const { return stepDepth_ > 0; }

    // ---- Bookmarks ------------------------------------------------------------
    // Line of bookmark n (0 .. 9), or 0 when it is not set.
    int Marker(int n) const { return bookmarks_.Marker(n); }
    void SetMarker(int n, int line);  // line 0 removes it
    // ecSetMarkerN: set on the caret line; remove when already there; else move.
    void ToggleMarker(int n);
    void GotoMarker(int n);

    // ---- Folding --------------------------------------------------------------
    // Folded blocks hide lines from the view, never from the text: every
    // operation on text (selections, copy, search, printing, saving) sees all
    // lines. Scrolling, paging and the caret's line moves count visible lines
    // (see TFoldSet); the caret never rests on a hidden line: a move steps over
    // hidden lines, and whatever puts the caret or a selection end on one (an
    // undo, a search, a jump) unfolds what hides it when its group ends. Folds
    // an edit reaches are handed to the fold check, if one is set, which drops
    // those whose pair the edit broke. Folds are the window's own: loading or
    // clearing the text unfolds everything.
    const TFoldSet& Folds() const { return folds_; }
    // Each notifies chFolds when something changed; folding moves a caret (and
    // selection ends) on a line it hides to the block's first line.
    bool Fold(TFold fold);
    int FoldMany(const std::vector<TFold>& folds);
    bool UnfoldHeader(int line);
    bool DropFold(const TFold& fold);
    void UnfoldAll();
    using TFoldCheck = std::function<void(std::vector<TFold>)>;
    void SetFoldCheck(TFoldCheck check) { foldCheck_ = std::move(check); }
    // The first hidden lines of the fold on header (at most maxLines), joined by
    // '\n', tabs as stored; empty when header is not a folded block's first line.
    std::string HiddenText(int header, int maxLines = 10) const;
    // Visible lines (1-based), as the view counts its rows.
    int VisibleLineCount() const { return folds_.VisibleCount(lines_.Count()); }
    int VisibleLineOf(int line) const { return folds_.VisibleOf(line); }
    int LineOfVisible(int v) const { return std::min(folds_.LineOfVisible(v), lines_.Count()); }
    // The visible line `by` visible lines from line (negative: up), clamped to the text.
    int MoveVisibleLine(int line, int by) const { return folds_.MoveVisible(line, by, lines_.Count()); }

    // ---- View geometry (set by the view; tests set it directly) ---------------
    // The first line shown: always a visible one.
    int TopLine() const { return topLine_; }
    // A hidden line counts as the visible line above it.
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

    // ---- Highlighter ----------------------------------------------------------
    // Not owned. Registers the editor as a host (attribute changes arrive as
    // chAttributes) and restarts every line state. A highlighter destroyed
    // while the editor holds it is let go, as with SetHighLighter(nullptr).
    void SetHighLighter(TmwCustomHighLighter* highlighter);
    TmwCustomHighLighter* HighLighter() const { return highlighting_.HighLighter(); }
    // The state in force at the start of line n (1-based), rescanning stale lines
    // as needed. 0 without a highlighter.
    int LineStartState(int n) { return highlighting_.LineStartState(n); }
    // See TLineHighlighting::DeriveAhead.
    bool DeriveLineStatesAhead(int lines) { return highlighting_.DeriveAhead(lines); }
    // See TLineHighlighting::DeriveUpTo.
    bool DeriveLineStatesUpTo(int n, std::size_t bytes) { return highlighting_.DeriveUpTo(n, bytes); }
    // Lines 1 .. LineStatesKnown() have known start states: walking their
    // tokens derives none (see TLineHighlighting::KnownLines).
    int LineStatesKnown() const { return highlighting_.KnownLines(); }
    // True when any attribute of the highlighter is bold (font measuring).
    bool AnyAttributeBold() const;

    // ---- Token walk -----------------------------------------------------------
    // Hands the tokens of line n reaching into display columns [fromColumn,
    // toColumn) (0-based) to visit, in line order, as TLineHighlighting says.
    using TTokenVisitor = TLineTokenVisitor;
    void WalkTokens(int n, int fromColumn, int toColumn, const TTokenVisitor& visit) {
        highlighting_.WalkTokens(n, fromColumn, toColumn, visit);
    }
    void WalkTokens(int n, const TTokenVisitor& visit) { highlighting_.WalkTokens(n, 0, INT_MAX, visit); }
    // Hands the tokens of lines first .. last to sink as they are scanned, or to
    // visit a line at a time, keeping none of them (the walk in passing
    // TLineHighlighting describes). Returns false when sink or visit stopped it.
    bool WalkTokensInPassing(int first, int last, TLinesTokenSink& sink) {
        return highlighting_.WalkTokensInPassing(first, last, sink);
    }
    using TLineTokensVisitor = TLineHighlighting::TLineTokensVisitor;
    bool WalkTokensInPassing(int first, int last, const TLineTokensVisitor& visit) {
        return highlighting_.WalkTokensInPassing(first, last, visit);
    }

    // ---- Notification and grouping -------------------------------------------
    THandlerId AddChangeHandler(TChangeHandler handler);
    void RemoveChangeHandler(THandlerId id);
    THandlerId AddEditHandler(TEditHandler handler);
    void RemoveEditHandler(THandlerId id);
    // The new text of an edit being told (a copy: for a handler that keeps it).
    std::string InsertedText(const TTextEdit& edit) const {
        return edit.InEditor ? TextBetween(edit.From, edit.End) : std::string(edit.Text);
    }
    // The bytes of the text, one for each line break between lines; without
    // walking the lines.
    std::uint64_t TextSize() const;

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
    // position after the inserted text. All or nothing: what can fail (memory
    // above all) is done before the text changes, so an error leaves the text,
    // the step and the data beside the lines as they were.
    TPoint ReplaceRange(TPoint from, TPoint to, std::string_view text);
    // How Replace treats the text it replaces and the lines it puts in.
    enum class TReplaceMode {
        // What is replaced goes into taken (or the open step) whole.
        Edit,
        // The same, for an edit that may have to be reverted: room is made for
        // that, and the run put in keeps its room for the lines to go back.
        Revertable,
        // Reverting or taking back an edit: nothing is allocated (room was made
        // when the edit was done); taken, when given, gets the whole lines only.
        TakeBack,
    };
    // The same with text, lines and tail as a TUndoText holds them (lines is
    // taken over; null or empty for text alone); what was replaced goes into
    // taken when it is given. Many whole lines are moved, not copied, both ways.
    TPoint Replace(TPoint from, TPoint to, std::string_view text, TLineStore::TRun* lines, std::string_view tail,
                   TUndoText* taken, TReplaceMode mode = TReplaceMode::Edit);
    // Changes the lines once everything is prepared; returns where the new text ends.
    TPoint ChangeLines(TPoint from, TPoint to, std::string_view text, TLineStore::TRun* lines, std::string_view tail,
                       TLineStore::TRun* removedLines, bool moveOut, bool keepRoom);
    // The text between two positions, lines joined by '\n'.
    std::string TextBetween(TPoint from, TPoint to) const;
    // The outermost group begins and ends a piece of the work progress's
    // (see SetWorkProgress), so that a stopped command's edits are taken
    // back under its box.
    void OpenWork() noexcept;
    void CloseWork() noexcept;
    void BeginStep();
    void EndStep();
    // An error ends the group: the outermost one takes back the edits of its step.
    void AbandonStep() noexcept;
    // Takes back the edits of the open step, newest first; false when one of
    // them failed (the rest stay done). Allocates nothing.
    bool RollBackOpenStep() noexcept;
    // The open step as done, with the caret and selection after it; the redo
    // list goes (a new step was made).
    TUndoStep TakeOpenStep() noexcept;
    // Puts the open step into the undo history: as a step of its own, or
    // when it is typing that goes on a run of typing, into that run.
    void PushOpenStep();
    // Room for taking back an edit from `from` to `to` whose replaced text,
    // as it would go back, has backBytes bytes outside its whole lines, and
    // for the edit itself, which puts inBytes in; withinLine when the edit
    // changes one line and no more.
    void MakeRoomToTakeBack(TPoint from, TPoint to, std::size_t backBytes, std::size_t inBytes,
                            bool withinLine);
    // The outermost group ends: the room made for taking back goes.
    void ForgetTakeBackRoom() noexcept;
    // Moves one edit's text into the document and what it replaced into the
    // edit; a revertable one keeps room to go back (see RevertEdit).
    void ApplyEdit(TUndoEdit& edit, bool undo, bool revertable);
    // Undoes ApplyEdit(edit, undo, true) without allocating.
    void RevertEdit(TUndoEdit& edit, bool undo);
    // Replays a step; when one of its edits fails, those already replayed go
    // back, and applied says how many of them could not.
    void ApplyStep(TUndoStep& step, bool undo, std::size_t& applied);
    // Undo (from undo_ to redo_) or Redo (the other way).
    void Replay(TUndoList& from, TUndoList& to, bool undo);
    void LinesReplaced(int first, int oldCount, int newCount);  // 0-based
    // Keeps the known blank lines above the caret (blankFrom_ .. blankTo_) in
    // step with an edit.
    void BlankLinesReplaced(int first, int oldCount, int newCount);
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
    // Folds: the check of those an edit reached, then unfolding what hides the
    // caret or a selection end.
    void KeepFoldsSound();
    void FoldsChanged();
    void FoldsReplaced(int first, int oldCount, int newCount);  // 0-based

    TLineStore lines_;
    TUndoList undo_;
    TUndoList redo_;
    TUndoStep openStep_;     // the step the outermost group is recording
    // Typing runs (see kTypingPause): whether the newest undo step is a run
    // that typing may go on, when its last key was typed, whether the open
    // step holds typed characters only, and whether a character is being
    // typed now.
    TClock clock_ = [] { return std::chrono::steady_clock::now(); };
    bool typingRun_ = false;
    std::chrono::steady_clock::time_point lastTyped_{};
    bool onlyTyped_ = false;
    bool typingChar_ = false;
    std::array<int, TBookmarks::kCount> marksBefore_{};  // when it began
    bool recording_ = false;  // edits go into openStep_
    // While the outermost group runs: bytes the line store keeps free for
    // taking its edits back, and a buffer for building changed lines with
    // room for the largest of those.
    std::size_t takeBackBytes_ = 0;
    std::string scratch_;
    int stepDepth_ = 0;
    bool modified_ = false;
    bool readOnly_ = false;
    bool insertMode_ = true;
    int blockIndent_ = 2;

    TPoint caret_;
    TPoint selAnchor_;
    TPoint selEnd_;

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

    TMemoryClipboard ownClipboard_;
    TClipboard* clipboard_ = &ownClipboard_;
    TWorkProgress* workProgress_ = nullptr;
    TWorkProgress* openWork_ = nullptr;  // the piece the outermost group began

    TFoldSet folds_;
    TFoldCheck foldCheck_;
    bool checkingFolds_ = false;
    int stateBelowEdit_ = -1;  // see ReplaceRange
    int lineBelowEdit_ = 0;

    std::vector<std::pair<THandlerId, TChangeHandler>> handlers_;
    std::vector<std::pair<THandlerId, TEditHandler>> editHandlers_;
    THandlerId nextHandlerId_ = 1;
    int updateDepth_ = 0;
    bool scrollToCaret_ = false;  // EnsureCursorPosVisible asked for inside a group
    TEditorChange pending_;

    // The data kept beside the lines, each told of every replacement of lines.
    TTabColumns tabs_{lines_};
    TLineHighlighting highlighting_{lines_, tabs_, [this](unsigned what) { Notify(what); }};
    TBookmarks bookmarks_{[this] { Notify(TEditorChange::chBookmarks); }};
    TLineData* const lineData_[3] = {&tabs_, &highlighting_, &bookmarks_};
};

}  // namespace orbelin
