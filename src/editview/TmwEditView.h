#pragma once
// TmwEditView: the editor control as a Qt widget. It owns a TmwCustomEdit (the
// document, caret, selection, undo, line states) and does only what needs a
// screen: it paints the visible lines through the highlighter, turns keys into
// commands through its Keystrokes table, turns the mouse into caret moves,
// selections and drag-and-drop (the core's DropSelection), and connects the
// core to the desktop clipboard and input methods. Everything else is the
// core's; callers that want to edit the text use Editor().
//
// Painting asks the core only for the lines on screen, and of each only the
// tokens in the columns being painted (the core's token walk, which keeps them
// while the line does not change), so a screen costs the same at line 1 and at
// line 900,000, and a caret blink costs the caret's cells. The text is drawn on a grid of equal cells
// measured from the editor font (bold when any attribute is bold), glyph by glyph
// in its cell, so bold and plain text line up. The font rule (EditFont.h) keeps
// the face fixed-pitch.
//
// Keys: OnKeyDown sees every key first and may take it (set the key to 0);
// then a key in Keystrokes runs its command; then Tab and printable characters
// are typed (ecChar). Any other key does nothing here and goes on to the parent.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "editor/FoldColumn.h"
#include "editview/Keystrokes.h"
#include "editor/LineMarks.h"
#include "editview/SystemClipboard.h"
#include "editor/TmwCustomEdit.h"
#include "highlighter/HighLighter.h"

namespace orbelin {

class TmwEditView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // key is a Qt::Key; setting it to 0 takes the key away from the editor.
    using TKeyDownHandler = std::function<void(int& key, Qt::KeyboardModifiers shift)>;
    // Sees every command before it runs; setting it to ecNone skips it.
    using TProcessCommandHandler = std::function<void(TmwEditorCommand& command, char& ch)>;

    // The gutter: the line numbers when they are shown (LineNumbersWidth()
    // pixels, none at first), then bookmarks in kBookmarkWidth pixels, then
    // the fold column (a sign on each line that opens a block, see
    // SetFoldProvider).
    static constexpr int kBookmarkWidth = 30;
    static constexpr int kFoldColumnWidth = 12;
    static constexpr int kGutterWidth = kBookmarkWidth + kFoldColumnWidth;
    // A folded block's tooltip shows at most this many of its lines, each cut
    // after kFoldTipColumns columns.
    static constexpr int kFoldTipLines = 20;
    static constexpr int kFoldTipColumns = 160;
    static constexpr int kTextMargin = 2;  // blank pixels between gutter and column 1
    static constexpr int kRightEdge = 80;  // the guide line stands after this column
    // Deriving line states ahead: how soon after a change, for how long at a
    // time, and how many lines between looks at the clock.
    static constexpr int kStatesDelayMs = 50;
    static constexpr int kStatesSliceMs = 8;
    static constexpr int kStatesLinesAStep = 256;
    // A paint derives line states from lines of at most this many bytes at
    // once (some tens of milliseconds at most). One that would need more (a jump far down a
    // huge document right after it was opened, before the states were derived
    // ahead) paints only what is certain (the window, gutter, bookmarks and
    // caret) and leaves the text out: its colours are not known yet. The rest
    // is derived a slice at a time at once, the window answering meanwhile,
    // and the view repaints itself when the screen's states are known.
    static constexpr std::size_t kPaintStatesBytes = 8u << 20;

    explicit TmwEditView(QWidget* parent = nullptr);
    ~TmwEditView() override;

    TmwCustomEdit& Editor() { return editor_; }
    const TmwCustomEdit& Editor() const { return editor_; }

    // Not owned. The view re-measures and repaints on every attribute change.
    void SetHighLighter(TmwCustomHighLighter* highlighter);
    TmwCustomHighLighter* HighLighter() const { return editor_.HighLighter(); }

    // The editor font, after the font rule; color paints text that no attribute
    // colours (no highlighter).
    void SetFont(const QFont& font, TColor color = clWindowText);
    const QFont& Font() const { return font_; }
    TColor FontColor() const { return fontColor_; }
    // Negative for a font given in points: minus its character height in pixels.
    int FontHeight() const;
    int CharWidth() const { return cellWidth_; }
    int LineHeight() const { return lineHeight_; }

    TKeystrokes& Keystrokes() { return keystrokes_; }
    void SetOnKeyDown(TKeyDownHandler handler) { onKeyDown_ = std::move(handler); }
    void SetOnProcessCommand(TProcessCommandHandler handler) { onProcessCommand_ = std::move(handler); }
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool value) { wantTabs_ = value; }
    bool DragDropEditing() const { return dragDropEditing_; }
    void SetDragDropEditing(bool value) { dragDropEditing_ = value; }
    bool ShowScrollHint() const { return showScrollHint_; }
    void SetShowScrollHint(bool value) { showScrollHint_ = value; }

    // Not owned; nullptr (the default) shows no marks. Its marks are drawn as
    // boxes behind the text of the lines painted.
    void SetMarkProvider(TLineMarkProvider* provider);
    TLineMarkProvider* MarkProvider() const { return markProvider_; }
    // Not owned; nullptr (the default) shows signs for folded blocks only.
    void SetFoldProvider(TFoldProvider* provider);

    // Line numbers in the gutter, before the bookmarks and the fold column.
    bool ShowLineNumbers() const { return showLineNumbers_; }
    void SetShowLineNumbers(bool value);
    int LineNumbersWidth() const { return numbersWidth_; }
    // The whole gutter's width: line numbers, bookmarks, fold column.
    int GutterWidth() const { return numbersWidth_ + kGutterWidth; }
    // The tooltip of a folded block's mark: its first hidden lines (at most
    // kFoldTipLines), tabs shown as the editor shows them, in the editor's
    // font (rich text); empty when line is not a folded block's first line.
    QString FoldTipText(int line) const;

    // Rows of the view: the line shown on row (0 from the top; 0 beyond the
    // last line), and the row of a visible line (may be outside the window).
    int LineOnRow(int row) const;
    int RowOfLine(int line) const;
    // Where a folded block's mark ("…" and the number of hidden lines) stands
    // on the view; empty when line is not a folded block's first line.
    QRect FoldMarkRect(int line) const;

    // Runs a command exactly as its key would.
    void ExecuteCommand(TmwEditorCommand command, char ch = 0);
    // Types text as if it came from the keyboard (Latin-1; "?" for anything else).
    void TypeText(const QString& text);

    // Paints the part rect (viewport coordinates) of the editor: text, gutter,
    // right edge and caret. The paint event and the benchmarks use it.
    void PaintText(QPainter& painter, const QRect& rect);
    // Another limit than kPaintStatesBytes (tests).
    void SetPaintStatesBytes(std::size_t bytes) { paintStatesBytes_ = bytes; }
    // The text position (character column, line) nearest to a viewport pixel;
    // the column may lie beyond the end of the line.
    TPoint PixelToPosition(QPointF pixel) const;
    // In viewport coordinates: x is the left edge of the caret's display column,
    // y the top of the caret's row plus 1.
    TPoint CaretPixelPos() const;
    // Where the caret is drawn, in viewport coordinates: a thin bar in insert
    // mode, a whole cell in overwrite mode.
    QRect CaretRect() const;
    // What the scroll hint says while the vertical scroll bar is dragged.
    QString ScrollHintText() const;

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void EditorChanged(const TEditorChange& change);
    void MeasureFont();
    void UpdateGeometry();
    void UpdateScrollBars();
    void RestartCaretBlink();
    void ShowScrollHintNow();
    bool IsBound(const QKeyEvent& e) const;
    void PaintLine(QPainter& painter, int line, int y, int firstColumn, int fromCell, int toCell);
    void PaintRun(QPainter& painter, int y, int firstColumn, int visibleFrom, int visibleTo,
                  const TLineToken& token, TColor foreground, TColor background, TFontStyles style,
                  int selFrom, int selTo);
    void DrawCells(QPainter& painter, QPointF baseline, std::string_view text, TFontStyles style,
                   const QColor& color);
    void PaintMarks(QPainter& painter, int firstLine, int lastLine, int firstColumn);
    void PaintGutter(QPainter& painter, const QRect& rect);
    void PaintFoldColumn(QPainter& painter, const QRect& gutter, int rows);
    void PaintFoldMark(QPainter& painter, int line);
    QString FoldMarkText(int line) const;
    void PaintCaretBar(QPainter& painter, TPoint position, bool block);
    const QFont& StyleFont(TFontStyles style) const { return styleFonts_[style & 15]; }
    bool InSelection(TPoint p) const;
    void DragScrollTick();

    TmwCustomEdit editor_;
    TSystemClipboard clipboard_;
    TmwCustomEdit::THandlerId changeHandlerId_ = 0;

    QFont font_;
    TColor fontColor_ = clWindowText;
    std::array<QFont, 16> styleFonts_;
    // Per style: the raw font and its glyph for every Latin-1 code.
    std::array<QRawFont, 16> rawFonts_;
    std::array<std::array<quint32, 256>, 16> glyphs_{};
    std::vector<QPointF> cellPositions_;
    std::vector<quint32> glyphBuffer_;
    int cellWidth_ = 8;
    int lineHeight_ = 16;
    int ascent_ = 12;

    TKeystrokes keystrokes_;
    TKeyDownHandler onKeyDown_;
    TProcessCommandHandler onProcessCommand_;
    bool wantTabs_ = true;
    bool dragDropEditing_ = true;
    bool showScrollHint_ = true;

    QBasicTimer blinkTimer_;
    bool caretShown_ = true;
    // Line states are derived ahead a slice at a time while the window is
    // idle, so that a jump to the end of a large document after opening or
    // after a large edit does not derive them all at once.
    QBasicTimer statesTimer_;
    void DeriveStatesAhead();
    // Whether a paint can show lines from `first` down in their colours now,
    // after deriving states from lines of at most paintStatesBytes_ bytes (the
    // walk of the lines shown derives theirs as it goes); when not, the rest is
    // derived ahead at once and a repaint follows.
    bool StatesReadyFrom(int first);
    std::size_t paintStatesBytes_ = kPaintStatesBytes;
    bool paintTokens_ = true;  // during a paint: StatesReadyFrom the screen's first line
    bool statesPaintPending_ = false;

    enum class TMouseMode { None, Selecting, DragPending, Dragging };
    TMouseMode mouseMode_ = TMouseMode::None;
    QPointF pressPos_;
    QPointF lastMousePos_;
    TPoint dropPos_;
    QBasicTimer dragScrollTimer_;
    // Asks again for a paint left out while the editor was in the middle of
    // long work (see paintEvent).
    QBasicTimer repaintTimer_;
    static constexpr int kRepaintAfterEditingMs = 50;

    bool syncingScrollBars_ = false;

    bool showLineNumbers_ = false;
    int numbersWidth_ = 0;  // 0 while line numbers are hidden
    // Line numbers: the gutter made as wide as the largest needs.
    void MeasureLineNumbers();
    void PaintLineNumbers(QPainter& painter, const QRect& gutter, int rows);

    TLineMarkProvider* markProvider_ = nullptr;
    TFoldProvider* foldProvider_ = nullptr;
    std::vector<TLineMark> marks_;  // reused from paint to paint
};

}  // namespace orbelin
