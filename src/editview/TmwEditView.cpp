/*
 * A scrollable Qt widget that shows and drives the editor core held in editor_. Keyboard,
 * input-method, mouse and scroll-bar events become editor commands or caret moves, and the editor
 * reports every change through EditorChanged, which remeasures the font, resyncs the scroll bars,
 * schedules line-state derivation and repaints. MeasureFont precomputes a glyph table for each of
 * the 16 style combinations, so painting places glyphs straight onto the cell grid: PaintText
 * clips to the text area, walks the visible rows' tokens, then paints the gutter with bookmarks,
 * fold signs and line numbers. Four timers (caret blink, drag scroll, state derivation, repaint
 * after long edits) are dispatched from timerEvent, and painting is held back while the editor is
 * mid-edit or its line states are not yet known.
 */
#include "editview/TmwEditView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolTip>
#include <algorithm>
#include <climits>
#include <cmath>

#include "editview/EditColors.h"
#include "editview/EditFont.h"

namespace orbelin {

namespace {

// While a selection drag is held above or below the viewport, each tick of this interval moves the
// top line by one visible line.
constexpr int kDragScrollInterval = 50;  // ms between lines while dragging outside
// Bytes of the caret's line on either side of the caret that an input method sees.
constexpr int kSurroundingBytes = 1024;

// With Shift held, most layouts report the digit row as symbols; the key's
// place on the keyboard still says which digit was pressed.
int DigitRowKey(const QKeyEvent& e) {
    const int key = e.key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
    // Only Ctrl combinations are remapped, as the bookmark bindings use Ctrl and Ctrl+Shift.
    // Keypad keys keep their reported key so that FindKeystroke can refuse keypad digits.
    if (!(e.modifiers() & Qt::ControlModifier) || (e.modifiers() & Qt::KeypadModifier)) return key;
    // X11 and Wayland key codes of the main keyboard's 1 .. 9, 0.
    const quint32 code = e.nativeScanCode();
    // Key codes 10..18 map to 1..9 and 19 maps to 0: code 10 gives Key_0 + 1, and code 19 gives
    // Key_0 + (10 % 10) = Key_0.
    if (code >= 10 && code <= 19) return Qt::Key_0 + int(code - 9) % 10;
    // No key code (synthetic events): the US layout's shifted digits.
    static constexpr int kShiftedDigits[] = {
        Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar,
        Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk, Qt::Key_ParenLeft,
    };
    // For example, Ctrl+Shift reported as Key_At matches index 2 and becomes Key_2, so it still
    // sets marker 2.
    if (e.modifiers() & Qt::ShiftModifier) {
        for (int d = 0; d < 10; ++d)
            if (kShiftedDigits[d] == key) return Qt::Key_0 + d;
    }
    return key;
}

// Text that a key types: no Ctrl, Alt or Meta, except Ctrl+Alt, which is how
// some systems report AltGr.
bool TypesText(const QKeyEvent& e) {
    const Qt::KeyboardModifiers m = e.modifiers();
    const bool ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier;
    if (m & Qt::MetaModifier) return false;
    // Ctrl alone or Alt alone means a shortcut; having both or neither of them passes.
    if (ctrl != alt) return false;
    // At least one printable character is needed: control codes below 32 and DEL type nothing.
    for (QChar c : e.text())
        if (c.unicode() >= 32 && c.unicode() != 127) return true;
    return false;
}

}  // namespace

// The key table is filled before the body runs, so the ShortcutOverride checks in event() work
// from the start.
TmwEditView::TmwEditView(QWidget* parent) : QAbstractScrollArea(parent), keystrokes_(DefaultKeystrokes()) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // PaintText fills every pixel it is asked for, so Qt need not clear first; paintEvent relies
    // on this when it returns early and leaves the old picture standing.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);

    // The editor core reads and writes the desktop clipboard through the view's member; the
    // destructor detaches it again.
    editor_.SetClipboard(&clipboard_);
    // The handler id is kept so the destructor can remove exactly this handler.
    changeHandlerId_ = editor_.AddChangeHandler([this](const TEditorChange& c) { EditorChanged(c); });

    // Dragging the slider shows the "Top line" hint at once; releasing the slider hides it.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this] { ShowScrollHintNow(); });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });

    // This runs last because MeasureFont reads the highlighter and sizes the editor's window from
    // the viewport, both of which must be ready by now.
    SetFont(DefaultEditorFont());
}

// The change handler goes first, so changes raised by the two resets below do not call back into
// EditorChanged.
TmwEditView::~TmwEditView() {
    editor_.RemoveChangeHandler(changeHandlerId_);
    editor_.SetHighLighter(nullptr);
    editor_.SetClipboard(nullptr);
}

// ---- Settings --------------------------------------------------------------------

void TmwEditView::SetHighLighter(TmwCustomHighLighter* highlighter) { editor_.SetHighLighter(highlighter); }

// Marks are fetched afresh on each paint, so a new provider needs only a repaint.
void TmwEditView::SetMarkProvider(TLineMarkProvider* provider) {
    markProvider_ = provider;
    viewport()->update();
}

// Fold signs are asked of the provider while painting, so a repaint is enough.
void TmwEditView::SetFoldProvider(TFoldProvider* provider) {
    foldProvider_ = provider;
    viewport()->update();
}

int TmwEditView::LineOnRow(int row) const {
    const int v = editor_.VisibleLineOf(editor_.TopLine()) + row;
    if (v < 1 || v > editor_.VisibleLineCount()) return 0;
    return editor_.LineOfVisible(v);
}

// The result can be negative (above the top) or beyond the window; callers range-check it
// themselves.
int TmwEditView::RowOfLine(int line) const {
    return editor_.VisibleLineOf(line) - editor_.VisibleLineOf(editor_.TopLine());
}

// EditorFontFor may keep the editor's own face and take only the size and style; the widget font
// is set too, so Qt's own font queries see the same face.
void TmwEditView::SetFont(const QFont& font, TColor color) {
    font_ = EditorFontFor(font);
    fontColor_ = color;
    QAbstractScrollArea::setFont(font_);
    MeasureFont();
}

int TmwEditView::FontHeight() const {
    const int pixels = QFontInfo(font_).pixelSize();
    // The sign tells how the size was set: a font sized in points gives minus its pixel height
    // (for example -13), and one sized in pixels gives plus.
    return font_.pointSizeF() > 0 ? -pixels : pixels;
}

void TmwEditView::MeasureFont() {
    // Cells are measured in bold when any attribute uses bold, so that the widest style still fits
    // in one cell.
    bool anyBold = font_.bold();
    if (TmwCustomHighLighter* hl = editor_.HighLighter()) {
        for (int i = 0; i < hl->AttributeCount(); ++i) {
            if (TmwHighLightAttributes* a = hl->AttributeAt(i); a && (a->Style() & fsBold)) anyBold = true;
        }
    }
    QFont measured = font_;
    measured.setBold(anyBold);
    const QFontMetricsF metrics(measured);
    // Both values are at least 1, since UpdateGeometry, PaintText and PixelToPosition divide by
    // them.
    cellWidth_ = std::max(1, int(std::lround(metrics.horizontalAdvance(QChar('M')))));
    lineHeight_ = std::max(1, int(std::ceil(metrics.height())));
    ascent_ = int(std::ceil(metrics.ascent()));

    // Each style's glyph for every Latin-1 code, looked up once: painting then
    // places glyphs on the cell grid itself, so runs of different styles (and a
    // bold wider than the regular) stay in their columns, and no text is shaped
    // while painting.
    QString latin1(256, QChar(' '));
    // Codes 0..31 stay spaces, so control bytes look up the space's glyph.
    for (int c = 32; c < 256; ++c) latin1[c] = QChar(c);
    // The array index is the style's own bit set, which assumes the four fs flags lie in the low
    // four bits; DrawCells indexes with style & 15 on the same basis.
    for (int style = 0; style < 16; ++style) {
        QFont f = font_;
        f.setBold(style & fsBold);
        f.setItalic(style & fsItalic);
        f.setUnderline(style & fsUnderline);
        f.setStrikeOut(style & fsStrikeOut);
        styleFonts_[std::size_t(style)] = f;
        QRawFont& raw = rawFonts_[std::size_t(style)];
        raw = QRawFont::fromFont(f);
        const QList<quint32> indexes = raw.glyphIndexesForString(latin1);
        auto& glyphs = glyphs_[std::size_t(style)];
        glyphs.fill(0);
        // Codes beyond what the raw font returned keep glyph index 0.
        for (int c = 0; c < std::min<int>(256, int(indexes.size())); ++c) glyphs[std::size_t(c)] = indexes[c];
    }
    // The cached glyph positions are multiples of the old cell width, so DrawCells rebuilds them
    // lazily.
    cellPositions_.clear();
    // Setting -1 forces MeasureLineNumbers past its early return, since the digits' width changed
    // along with the cells.
    numbersWidth_ = -1;  // measured afresh in the new cells
    MeasureLineNumbers();
    // This runs even when the number width is unchanged, because the cell size alone changes how
    // many lines and columns fit.
    UpdateGeometry();
    viewport()->update();
}

void TmwEditView::UpdateGeometry() {
    const QSize size = viewport()->size();
    // Never less than one line or column. For example, a 400-px-high viewport with 16-px lines
    // gives 25; with gutter and margin totalling 60 px and 8-px cells, a width of 600 px gives 540
    // / 8 = 67 columns.
    editor_.SetLinesInWindow(std::max(1, size.height() / lineHeight_));
    editor_.SetCharsInWindow(std::max(1, (size.width() - GutterWidth() - kTextMargin) / cellWidth_));
    UpdateScrollBars();
}

void TmwEditView::UpdateScrollBars() {
    // setRange and setValue can call scrollContentsBy, which would write the values back into the
    // editor; the flag makes it ignore those calls.
    syncingScrollBars_ = true;
    QScrollBar* v = verticalScrollBar();
    const int lines = editor_.LinesInWindow();
    // Counted in visible lines: a folded block is one line long.
    const int top = editor_.VisibleLineOf(editor_.TopLine());
    v->setRange(0, std::max({0, editor_.VisibleLineCount() - lines, top - 1}));
    v->setPageStep(lines);
    v->setSingleStep(1);
    v->setValue(top - 1);

    // The widest of: the caret line's scroll limit, the caret, the lines on screen.
    int widest = editor_.MaxScrollColumn(editor_.CaretY());
    widest = std::max(widest, editor_.CharToDisplayColumn(editor_.CaretY(), editor_.CaretX()));
    // Using <= includes the partly shown row below the last full one.
    for (int row = 0; row <= lines; ++row) {
        const int n = LineOnRow(row);
        if (n == 0) break;
        widest = std::max(widest, editor_.CharToDisplayColumn(n, editor_.LineEndColumn(n)));
    }
    QScrollBar* h = horizontalScrollBar();
    const int chars = editor_.CharsInWindow();
    // As with the vertical bar, the maximum also covers the current left column, so the value set
    // next is never clamped.
    h->setRange(0, std::max({0, widest - chars, editor_.LeftChar() - 1}));
    h->setPageStep(chars);
    h->setSingleStep(1);
    h->setValue(editor_.LeftChar() - 1);
    syncingScrollBars_ = false;
}

void TmwEditView::EditorChanged(const TEditorChange& change) {
    // A bold attribute appearing or going away changes the cell size and the glyph tables.
    if (change.What & (TEditorChange::chAttributes | TEditorChange::chHighLighter)) MeasureFont();
    // A new digit in the line count can widen the number column.
    if (showLineNumbers_ && (change.What & TEditorChange::chLineCount)) MeasureLineNumbers();
    if (change.What & (TEditorChange::chText | TEditorChange::chLineCount | TEditorChange::chScroll |
                       TEditorChange::chCaret | TEditorChange::chTabWidth | TEditorChange::chFolds))
        UpdateScrollBars();
    // The timer is started only when idle, so steady typing does not keep pushing back a
    // derivation already scheduled.
    if ((change.What & (TEditorChange::chText | TEditorChange::chLineCount | TEditorChange::chHighLighter)) &&
        !statesTimer_.isActive())
        statesTimer_.start(kStatesDelayMs, this);
    if (change.What & (TEditorChange::chCaret | TEditorChange::chSelection | TEditorChange::chMode)) {
        // Moving the caret shows it again at once instead of in the middle of a blink, and tells
        // the input method where its popup should go.
        RestartCaretBlink();
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    }
    viewport()->update();
}

// ---- Commands ---------------------------------------------------------------------

void TmwEditView::ExecuteCommand(TmwEditorCommand command, char ch) {
    // The hook sees every command first; the editor runs only a command other than ecNone.
    if (onProcessCommand_) onProcessCommand_(command, ch);
    if (command != ecNone) editor_.CommandProcessor(command, ch);
}

void TmwEditView::TypeText(const QString& text) {
    // Characters outside Latin-1 arrive as "?". The edit group is held for the whole loop, so a
    // multi-character commit goes to the editor as one group.
    const std::string bytes = ToLatin1(text);
    TmwCustomEdit::TEditGroup group(editor_);
    for (char c : bytes) ExecuteCommand(ecChar, c);
}

// ---- Painting ---------------------------------------------------------------------

void TmwEditView::paintEvent(QPaintEvent* e) {
    // Long work shows its progress with the text half changed: the old
    // picture stays (the viewport paints opaquely) until the work is done.
    if (editor_.Editing()) {
        // The timer is started only once, however many paint events arrive during the work;
        // timerEvent repaints everything when the work ends.
        if (!repaintTimer_.isActive()) repaintTimer_.start(kRepaintAfterEditingMs, this);
        return;
    }
    QPainter painter(viewport());
    PaintText(painter, e->rect());
}

void TmwEditView::PaintText(QPainter& painter, const QRect& rect) {
    const QPalette& pal = palette();
    const int textLeft = GutterWidth() + kTextMargin;
    // The text area runs from the gutter's edge as far right as the rectangle goes; INT_MAX / 2
    // leaves room to add the left edge without overflow.
    const QRect textArea = rect.intersected(QRect(GutterWidth(), rect.top(), INT_MAX / 2, rect.height()));

    painter.save();
    painter.setClipRect(textArea);
    painter.fillRect(textArea, ToQColor(clWindow, pal));
    // Only the cells the rectangle touches (one more on either side for glyphs
    // that lean over), so that a caret blink paints the caret's cells only.
    const int firstColumn = editor_.LeftChar();
    // For example, with 8-px cells, a text left edge of 60 and a rectangle spanning x 100..115,
    // the cells painted are (40 / 8) - 1 = 4 through (55 / 8) + 2 = 8.
    const int fromCell = std::max(0, (rect.left() - textLeft) / cellWidth_ - 1);
    const int toCell = std::max(0, (rect.right() - textLeft) / cellWidth_ + 2);
    const int firstRow = std::max(0, rect.top() / lineHeight_);
    const int lastRow = rect.bottom() / lineHeight_;
    const int firstLine = LineOnRow(firstRow);
    const int lastLine = LineOnRow(lastRow);
    // Text whose line states are not known yet waits (its colours are not
    // certain), and so do the marks and fold signs, which walk tokens.
    paintTokens_ = firstLine == 0 || StatesReadyFrom(firstLine);
    if (firstLine > 0 && paintTokens_)
        PaintMarks(painter, firstLine, lastLine > 0 ? lastLine : editor_.LineCount(), firstColumn);
    for (int row = firstRow; paintTokens_ && row <= lastRow; ++row) {
        const int line = LineOnRow(row);
        if (line == 0) break;
        PaintLine(painter, line, row * lineHeight_, firstColumn, fromCell, toCell);
        // The fold mark is drawn after its line, so it sits on top of the line's cells.
        if (editor_.Folds().IsFoldedHeader(line)) PaintFoldMark(painter, line);
    }

    // For example, with LeftChar 1 and kRightEdge 80, the edge falls at the left edge of the 81st
    // cell; once scrolled past it, the edge is not drawn.
    const int edgeX = textLeft + (kRightEdge - firstColumn + 1) * cellWidth_;
    if (edgeX >= textLeft) {
        painter.setPen(ToQColor(clSilver, pal));
        painter.drawLine(edgeX, rect.top(), edgeX, rect.bottom());
    }

    // While dragging, a bar at the drop position takes the caret's place.
    if (mouseMode_ == TMouseMode::Dragging) PaintCaretBar(painter, dropPos_, false);
    if (hasFocus() && caretShown_ && mouseMode_ != TMouseMode::Dragging)
        PaintCaretBar(painter, editor_.CaretXY(), !editor_.InsertMode());
    painter.restore();

    // The gutter is painted after restore, so it is not clipped to the text area.
    PaintGutter(painter, rect);
    // PaintGutter still saw this paint's value through PaintFoldColumn; resetting it here leaves
    // it true between paints.
    paintTokens_ = true;
}

// The byte budget limits how much derivation a paint does itself; any remainder goes to
// DeriveStatesAhead, and the pending flag makes that repaint as soon as the screen's first line is
// covered.
bool TmwEditView::StatesReadyFrom(int first) {
    // A few states are derived now, as a paint always did (after an edit the
    // derivation usually stops early, where the states below are as before).
    if (editor_.DeriveLineStatesUpTo(first, paintStatesBytes_)) return true;
    statesPaintPending_ = true;
    statesTimer_.start(0, this);
    return false;
}

void TmwEditView::PaintLine(QPainter& painter, int line, int y, int firstColumn, int fromCell, int toCell) {
    // Selected display columns of this line, 0-based [selFrom, selTo); selTo is
    // INT_MAX when the selection goes on past the line's end.
    int selFrom = 0, selTo = 0;
    if (editor_.SelAvail()) {
        const TPoint b = editor_.BlockBegin(), e = editor_.BlockEnd();
        if (b.y <= line && line <= e.y) {
            // For example, a selection from character 3 to 7 on this line with no tabs gives
            // selFrom 2 and selTo 6, so the 0-based columns 2..5 are selected.
            selFrom = b.y == line ? editor_.CharToDisplayColumn(line, b.x) - 1 : 0;
            selTo = e.y == line ? editor_.CharToDisplayColumn(line, e.x) - 1 : INT_MAX;
        }
    }

    // These are 0-based display columns, while firstColumn (LeftChar) is 1-based: LeftChar 11 with
    // fromCell 4 gives visibleFrom 14.
    const int visibleFrom = firstColumn - 1 + fromCell, visibleTo = firstColumn - 1 + toCell;
    editor_.WalkTokens(line, visibleFrom, visibleTo, [&](const TLineToken& token) {
        TColor fg = fontColor_, bg = clWindow;
        TFontStyles style = 0;
        if (const TmwHighLightAttributes* a = token.Attribute) {
            fg = a->Foreground();
            bg = a->Background();
            style = a->Style();
        }
        PaintRun(painter, y, firstColumn, visibleFrom, visibleTo, token, fg, bg, style, selFrom, selTo);
        // Returning true keeps the walk going to the line's last visible token.
        return true;
    });
    // A selection that runs on to the next line shows one selected cell for the
    // line break.
    if (selTo == INT_MAX) {
        // This is the 0-based column just past the line's text. Taking the larger of it and
        // selFrom puts the break cell at the selection's start when the selection begins beyond
        // the line's end.
        const int lineEnd = editor_.CharToDisplayColumn(line, int(editor_.Line(line).size()) + 1) - 1;
        const int column = std::max(lineEnd, selFrom);
        const int x = GutterWidth() + kTextMargin + (column - firstColumn + 1) * cellWidth_;
        painter.fillRect(QRect(x, y, cellWidth_, lineHeight_), ToQColor(clHighlight, palette()));
    }
}

void TmwEditView::PaintRun(QPainter& painter, int y, int firstColumn, int visibleFrom, int visibleTo,
                           const TLineToken& token, TColor foreground, TColor background, TFontStyles style,
                           int selFrom, int selTo) {
    // Only the visible part of the token, cut where the selection starts and ends.
    int from = std::max(token.Column, visibleFrom);
    const int to = std::min(token.EndColumn, visibleTo);
    if (from >= to) return;
    // The token's cells: its bytes, or with tabs its bytes as shown.
    std::string expanded;
    std::string_view cells = token.Text;
    // Tabs are expanded only up to `to`, so a long line is not expanded past the screen.
    if (token.HasTabs()) {
        expanded = editor_.TabColumns().Expand(token.Text, token.Column, to);
        cells = expanded;
    }
    const QPalette& pal = palette();
    const QColor window = ToQColor(clWindow, pal);
    // Each pass paints one piece: before the selection, inside it, or after it, so a token splits
    // into at most three pieces.
    while (from < to) {
        const bool selected = from >= selFrom && from < selTo;
        int pieceEnd = to;
        if (selected)
            pieceEnd = std::min(to, selTo);
        else if (from < selFrom)
            pieceEnd = std::min(to, selFrom);
        const QColor fg = ToQColor(selected ? clHighlightText : foreground, pal);
        const QColor bg = ToQColor(selected ? clHighlight : background, pal);
        const int x = GutterWidth() + kTextMargin + (from - firstColumn + 1) * cellWidth_;
        const int count = pieceEnd - from;
        // PaintText already filled the window colour, so only a different background is drawn.
        if (bg != window) painter.fillRect(QRect(x, y, count * cellWidth_, lineHeight_), bg);
        // The expanded cells start at token.Column, so the offset is measured from there.
        const std::string_view piece = cells.substr(std::size_t(from - token.Column), std::size_t(count));
        DrawCells(painter, QPointF(x, y + ascent_), piece, style, fg);
        from = pieceEnd;
    }
}

void TmwEditView::DrawCells(QPainter& painter, QPointF baseline, std::string_view text, TFontStyles style,
                            const QColor& color) {
    const std::size_t n = text.size();
    // The positions are shared by every run: multiples of the cell width, grown to at least 256
    // and never shrunk until MeasureFont clears them.
    if (cellPositions_.size() < n) {
        const std::size_t old = cellPositions_.size();
        cellPositions_.resize(std::max<std::size_t>(n, 256));
        for (std::size_t i = old; i < cellPositions_.size(); ++i) cellPositions_[i] = QPointF(qreal(i) * cellWidth_, 0);
    }
    const auto& glyphs = glyphs_[style & 15];
    glyphBuffer_.resize(n);
    // The unsigned char cast makes bytes 128..255 index the upper half of the table instead of
    // going negative.
    for (std::size_t i = 0; i < n; ++i) glyphBuffer_[i] = glyphs[static_cast<unsigned char>(text[i])];
    QGlyphRun run;
    run.setRawFont(rawFonts_[style & 15]);
    run.setRawData(glyphBuffer_.data(), cellPositions_.data(), int(n));
    painter.setPen(color);
    painter.drawGlyphRun(baseline, run);
    // Glyph runs leave the lines to us.
    if (style & (fsUnderline | fsStrikeOut)) {
        const QFontMetricsF metrics(StyleFont(style));
        const qreal width = qreal(n) * cellWidth_, thickness = std::max<qreal>(1, metrics.lineWidth());
        if (style & fsUnderline)
            painter.fillRect(QRectF(baseline.x(), baseline.y() + metrics.underlinePos(), width, thickness), color);
        if (style & fsStrikeOut)
            painter.fillRect(QRectF(baseline.x(), baseline.y() - metrics.strikeOutPos(), width, thickness), color);
    }
}

// The provider's boxes, before any text: its own scans must not run while a
// line's tokens are being walked, and the text goes on top of them.
void TmwEditView::PaintMarks(QPainter& painter, int firstLine, int lastLine, int firstColumn) {
    if (!markProvider_) return;
    marks_.clear();
    // Marks are collected anew each paint, into a member vector reused to save allocation.
    markProvider_->LineMarks(firstLine, std::min(lastLine, editor_.LineCount()), marks_);
    for (const TLineMark& m : marks_) {
        // Marks on folded-away lines are skipped; a folded header itself stays visible.
        if (editor_.Folds().IsHidden(m.Line)) continue;
        const int from = editor_.CharToDisplayColumn(m.Line, m.Column);
        const int to = editor_.CharToDisplayColumn(m.Line, m.Column + m.Length);
        // from is a 1-based display column, so unlike PaintLine's 0-based columns there is no +1.
        const int x = GutterWidth() + kTextMargin + (from - firstColumn) * cellWidth_;
        const int y = RowOfLine(m.Line) * lineHeight_;
        painter.fillRect(QRect(x, y, (to - from) * cellWidth_, lineHeight_), ToQColor(m.Color, palette()));
    }
}

void TmwEditView::PaintGutter(QPainter& painter, const QRect& rect) {
    const QRect gutter = rect.intersected(QRect(0, rect.top(), GutterWidth(), rect.height()));
    if (gutter.isEmpty()) return;
    const QPalette& pal = palette();
    painter.fillRect(gutter, ToQColor(clBtnFace, pal));

    // A bookmark is a small tab with its digit; two on one line stand side by side.
    QFont markFont = font_;
    markFont.setBold(true);
    // The label font is sized in pixels from the line height, with a floor of 6 so it stays
    // legible on tiny lines.
    markFont.setPixelSize(std::max(6, lineHeight_ - 5));
    painter.setFont(markFont);
    // Per-row counts cover the first 64 rows only; rows beyond that get no bookmark tabs.
    std::array<int, 64> marksOnRow{};
    const int rows = std::min(int(marksOnRow.size()), viewport()->height() / lineHeight_ + 1);
    for (int n = 0; n < TmwCustomEdit::kMarkerCount; ++n) {
        const int line = editor_.Marker(n);
        if (line == 0 || editor_.Folds().IsHidden(line)) continue;
        const int row = RowOfLine(line);
        if (row < 0 || row >= rows) continue;
        const int slot = marksOnRow[std::size_t(row)]++;
        // Only slots 0 and 1 are drawn; a third bookmark on the same row is left out.
        if (slot > 1) continue;
        // Tabs are 12 px wide and 1 px apart, right after the numbers: with a 40-px number column,
        // slot 1 starts at x = 55.
        const QRect box(numbersWidth_ + 2 + slot * 13, row * lineHeight_ + 1, 12, lineHeight_ - 2);
        if (!box.intersects(gutter)) continue;
        painter.fillRect(box, ToQColor(clInfoBk, pal));
        painter.setPen(ToQColor(clBtnShadow, pal));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(ToQColor(clInfoText, pal));
        painter.drawText(box, Qt::AlignCenter, QString::number(n));
    }
    PaintFoldColumn(painter, gutter, viewport()->height() / lineHeight_ + 1);
    PaintLineNumbers(painter, gutter, viewport()->height() / lineHeight_ + 1);
}

void TmwEditView::SetShowLineNumbers(bool value) {
    if (showLineNumbers_ == value) return;
    showLineNumbers_ = value;
    MeasureLineNumbers();
}

void TmwEditView::MeasureLineNumbers() {
    int width = 0;
    if (showLineNumbers_) {
        int digits = 1;
        // For example, 12345 lines give 5 digits and 6 cells; 42 lines give 2, raised to the
        // minimum of 3, plus the gap cell, so 4 cells.
        for (int n = editor_.LineCount(); n >= 10; n /= 10) ++digits;
        width = (std::max(3, digits) + 1) * cellWidth_;
    }
    // An unchanged width needs no relayout; MeasureFont forces this path by setting -1 beforehand.
    if (width == numbersWidth_) return;
    numbersWidth_ = width;
    UpdateGeometry();
    viewport()->update();
}

void TmwEditView::PaintLineNumbers(QPainter& painter, const QRect& gutter, int rows) {
    // Nothing is drawn when numbers are off or the gutter strip to repaint lies wholly to the
    // right of them.
    if (numbersWidth_ == 0 || gutter.left() >= numbersWidth_) return;
    const QPalette& pal = palette();
    painter.setFont(font_);
    painter.setPen(ToQColor(clGrayText, pal));
    for (int row = std::max(0, gutter.top() / lineHeight_); row < rows; ++row) {
        const int line = LineOnRow(row);
        if (line == 0 || row * lineHeight_ > gutter.bottom()) break;
        // Numbers are right-aligned half a cell short of the column's width, which leaves a gap
        // before the bookmarks.
        const QRect cell(0, row * lineHeight_, numbersWidth_ - cellWidth_ / 2, lineHeight_);
        painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, QString::number(line));
    }
}

void TmwEditView::PaintFoldColumn(QPainter& painter, const QRect& gutter, int rows) {
    const QRect column(numbersWidth_ + kBookmarkWidth, gutter.top(), kFoldColumnWidth, gutter.height());
    // Nothing is drawn when the column misses the area, or when there is no provider and no folds
    // to show.
    if (!column.intersects(gutter) || (!foldProvider_ && editor_.Folds().Empty())) return;
    const QPalette& pal = palette();
    // The | 1 makes the size odd so the strokes centre: when lineHeight_ - 4 is the smaller at 12,
    // the size becomes 13.
    const int size = std::min(kFoldColumnWidth - 3, lineHeight_ - 4) | 1;  // odd: a centred stroke
    for (int row = std::max(0, gutter.top() / lineHeight_); row < rows; ++row) {
        const int line = LineOnRow(row);
        if (line == 0 || row * lineHeight_ > gutter.bottom()) break;
        const bool folded = editor_.Folds().IsFoldedHeader(line);
        // Whether a line opens a block depends on its tokens.
        if (!folded && !(foldProvider_ && paintTokens_ && foldProvider_->OpensBlock(line))) continue;
        // A box with a minus (open) or a plus (folded).
        const QRect box(numbersWidth_ + kBookmarkWidth + (kFoldColumnWidth - size) / 2, row * lineHeight_ + (lineHeight_ - size) / 2,
                        size, size);
        painter.fillRect(box, ToQColor(clWindow, pal));
        painter.setPen(ToQColor(clBtnShadow, pal));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(ToQColor(clWindowText, pal));
        // The horizontal stroke is always drawn, and the vertical one is added only for a folded
        // block, which turns the minus into a plus.
        const int mid = box.top() + size / 2, centre = box.left() + size / 2;
        painter.drawLine(box.left() + 2, mid, box.right() - 2, mid);
        if (folded) painter.drawLine(centre, box.top() + 2, centre, box.bottom() - 2);
    }
}

QString TmwEditView::FoldTipText(int line) const {
    if (!editor_.Folds().IsFoldedHeader(line)) return {};
    // At most kFoldTipLines hidden lines after the header are shown.
    const int until = std::min(editor_.Folds().FoldedUntil(line), line + kFoldTipLines);
    QString lines;
    for (int n = line + 1; n <= until; ++n) {
        // Only the cells shown: a long line is not copied whole.
        const std::string_view text = editor_.Line(n);
        const std::string shown =
            editor_.TabColumns().Expand(text.substr(0, std::min<std::size_t>(text.size(), kFoldTipColumns)), 0,
                                        kFoldTipColumns);
        if (n > line + 1) lines += '\n';
        // Escaping keeps characters such as "<" and "&" in the text literal inside the <pre>
        // block.
        lines += QString::fromLatin1(shown.data(), qsizetype(shown.size())).toHtmlEscaped();
    }
    // Rich text, so that the tip has the editor's font (the tooltips' own is
    // the desktop's).
    return QStringLiteral("<pre style=\"font-family:'%1'; font-size:%2px; margin:0\">%3</pre>")
        .arg(QFontInfo(font_).family().toHtmlEscaped())
        .arg(QFontInfo(font_).pixelSize())
        .arg(lines);
}

QString TmwEditView::FoldMarkText(int line) const {
    const int hidden = editor_.Folds().FoldedUntil(line) - line;
    return QString(QChar(0x2026)) + QString::number(hidden);
}

QRect TmwEditView::FoldMarkRect(int line) const {
    // An empty rectangle means there is no mark; viewportEvent then finds no tip.
    if (!editor_.Folds().IsFoldedHeader(line) || editor_.Folds().IsHidden(line)) return {};
    // One blank cell after the line's text.
    const int end = editor_.CharToDisplayColumn(line, editor_.LineEndColumn(line));
    // end is the 1-based display column at the line's end, so + 1 skips one blank cell.
    const int x = GutterWidth() + kTextMargin + (end - editor_.LeftChar() + 1) * cellWidth_;
    // The box is the text's width plus 6 px of padding.
    const int width = QFontMetrics(font_).horizontalAdvance(FoldMarkText(line)) + 6;
    return QRect(x, RowOfLine(line) * lineHeight_ + 1, width, lineHeight_ - 2);
}

void TmwEditView::PaintFoldMark(QPainter& painter, int line) {
    const QRect box = FoldMarkRect(line);
    const QPalette& pal = palette();
    painter.fillRect(box, ToQColor(clBtnFace, pal));
    painter.setPen(ToQColor(clBtnShadow, pal));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(ToQColor(clWindowText, pal));
    painter.setFont(font_);
    painter.drawText(box, Qt::AlignCenter, FoldMarkText(line));
}

TPoint TmwEditView::CaretPixelPos() const {
    const TPoint caret = editor_.CaretXY();
    const int column = editor_.CharToDisplayColumn(caret.y, caret.x);
    // The y carries a 1-px offset that CaretRect takes back off.
    return TPoint{GutterWidth() + kTextMargin + (column - editor_.LeftChar()) * cellWidth_,
                  RowOfLine(caret.y) * lineHeight_ + 1};
}

QRect TmwEditView::CaretRect() const {
    const TPoint p = CaretPixelPos();
    const int top = p.y - 1;
    // The rectangle matches what PaintCaretBar draws: a 2-px bar in insert mode and a full cell in
    // overwrite mode. It serves the input method's popup position and the blink repaint.
    if (editor_.InsertMode()) return QRect(p.x, top, 2, lineHeight_);
    return QRect(p.x, top, cellWidth_, lineHeight_);
}

void TmwEditView::PaintCaretBar(QPainter& painter, TPoint position, bool block) {
    const int column = editor_.CharToDisplayColumn(position.y, position.x);
    const int x = GutterWidth() + kTextMargin + (column - editor_.LeftChar()) * cellWidth_;
    // A caret or drop position on a folded-away line is not drawn.
    if (editor_.Folds().IsHidden(position.y)) return;
    const int y = RowOfLine(position.y) * lineHeight_;
    const QRect r(x, y, block ? cellWidth_ : 2, lineHeight_);
    // Difference against white inverts whatever is below, so the caret shows on
    // any background and the character under a block caret stays readable.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(r, Qt::white);
    painter.restore();
}

QString TmwEditView::ScrollHintText() const {
    // sliderPosition follows the thumb during a drag; + 1 turns the 0-based bar value into a
    // visible-line number.
    return QStringLiteral("Top line: %1").arg(editor_.LineOfVisible(verticalScrollBar()->sliderPosition() + 1));
}

void TmwEditView::ShowScrollHintNow() {
    if (!showScrollHint_) return;
    QScrollBar* bar = verticalScrollBar();
    // The hint appears left of the bar at its middle height.
    const QPoint at = bar->mapToGlobal(QPoint(-8, bar->height() / 2));
    QToolTip::showText(at, ScrollHintText(), bar);
}

// ---- Geometry and scrolling ------------------------------------------------------

void TmwEditView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // A new viewport size changes how many lines and columns the editor gets.
    UpdateGeometry();
}

void TmwEditView::scrollContentsBy(int, int) {
    // The bars' own values are read rather than the pixel deltas; both are 0-based, hence the + 1.
    if (syncingScrollBars_) return;
    TmwCustomEdit::TEditGroup group(editor_);
    editor_.SetTopLine(editor_.LineOfVisible(verticalScrollBar()->value() + 1));
    editor_.SetLeftChar(horizontalScrollBar()->value() + 1);
}

void TmwEditView::changeEvent(QEvent* e) {
    // Colours are resolved through the palette at paint time, so a palette or style change needs
    // only a repaint.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) viewport()->update();
    QAbstractScrollArea::changeEvent(e);
}

// ---- Keyboard ---------------------------------------------------------------------

bool TmwEditView::IsBound(const QKeyEvent& e) const {
    // The same digit-row remap as keyPressEvent, so the override test and the key press agree.
    return FindKeystroke(keystrokes_, DigitRowKey(e), e.modifiers()) != ecNone;
}

bool TmwEditView::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys the editor binds or types are the editor's, even when a menu has
        // the same shortcut: the key then acts once, here.
        auto* ke = static_cast<QKeyEvent*>(e);
        // Accepting the override makes Qt deliver the key as a KeyPress to this widget instead of
        // firing the menu's shortcut.
        if (IsBound(*ke) || TypesText(*ke)) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && wantTabs_) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // Tab and Backtab would otherwise be used by the base class to move focus, so they go
        // straight to keyPressEvent.
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool TmwEditView::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        // Over a folded block's mark: its first hidden lines.
        auto* help = static_cast<QHelpEvent*>(e);
        // The row under the pointer gives the line; the tip shows only inside that line's fold
        // mark.
        const int line = LineOnRow(help->pos().y() / lineHeight_);
        if (line > 0 && FoldMarkRect(line).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), FoldTipText(line), viewport());
        } else {
            QToolTip::hideText();
            // Any tip shown earlier is hidden when the pointer is not over a fold mark.
            e->ignore();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void TmwEditView::keyPressEvent(QKeyEvent* e) {
    if (onKeyDown_) {
        int key = e->key();
        onKeyDown_(key, e->modifiers());
        // A hook that sets key to 0 claims the key, and the editor does nothing with it.
        if (key == 0) {
            e->accept();
            return;
        }
    }
    // Bindings come before typing, so a bound Ctrl+Alt combination runs its command instead of
    // typing an AltGr character.
    if (const TmwEditorCommand command = FindKeystroke(keystrokes_, DigitRowKey(*e), e->modifiers());
        command != ecNone) {
        ExecuteCommand(command);
        e->accept();
        return;
    }
    const Qt::KeyboardModifiers m = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Tab && wantTabs_) {
        // Only a plain Tab types a tab; Tab with other modifiers is accepted and does nothing.
        if (m == Qt::NoModifier) ExecuteCommand(ecChar, '\t');
        e->accept();
        return;
    }
    // Shift+Tab was already found as a binding above; any other Backtab is swallowed here so it
    // does not move focus.
    if (e->key() == Qt::Key_Backtab && wantTabs_) {
        e->accept();
        return;
    }
    if (TypesText(*e)) {
        QString text;
        // Control characters are dropped, so only printable text reaches TypeText.
        for (QChar c : e->text())
            if (c.unicode() >= 32 && c.unicode() != 127) text += c;
        TypeText(text);
        e->accept();
        return;
    }
    // An ignored key goes on to the parent widgets.
    e->ignore();
}

void TmwEditView::inputMethodEvent(QInputMethodEvent* e) {
    // Dead keys and input methods hand over the finished character here.
    if (!e->commitString().isEmpty()) TypeText(e->commitString());
    e->accept();
}

QVariant TmwEditView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled: return true;
        case Qt::ImCursorRectangle: return CaretRect().translated(viewport()->pos());
        case Qt::ImFont: return font_;
        case Qt::ImHints: return int(Qt::ImhNoPredictiveText | Qt::ImhMultiLine);
        // The input method sees the caret's line around the caret only, so that
        // a long line is never copied whole to answer it.
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition: {
            // This is the caret as a 0-based byte offset, clamped to the line's length because the
            // caret may stand past the line's end.
            const int caret = std::min(editor_.CaretX() - 1, int(editor_.Line(editor_.CaretY()).size()));
            // The position is counted from the excerpt's start: caret 3000 gives 3000 - 1976 =
            // 1024, and caret 100 gives 100.
            return caret - std::max(0, caret - kSurroundingBytes);
        }
        case Qt::ImSurroundingText: {
            const std::string_view line = editor_.Line(editor_.CaretY());
            const int caret = std::min(editor_.CaretX() - 1, int(line.size()));
            const std::size_t from = static_cast<std::size_t>(std::max(0, caret - kSurroundingBytes));
            // substr clamps the count at the line's end, so the excerpt spans up to 1024 bytes on
            // either side of the caret.
            const std::string_view around = line.substr(from, static_cast<std::size_t>(caret) - from + kSurroundingBytes);
            return QString::fromLatin1(around.data(), qsizetype(around.size()));
        }
        default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Mouse ------------------------------------------------------------------------

TPoint TmwEditView::PixelToPosition(QPointF pixel) const {
    const int row = int(std::floor(pixel.y() / lineHeight_));
    // Rows move through visible lines, so folded lines are skipped; a negative row reaches above
    // the top line.
    const int line = editor_.MoveVisibleLine(editor_.TopLine(), row);
    const double cells = (pixel.x() - GutterWidth() - kTextMargin) / cellWidth_;
    // Rounding picks the nearer cell boundary: 13 px into the text with 8-px cells is 1.625, which
    // rounds to 2, so a click in a cell's right half lands after that cell.
    const int display = std::max(1, editor_.LeftChar() + int(std::lround(std::max(0.0, cells))));
    const int column = editor_.DisplayToCharColumn(line, display);
    // The column is clamped to the range the caret may take on that line.
    return TPoint{std::clamp(column, 1, editor_.MaxScrollColumn(line)), line};
}

bool TmwEditView::InSelection(TPoint p) const {
    if (!editor_.SelAvail()) return false;
    // The end is exclusive, so a click right at the selection's end does not start a drag.
    return editor_.BlockBegin() <= p && p < editor_.BlockEnd();
}

void TmwEditView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    // The fold column lies between the bookmark strip and the text margin.
    if (e->position().x() >= numbersWidth_ + kBookmarkWidth && e->position().x() < GutterWidth()) {
        // The fold column: a click on a line's sign folds or unfolds its block.
        const int line = LineOnRow(int(std::floor(e->position().y() / lineHeight_)));
        if (line == 0) return;
        if (foldProvider_)
            foldProvider_->ToggleFold(line);
        else
            editor_.UnfoldHeader(line);
        return;
    }
    const TPoint p = PixelToPosition(e->position());
    pressPos_ = lastMousePos_ = e->position();
    if (e->modifiers() & Qt::ShiftModifier) {
        editor_.MoveCaret(p, true);
        mouseMode_ = TMouseMode::Selecting;
    } else if (dragDropEditing_ && !editor_.ReadOnly() && InSelection(p)) {
        mouseMode_ = TMouseMode::DragPending;
    } else {
        editor_.MoveCaret(p, false);
        mouseMode_ = TMouseMode::Selecting;
    }
}

void TmwEditView::mouseMoveEvent(QMouseEvent* e) {
    lastMousePos_ = e->position();
    switch (mouseMode_) {
        case TMouseMode::Selecting: {
            // Only a vertical exit starts auto-scrolling; coming back inside stops it.
            const bool outside = lastMousePos_.y() < 0 || lastMousePos_.y() >= viewport()->height();
            if (outside && !dragScrollTimer_.isActive()) dragScrollTimer_.start(kDragScrollInterval, this);
            if (!outside) dragScrollTimer_.stop();
            TmwCustomEdit::TEditGroup group(editor_);
            editor_.MoveCaret(PixelToPosition(lastMousePos_), true);
            editor_.EnsureCursorPosVisible();
            break;
        }
        case TMouseMode::DragPending:
            // Moves shorter than the platform's drag distance leave the press a pending click.
            if ((lastMousePos_ - pressPos_).manhattanLength() < QApplication::startDragDistance()) break;
            mouseMode_ = TMouseMode::Dragging;
            [[fallthrough]];
        case TMouseMode::Dragging:
            dropPos_ = PixelToPosition(lastMousePos_);
            // Ctrl switches the cursor to copy, matching the copy flag passed to DropSelection on
            // release.
            viewport()->setCursor(e->modifiers() & Qt::ControlModifier ? Qt::DragCopyCursor : Qt::DragMoveCursor);
            viewport()->update();
            break;
        case TMouseMode::None: break;
    }
}

void TmwEditView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragScrollTimer_.stop();
    const TMouseMode mode = mouseMode_;
    // The mode is cleared before the editor acts, so the repaint that follows draws the caret
    // instead of the drop bar.
    mouseMode_ = TMouseMode::None;
    viewport()->setCursor(Qt::IBeamCursor);
    if (mode == TMouseMode::Dragging)
        editor_.DropSelection(PixelToPosition(e->position()), e->modifiers() & Qt::ControlModifier);
    else if (mode == TMouseMode::DragPending)
        editor_.MoveCaret(PixelToPosition(e->position()), false);
    viewport()->update();
}

void TmwEditView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    editor_.SelectWordAt(PixelToPosition(e->position()));
    // Clearing the mode stops later moves of this press from extending the word selection.
    mouseMode_ = TMouseMode::None;
}

void TmwEditView::DragScrollTick() {
    // The timer stops itself once no selection drag is running.
    if (mouseMode_ != TMouseMode::Selecting) {
        dragScrollTimer_.stop();
        return;
    }
    // The pointer above the viewport scrolls up one visible line per tick; below it, down one.
    const int step = lastMousePos_.y() < 0 ? -1 : 1;
    TmwCustomEdit::TEditGroup group(editor_);
    editor_.SetTopLine(editor_.MoveVisibleLine(editor_.TopLine(), step));
    editor_.MoveCaret(PixelToPosition(lastMousePos_), true);
}

// ---- Focus and caret blinking ---------------------------------------------------

void TmwEditView::RestartCaretBlink() {
    caretShown_ = true;
    // Each phase lasts half the flash time: 1000 ms toggles every 500 ms. A flash time of 0 means
    // no blinking, so the caret stays shown.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        blinkTimer_.start(flash / 2, this);
    else
        blinkTimer_.stop();
}

void TmwEditView::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    RestartCaretBlink();
    viewport()->update();
}

void TmwEditView::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    // With the timer stopped and focus gone, PaintText draws no caret at all.
    blinkTimer_.stop();
    viewport()->update();
}

void TmwEditView::DeriveStatesAhead() {
    // A few milliseconds at a time, then the window's events again.
    QElapsedTimer slice;
    slice.start();
    bool more = true;
    // Each pass derives kStatesLinesAStep lines; at least one step runs, and passes go on until
    // the work is done or the slice time is used up.
    while ((more = editor_.DeriveLineStatesAhead(kStatesLinesAStep)) && slice.elapsed() < kStatesSliceMs) {
    }
    // A zero timer resumes as soon as the pending events have been handled.
    if (more)
        statesTimer_.start(0, this);
    else
        statesTimer_.stop();
    // The screen waits for its states: shown as soon as they are known.
    if (statesPaintPending_ && (!more || editor_.LineStatesKnown() >= LineOnRow(0))) {
        statesPaintPending_ = false;
        viewport()->update();
    }
}

void TmwEditView::timerEvent(QTimerEvent* e) {
    if (e->timerId() == repaintTimer_.timerId()) {
        // A paint was left out while long work ran: once it is done, all of
        // the picture is made again.
        if (!editor_.Editing()) {
            repaintTimer_.stop();
            viewport()->update();
        }
        return;
    }
    // Nothing moves while long work has the text half changed; the states
    // are derived on once it is done (looked at again a little later, not at
    // every event the work lets through).
    if (editor_.Editing() && e->timerId() != blinkTimer_.timerId()) {
        // Derivation is looked at again only after kRepaintAfterEditingMs, not at every event the
        // work lets through.
        if (e->timerId() == statesTimer_.timerId()) statesTimer_.start(kRepaintAfterEditingMs, this);
        return;
    }
    if (e->timerId() == blinkTimer_.timerId()) {
        caretShown_ = !caretShown_;
        // Only the caret's rectangle, with a 1-px margin, is repainted, and PaintText limits the
        // cells it draws to match.
        viewport()->update(CaretRect().adjusted(-1, -1, 1, 1));
    } else if (e->timerId() == dragScrollTimer_.timerId()) {
        DragScrollTick();
    } else if (e->timerId() == statesTimer_.timerId()) {
        DeriveStatesAhead();
    } else {
        QAbstractScrollArea::timerEvent(e);
    }
}

}  // namespace orbelin
