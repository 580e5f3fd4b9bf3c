#pragma once
// Helpers for the editor view's widget tests: key and mouse events sent
// straight to the widget, and the widget painted into an image.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <string>

#include "editview/TmwEditView.h"
#include "TestHighLighter.h"
#include "highlighter/HighLighter.h"

namespace orbelin::test {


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
