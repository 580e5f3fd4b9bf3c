#pragma once
// Helpers for the editor view's widget tests: a highlighter whose tokens are easy
// to predict, key and mouse events sent straight to the widget, and the widget
// painted into an image.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <string>

#include "editview/TmwEditView.h"
#include "highlighter/HighLighter.h"

namespace orbelin::test {

// Tokens are runs of blanks (spaces and tabs, as for the RPL highlighter) and runs
// of non-blanks. A word starting with an
// upper-case letter is a "key" (attribute 0), any other word "text" (1), blanks
// "blank" (2); the end of the line is "eol" (3). Every line starts in state 0.
// It counts the lines it is given.
class TWordHighLighter : public TmwCustomHighLighter {
public:
    enum { kKey, kText, kBlank, kEol, kCount };

    TWordHighLighter() : attrs_{TmwHighLightAttributes("key"), TmwHighLightAttributes("text"),
                                TmwHighLightAttributes("blank"), TmwHighLightAttributes("eol")} {
        for (auto& a : attrs_) a.SetChangeHandler([this](TmwHighLightAttributes&) { NotifyChanged(); });
    }
    std::string SyntaxName() const override { return "words"; }
    int AttributeCount() const override { return kCount; }
    TmwHighLightAttributes* AttributeAt(int i) override { return i >= 0 && i < kCount ? &attrs_[i] : nullptr; }
    bool AtLineEnd() const override { return ended_; }
    int LineState() const override { return 0; }
    std::string CurrentTokenText() const override { return line_.substr(start_, pos_ - start_); }
    TmwHighLightAttributes* CurrentTokenAttribute() override { return &attrs_[kind_]; }
    int CurrentTokenKind() const override { return kind_; }
    int CurrentTokenStart() const override { return int(start_); }
    int CurrentTokenLength() const override { return int(pos_ - start_); }
    void Advance() override {
        start_ = pos_;
        if (pos_ >= line_.size()) {
            kind_ = kEol;
            ended_ = true;
            return;
        }
        const bool blank = IsBlank(line_[pos_]);
        while (pos_ < line_.size() && IsBlank(line_[pos_]) == blank) ++pos_;
        const char first = line_[start_];
        kind_ = blank ? kBlank : (first >= 'A' && first <= 'Z') ? kKey : kText;
    }
    void StartLine(const std::string& text, int) override {
        ++linesScanned;
        line_ = text;
        pos_ = start_ = 0;
        ended_ = false;
        Advance();
    }
    void RestoreState(int) override {}
    void ResetState() override {}

    TmwHighLightAttributes& Attr(int i) { return attrs_[i]; }
    int linesScanned = 0;

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

    TmwHighLightAttributes attrs_[kCount];
    std::string line_;
    std::size_t pos_ = 0, start_ = 0;
    int kind_ = kEol;
    bool ended_ = true;
};

inline void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {},
                    quint32 scanCode = 0) {
    QKeyEvent press(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, scanCode, 0, 0, text);
    QApplication::sendEvent(w, &release);
}

// Mouse events as the viewport receives them (positions in viewport pixels).
inline void SendMouse(TmwEditView& v, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, pos, v.viewport()->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(v.viewport(), &e);
}

// The middle of the cell of display column `column`, line `line` (both from 1),
// with the view scrolled to the top-left corner.
inline QPointF CellCenter(const TmwEditView& v, int column, int line) {
    return QPointF(TmwEditView::kGutterWidth + TmwEditView::kTextMargin + (column - 1) * v.CharWidth() +
                       v.CharWidth() / 2.0,
                   (line - 1) * v.LineHeight() + v.LineHeight() / 2.0);
}

// The left edge of the cell, for clicks that must land before a character.
inline QPointF CellLeft(const TmwEditView& v, int column, int line) {
    return CellCenter(v, column, line) - QPointF(v.CharWidth() / 2.0 - 1, 0);
}

inline QImage Paint(TmwEditView& v) {
    QImage image(v.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    v.PaintText(p, image.rect());
    return image;
}

}  // namespace orbelin::test
