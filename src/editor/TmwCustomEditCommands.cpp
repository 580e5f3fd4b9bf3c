// TmwCustomEdit's editing commands and caret movements: what CommandProcessor
// runs, each built on ReplaceRange, the caret and the selection.
#include "editor/TmwCustomEdit.h"

#include <algorithm>

#include "common/Blanks.h"

namespace orbelin {

namespace {

// Counts the spaces and tabs that start the line, in bytes; for example, "  \tx" gives 3 and an
// empty line gives 0.
int LeadingBlanks(std::string_view line) {
    int n = 0;
    while (n < static_cast<int>(line.size()) && IsSpaceOrTab(line[static_cast<std::size_t>(n)])) ++n;
    return n;
}

// An empty or all-blank text gives false.
bool HasNonBlank(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return !IsSpaceOrTab(c); });
}

}  // namespace

// ---- Editing commands ----------------------------------------------------------

void TmwCustomEdit::TypeChar(char ch) {
    // The cast to unsigned char keeps bytes of 128 and above from turning negative, so they pass
    // the control-character test as printable.
    const auto code = static_cast<unsigned char>(ch);
    // Control characters below 32 other than tab, and DEL, are dropped, as is everything in a
    // read-only editor.
    if (readOnly_ || (code < 32 && ch != '\t') || code == 127) return;
    TEditGroup group(*this);
    // A typed character replaces the selection, in overwrite mode too.
    const bool replacedSelection = SelAvail();
    if (replacedSelection) DeleteSelection();
    std::string text;
    if (ch == '\t') {
        if (tabs_.Width() == 0) return;
        // A tab is inserted as spaces: as many as tabs_.Span gives for the caret's 0-based display
        // column.
        const int column = CharToDisplayColumn(caret_.y, caret_.x) - 1;
        text.assign(static_cast<std::size_t>(tabs_.Span(column)), ' ');
    } else {
        text.assign(1, ch);
    }
    const int length = static_cast<int>(Line(caret_.y).size());
    TPoint end;
    // Overwrite takes the character under the caret only when nothing was just deleted, the key is
    // not a tab and the caret stands within the line's text; otherwise the text is inserted.
    if (!insertMode_ && !replacedSelection && ch != '\t' && caret_.x <= length) {
        end = ReplaceRange(caret_, TPoint{caret_.x + 1, caret_.y}, text);
    } else {
        // A caret past the end is reached by padding; for example, with length 3 and caret.x 6,
        // two spaces go before the text, which is inserted at column 4 and so begins at column 6.
        if (caret_.x > length + 1) text.insert(0, static_cast<std::size_t>(caret_.x - length - 1), ' ');
        const TPoint at{std::min(caret_.x, length + 1), caret_.y};
        end = ReplaceRange(at, at, text);
    }
    // The caret and the collapsed selection go to the end of the inserted text, as ReplaceRange
    // reports it.
    SetCaretXY(end);
    CollapseSelection(end);
    EnsureCursorPosVisible();
}

// Deletes the selection; the caret goes to where it began.
void TmwCustomEdit::DeleteSelection() {
    const TPoint begin = BlockBegin();
    // Replacing with an empty text removes the range, line breaks included.
    ReplaceRange(begin, BlockEnd(), {});
    SetCaretXY(begin);
    CollapseSelection(begin);
}

void TmwCustomEdit::DeleteChar() {
    if (readOnly_) return;
    TEditGroup group(*this);
    if (SelAvail()) {
        DeleteSelection();
        EnsureCursorPosVisible();
        return;
    }
    const int length = static_cast<int>(Line(caret_.y).size());
    // With x at length + 1 the padding is empty; with length 3 and x 6, two spaces replace the
    // line break, so the next line's text starts at column 6.
    if (caret_.x <= length) {
        ReplaceRange(caret_, TPoint{caret_.x + 1, caret_.y}, {});
    } else if (caret_.y < lines_.Count()) {
        // Joins the next line where the caret stands, filling the gap.
        ReplaceRange(TPoint{length + 1, caret_.y}, TPoint{1, caret_.y + 1},
                     std::string(static_cast<std::size_t>(caret_.x - length - 1), ' '));
    }
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteLastChar() {
    if (readOnly_) return;
    TEditGroup group(*this);
    if (SelAvail()) {
        DeleteSelection();
        EnsureCursorPosVisible();
        return;
    }
    const int length = static_cast<int>(Line(caret_.y).size());
    // Past the end the column to the left holds no text, so the caret only steps left and nothing
    // is edited.
    if (caret_.x > length + 1) {
        SetCaretXY(TPoint{caret_.x - 1, caret_.y});
    } else if (caret_.x > 1) {
        const TPoint at{caret_.x - 1, caret_.y};
        ReplaceRange(at, caret_, {});
        SetCaretXY(at);
    } else if (caret_.y > 1) {
        const TPoint at{LineEndColumn(caret_.y - 1), caret_.y - 1};
        ReplaceRange(at, caret_, {});
        SetCaretXY(at);
    }
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteWord() {
    if (readOnly_) return;
    const std::string_view line = Line(caret_.y);
    const int length = static_cast<int>(line.size());
    TEditGroup group(*this);
    // Here the selection is not deleted first, unlike in DeleteChar and DeleteLastChar.
    if (caret_.x > length) {
        // At or beyond the end: joins the next line at the caret, like
        // ecDeleteChar, but leaves a selection alone like the rest of this command.
        if (caret_.y < lines_.Count())
            ReplaceRange(TPoint{length + 1, caret_.y}, TPoint{1, caret_.y + 1},
                         std::string(static_cast<std::size_t>(caret_.x - length - 1), ' '));
        CollapseSelection(caret_);
        EnsureCursorPosVisible();
        return;
    }
    auto word = [&](int i) { return IsWordAt(line, i); };
    int end = caret_.x - 1;
    const bool inWord = word(end);
    while (end < length && word(end) == inWord) ++end;
    ReplaceRange(caret_, TPoint{end + 1, caret_.y}, {});
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteLastWord() {
    if (readOnly_) return;
    TEditGroup group(*this);
    const std::string_view line = Line(caret_.y);
    const int length = static_cast<int>(line.size());
    // A caret past the end is first put at the end, without an edit, so the scan below starts
    // inside the text.
    if (caret_.x > length + 1) SetCaretXY(TPoint{length + 1, caret_.y});
    if (caret_.x == 1) {
        if (caret_.y > 1) {
            const TPoint at{LineEndColumn(caret_.y - 1), caret_.y - 1};
            ReplaceRange(at, caret_, {});
            SetCaretXY(at);
        }
    } else {
        auto word = [&](int i) { return IsWordAt(line, i); };
        int start = caret_.x - 1;
        const bool inWord = word(start - 1);
        while (start > 0 && word(start - 1) == inWord) --start;
        const TPoint at{start + 1, caret_.y};
        ReplaceRange(at, caret_, {});
        SetCaretXY(at);
    }
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteLine() {
    if (readOnly_) return;
    TEditGroup group(*this);
    const int y = caret_.y;
    const int count = lines_.Count();
    // A line that is not the last takes its own line break with it; the last line takes the break
    // before it; a document of one line is only emptied.
    if (y < count)
        ReplaceRange(TPoint{1, y}, TPoint{1, y + 1}, {});
    else if (y > 1)
        ReplaceRange(TPoint{LineEndColumn(y - 1), y - 1}, TPoint{LineEndColumn(y), y}, {});
    else
        ReplaceRange(TPoint{1, 1}, TPoint{LineEndColumn(1), 1}, {});
    // The caret stays on the same line number, or goes to the new last line; with 5 lines and the
    // caret on 5, it ends at (1, 4).
    SetCaretXY(TPoint{1, std::min(y, lines_.Count())});
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteEOL() {
    if (readOnly_) return;
    TEditGroup group(*this);
    const int length = static_cast<int>(Line(caret_.y).size());
    // The caret's column is kept; a caret at or past the end deletes nothing.
    if (caret_.x <= length) ReplaceRange(caret_, TPoint{length + 1, caret_.y}, {});
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::LineBreak(bool moveCaret) {
    if (readOnly_) return;
    TEditGroup group(*this);
    if (SelAvail()) DeleteSelection();
    // The caret is copied because the edits below move caret_.
    const TPoint caret = caret_;
    const std::string_view line = Line(caret.y);
    // A caret past the end breaks the line at its end.
    const int at = std::min(caret.x, static_cast<int>(line.size()) + 1);
    const std::string_view head = line.substr(0, static_cast<std::size_t>(at - 1));
    const std::string_view rest = line.substr(static_cast<std::size_t>(at - 1));

    std::string inserted = "\n";
    TPoint newCaret{1, caret.y + 1};
    // Auto-indent applies when text stands before the caret or none after it.
    if (HasNonBlank(head) || !HasNonBlank(rest)) {
        // Indent like the nearest line with text, the head of this one included.
        std::string_view model = head;
        int y = caret.y - 1;
        while (!HasNonBlank(model) && y >= 1) {
            // blankFrom_ to blankTo_ hold lines already found blank, so a run of Enter presses
            // need not rescan them.
            if (y >= blankFrom_ && y <= blankTo_) {
                y = blankFrom_ - 1;  // known blank up to here: straight to the line above
                continue;
            }
            model = Line(y--);
        }
        if (y < caret.y - 1) {
            // Lines y + 2 (or 1, when no line has text) .. caret.y - 1 are blank.
            blankFrom_ = HasNonBlank(model) ? y + 2 : 1;
            blankTo_ = caret.y - 1;
        }
        // The model's own blank bytes are copied, so tabs stay tabs; the caret column counts
        // bytes.
        const int indent = HasNonBlank(model) ? LeadingBlanks(model) : 0;
        inserted.append(model.substr(0, static_cast<std::size_t>(indent)));
        newCaret.x = indent + 1;
        // The rest loses its own leading blanks: the indent replaces them.
        const int restBlanks = LeadingBlanks(rest);
        // For example, with head "    if (x)" and rest "  y", "\n    " replaces the two blanks,
        // giving "    y" with the caret at x 5.
        ReplaceRange(TPoint{at, caret.y}, TPoint{at + restBlanks, caret.y}, inserted);
    } else {
        // The caret stands in the leading blanks of a line with text: that text
        // moves down as it is.
        ReplaceRange(TPoint{at, caret.y}, TPoint{at, caret.y}, inserted);
    }
    // ecInsertLine passes false and keeps the caret where it was.
    if (moveCaret)
        SetCaretXY(newCaret);
    else
        SetCaretXY(caret);
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::BlockIndentCommand(bool indent) {
    if (readOnly_) return;
    int y1 = caret_.y;
    int y2 = caret_.y;
    if (SelAvail()) {
        const TPoint b = BlockBegin();
        const TPoint e = BlockEnd();
        y1 = b.y;
        y2 = (e.x == 1 && e.y > b.y) ? e.y - 1 : e.y;
    }
    // Progress is reported only when more than one line is shifted.
    TWork work(y2 > y1 ? workProgress_ : nullptr, indent ? "Indenting..." : "Unindenting...");
    TEditGroup group(*this);
    // The anchor, selection end and caret are shifted with their lines' text, then set once at the
    // end.
    TPoint anchor = selAnchor_;
    TPoint end = selEnd_;
    TPoint caret = caret_;
    auto shift = [](TPoint& p, int y, int by) {
        // Points at column 1 stay put, and none moves below column 1; unindenting 4 from x 3 gives
        // 1.
        if (p.y == y && p.x > 1) p.x = std::max(1, p.x + by);
    };
    for (int y = y1; y <= y2; ++y) {
        work.Step(static_cast<std::uint64_t>(y - y1), static_cast<std::uint64_t>(y2 - y1 + 1));
        const std::string_view line = Line(y);
        int by = 0;
        if (indent) {
            // Empty lines stay empty when indented.
            if (line.empty()) continue;
            ReplaceRange(TPoint{1, y}, TPoint{1, y}, std::string(static_cast<std::size_t>(blockIndent_), ' '));
            by = blockIndent_;
        } else {
            int n = 0;
            int width = 0;
            // Up to blockIndent_ columns of leading blanks are removed, and a tab counts as a
            // whole step; with blockIndent_ 4, "  \tx" loses 3 bytes.
            while (n < static_cast<int>(line.size()) && width < blockIndent_) {
                const char c = line[static_cast<std::size_t>(n)];
                if (c == ' ')
                    ++width;
                else if (c == '\t')
                    width = blockIndent_;
                else
                    break;
                ++n;
            }
            if (n == 0) continue;
            ReplaceRange(TPoint{1, y}, TPoint{n + 1, y}, {});
            by = -n;
        }
        shift(anchor, y, by);
        shift(end, y, by);
        shift(caret, y, by);
    }
    SetSelection(anchor, end);
    SetCaretXY(caret);
    EnsureCursorPosVisible();
}

// ---- Movement -----------------------------------------------------------------

TPoint TmwCustomEdit::WordRightOf(TPoint p) const {
    std::string_view line = Line(p.y);
    int i = p.x - 1;
    auto word = [&](int k) { return IsWordAt(line, k); };
    if (i >= static_cast<int>(line.size())) {
        // On the last line a caret at or past the end goes to the line's end; otherwise the scan
        // continues on the next visible line, at its first word.
        if (p.y >= lines_.Count()) return TPoint{static_cast<int>(line.size()) + 1, p.y};
        p.y = MoveVisibleLine(p.y, 1);
        line = Line(p.y);
        i = 0;
    } else {
        while (i < static_cast<int>(line.size()) && word(i)) ++i;
    }
    while (i < static_cast<int>(line.size()) && !word(i)) ++i;
    return TPoint{i + 1, p.y};
}

TPoint TmwCustomEdit::WordLeftOf(TPoint p) const {
    std::string_view line = Line(p.y);
    // A caret past the end counts from the line's end.
    int i = std::min(p.x - 1, static_cast<int>(line.size()));
    auto word = [&](int k) { return IsWordAt(line, k); };
    // At column 1 the caret goes to the end of the line above, or stays at (1, 1) on the first
    // line.
    if (i == 0) {
        if (p.y == 1) return TPoint{1, 1};
        const int above = MoveVisibleLine(p.y, -1);
        return TPoint{LineEndColumn(above), above};
    }
    while (i > 0 && !word(i - 1)) --i;
    while (i > 0 && word(i - 1)) --i;
    return TPoint{i + 1, p.y};
}

void TmwCustomEdit::MoveCaretCommand(TPoint target, bool select) {
    // A keyboard movement also brings the caret into view; a mouse placement
    // (MoveCaret) is already where the user is looking.
    TEditGroup group(*this);
    MoveCaret(target, select);
    EnsureCursorPosVisible();
}

int TmwCustomEdit::MaxTopLine() const { return LineOfVisible(std::max(1, VisibleLineCount() - linesInWindow_ + 1)); }

void TmwCustomEdit::ScrollBy(int lines) {
    TEditGroup group(*this);
    SetTopLine(MoveVisibleLine(topLine_, lines));
    const int bottom = MoveVisibleLine(topLine_, linesInWindow_ - 1);
    const int y = std::clamp(caret_.y, topLine_, std::max(topLine_, bottom));
    if (y != caret_.y) SetCaretXY(TPoint{DisplayToCharColumn(y, CharToDisplayColumn(caret_.y, caret_.x)), y});
}

void TmwCustomEdit::CommandProcessor(TmwEditorCommand command, char ch) {
    TEditGroup group(*this);
    // Any other command ends a run of typing.
    if (command != ecChar) typingRun_ = false;
    const TPoint c = caret_;
    const int lineLength = static_cast<int>(Line(c.y).size());
    // The same display column on another line.
    auto onLine = [&](int y) {
        y = std::clamp(y, 1, lines_.Count());
        // The display column, not the byte column, is kept, so tabs before the caret do not shift
        // it sideways.
        return TPoint{DisplayToCharColumn(y, CharToDisplayColumn(c.y, c.x)), y};
    };
    const int page = std::max(1, linesInWindow_);
    // The ecSel commands from ecSelLeft to ecSelEditorBottom must lie in the same order as the
    // plain ones from ecLeft; move relies on that to share one switch.
    const bool sel = command >= ecSelLeft && command <= ecSelEditorBottom;
    const int move = sel ? command - ecSelLeft + ecLeft : command;

    switch (command) {
    case ecLeft: case ecRight: case ecUp: case ecDown:
    case ecWordLeft: case ecWordRight: case ecLineStart: case ecLineEnd:
    case ecPageUp: case ecPageDown: case ecPageTop: case ecPageBottom:
    case ecEditorTop: case ecEditorBottom:
    case ecSelLeft: case ecSelRight: case ecSelUp: case ecSelDown:
    case ecSelWordLeft: case ecSelWordRight: case ecSelLineStart: case ecSelLineEnd:
    case ecSelPageUp: case ecSelPageDown: case ecSelPageTop: case ecSelPageBottom:
    case ecSelEditorTop: case ecSelEditorBottom: {
        TPoint target = c;
        switch (move) {
        case ecLeft:
            if (c.x > 1)
                target.x = c.x - 1;
            else if (c.y > 1)
                target = TPoint{LineEndColumn(MoveVisibleLine(c.y, -1)), MoveVisibleLine(c.y, -1)};
            break;
        case ecRight: target.x = std::min(c.x + 1, MaxScrollColumn(c.y)); break;
        case ecUp: target = onLine(MoveVisibleLine(c.y, -1)); break;
        case ecDown: target = onLine(MoveVisibleLine(c.y, 1)); break;
        case ecWordLeft: target = WordLeftOf(c); break;
        case ecWordRight: target = WordRightOf(c); break;
        case ecLineStart: target.x = 1; break;
        case ecLineEnd: target.x = lineLength + 1; break;
        case ecPageUp:
            // Page Up and Page Down scroll the view and the caret by the same number of lines;
            // page is at least 1 even for a window of no lines.
            SetTopLine(MoveVisibleLine(topLine_, -page));
            target = onLine(MoveVisibleLine(c.y, -page));
            break;
        case ecPageDown:
            SetTopLine(MoveVisibleLine(topLine_, page));
            target = onLine(MoveVisibleLine(c.y, page));
            break;
        case ecPageTop: target = onLine(topLine_); break;
        case ecPageBottom: target = onLine(MoveVisibleLine(topLine_, page - 1)); break;
        case ecEditorTop: target = TPoint{1, 1}; break;
        case ecEditorBottom:
            target = TPoint{LineEndColumn(lines_.Count()), lines_.Count()};
            break;
        default: break;
        }
        MoveCaretCommand(target, sel);
        break;
    }
    case ecScrollUp: ScrollBy(-1); break;
    case ecScrollDown: ScrollBy(1); break;
    case ecSelectAll: SelectAll(); break;
    case ecToggleMode: SetInsertMode(!insertMode_); break;
    case ecDeleteChar: DeleteChar(); break;
    case ecDeleteLastChar: DeleteLastChar(); break;
    case ecDeleteWord: DeleteWord(); break;
    case ecDeleteLastWord: DeleteLastWord(); break;
    case ecDeleteLine: DeleteLine(); break;
    case ecDeleteEOL: DeleteEOL(); break;
    case ecLineBreak: LineBreak(true); break;
    case ecInsertLine: LineBreak(false); break;
    case ecBlockIndent: BlockIndentCommand(true); break;
    case ecBlockUnindent: BlockIndentCommand(false); break;
    case ecChar: {
        // typingChar_ is true while TypeChar runs, and the destructor puts back its earlier value
        // even if TypeChar throws.
        struct TTyping {
            bool& flag;
            const bool was;
            explicit TTyping(bool& f) : flag(f), was(f) { flag = true; }
            ~TTyping() { flag = was; }
        } typing(typingChar_);
        TypeChar(ch);
        break;
    }
    case ecUndo: Undo(); break;
    case ecRedo: Redo(); break;
    case ecCut: CutToClipboard(); break;
    case ecCopy: CopyToClipboard(); break;
    case ecPaste: PasteFromClipboard(); break;
    default:
        // The ten marker commands are numbered from 0 to 9, counted from their first command.
        if (command >= ecGotoMarker0 && command <= ecGotoMarker9)
            GotoMarker(command - ecGotoMarker0);
        else if (command >= ecSetMarker0 && command <= ecSetMarker9)
            ToggleMarker(command - ecSetMarker0);
        break;
    }
}

// ---- Clipboard ----------------------------------------------------------------

void TmwCustomEdit::SetClipboard(TClipboard* clipboard) { clipboard_ = clipboard ? clipboard : &ownClipboard_; }

void TmwCustomEdit::CopyToClipboard() {
    if (!SelAvail()) return;
    TWork work(workProgress_, "Copying...");
    // SelText reports progress through work; std::string::npos puts no limit on the text.
    clipboard_->TakeText(SelText(std::string::npos, &work));
}

void TmwCustomEdit::CutToClipboard() {
    if (readOnly_ || !SelAvail()) return;
    {
        TWork work(workProgress_, "Copying...");
        clipboard_->TakeText(SelText(std::string::npos, &work));
    }
    TEditGroup group(*this);
    DeleteSelection();
    EnsureCursorPosVisible();
}

void TmwCustomEdit::PasteFromClipboard() {
    if (readOnly_ || !clipboard_->HasText()) return;
    // A large paste tells how its split into lines goes (the store reports
    // it in bytes of the text); stopped, it is taken back when its group ends.
    TWork work(workProgress_, "Pasting...");
    TEditGroup group(*this);
    std::string text = clipboard_->Text(work);
    // Like a file, the text ends at a NUL.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    // An empty or NUL-led clipboard text changes nothing.
    if (text.empty()) return;
    const std::uint64_t size = text.size();
    // Progress is reported at 0 before SetSelText and in full after it.
    work.Step(0, size);
    SetSelText(text);
    work.Step(size, size);
}
// ---- Bookmarks ----------------------------------------------------------------

void TmwCustomEdit::ToggleMarker(int n) { SetMarker(n, Marker(n) == caret_.y ? 0 : caret_.y); }

void TmwCustomEdit::GotoMarker(int n) {
    const int line = Marker(n);
    if (line > 0) MoveCaretCommand(TPoint{1, line}, false);
}

// ---- Auto-indent's blank lines -------------------------------------------------

void TmwCustomEdit::BlankLinesReplaced(int first, int oldCount, int newCount) {
    // first is 0-based, as its use in lines_.Text shows, and delta is the change in line count.
    const int delta = newCount - oldCount;
    // The known blank lines below auto-indent's model line: they move with an
    // edit above the model, grow with blank lines inserted among them, and are
    // forgotten when anything else reaches them.
    if (blankTo_ >= blankFrom_) {
        const int changedFrom = first + 1;  // 1-based
        const int changedTo = first + oldCount;  // the last old line; changedFrom - 1 when none
        auto newLinesBlank = [&] {
            for (int i = first; i < first + newCount; ++i)
                if (HasNonBlank(lines_.Text(i))) return false;
            return true;
        };
        // An edit that ends above the model line, blankFrom_ - 1, moves the range by delta; one
        // that starts two or more lines below it leaves the range alone.
        if (changedTo < blankFrom_ - 1) {
            blankFrom_ += delta;
            blankTo_ += delta;
        } else if (changedFrom > blankTo_ + 1) {
        } else if (changedFrom >= blankFrom_ && changedTo <= blankTo_ + 1 && newLinesBlank()) {
            const int lastNew = changedFrom + newCount - 1;
            blankTo_ = changedTo <= blankTo_ ? std::max(lastNew, blankTo_ + delta) : lastNew;
        } else {
            // Any other edit touching the range empties it, so the next LineBreak scans again.
            blankTo_ = blankFrom_ - 1;
        }
    }
}

}  // namespace orbelin
