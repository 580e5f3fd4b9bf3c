/*
 * Paints a TBuildOutput as fixed-height rows in a scroll area. The vertical scroll value is the
 * index of the first row shown, and each row's line is found by arithmetic. Refresh uses the
 * output's revision to detect a new build and measures only lines added since its last call for
 * the horizontal range. It keeps the view at the end when it was there. Clicks and keys choose a
 * row, rows holding an error report its index to the callback, and ShowError moves the choice the
 * other way.
 */
#include "build/BuildOutputView.h"

#include <algorithm>

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "build/BuildOutput.h"
#include "settings/TextEncoding.h"

namespace orbelin {

namespace {
const QColor kErrorBackground(255, 220, 220);
const QColor kCurrentErrorBackground(255, 170, 170);
const QColor kChosenBackground(220, 230, 255);
const QColor kErrorStreamText(160, 0, 0);
const QColor kNoteText(110, 110, 110);
}  // namespace

QString OutsideText(std::string_view bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    // Latin-1 maps every byte to a character, so bytes that are not valid UTF-8 still show one
    // character each.
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
}

TBuildOutputView::TBuildOutputView(const TBuildOutput& output, QWidget* parent)
    : QAbstractScrollArea(parent), output_(output) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    Refresh();
}

int TBuildOutputView::RowCount() const {
    return static_cast<int>(output_.LineCount()) + (output_.Dropped() > 0 ? 1 : 0);
}

long long TBuildOutputView::LineOfRow(int row) const {
    return output_.Dropped() > 0 ? row - 1LL : row;
}

QString TBuildOutputView::RowText(int row) const {
    const long long line = LineOfRow(row);
    if (line < 0) return QString("(%1 earlier lines not kept)").arg(output_.Dropped());
    if (line >= static_cast<long long>(output_.LineCount())) return {};
    return OutsideText(output_.Line(static_cast<std::size_t>(line)).Text);
}

// The height is at least 1, since rows are found by dividing by it.
int TBuildOutputView::RowHeight() const { return std::max(fontMetrics().height(), 1); }

int TBuildOutputView::RowAt(int y) const {
    const int row = verticalScrollBar()->value() + y / RowHeight();
    return row < RowCount() ? row : -1;
}

void TBuildOutputView::Refresh() {
    QScrollBar* bar = verticalScrollBar();
    // This is read before the range changes, so a view at the end stays there after new lines,
    // while one scrolled up does not move.
    const bool following = bar->value() >= bar->maximum();
    const std::uint64_t revision = output_.Revision();
    // Revision only grows within a build, and Begin restarts it at one line, so a smaller value
    // means a new build. The initial maximum makes the first call reset too.
    if (revision < shownRevision_) {  // a new build
        chosenRow_ = -1;
        widest_ = 0;
        measured_ = 0;
    }
    shownRevision_ = revision;
    // Lines already dropped cannot be read, so measuring starts at the oldest kept line.
    for (std::uint64_t line = std::max(measured_, output_.Dropped()); line < revision; ++line)
        widest_ = std::max(widest_, output_.Line(static_cast<std::size_t>(line - output_.Dropped())).Text.size());
    measured_ = revision;
    UpdateScrollBars();
    if (following) bar->setValue(bar->maximum());
    viewport()->update();
}

void TBuildOutputView::UpdateScrollBars() {
    const int visible = std::max(viewport()->height() / RowHeight(), 1);
    verticalScrollBar()->setRange(0, std::max(RowCount() - visible, 0));
    verticalScrollBar()->setPageStep(visible);
    // The width in pixels is the widest line's bytes times the width of M, plus a margin. Example:
    // 100 bytes at 8 pixels give 808, so a 600-pixel viewport scrolls by 208.
    const int width = static_cast<int>(std::min<std::size_t>(widest_, 1u << 20)) *
                          std::max(fontMetrics().horizontalAdvance(QLatin1Char('M')), 1) + 8;
    horizontalScrollBar()->setRange(0, std::max(width - viewport()->width(), 0));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void TBuildOutputView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

void TBuildOutputView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int height = RowHeight();
    const int ascent = fontMetrics().ascent();
    const int first = verticalScrollBar()->value();
    const int count = RowCount();
    const QColor text = palette().color(QPalette::Text);
    for (int row = first, y = 0; row < count && y < viewport()->height(); ++row, y += height) {
        const long long line = LineOfRow(row);
        const TOutputLine* output = line >= 0 ? &output_.Line(static_cast<std::size_t>(line)) : nullptr;
        QRect band(0, y, viewport()->width(), height);
        // An error's band wins over the chosen row's color, but the focus frame below still marks
        // the chosen row.
        if (output != nullptr && output->Error >= 0)
            painter.fillRect(band, output->Error == output_.Current() ? kCurrentErrorBackground : kErrorBackground);
        else if (row == chosenRow_)
            painter.fillRect(band, kChosenBackground);
        QFont font = this->font();
        font.setBold(output != nullptr && (output->Kind == TOutputKind::Command || output->Kind == TOutputKind::Status));
        painter.setFont(font);
        painter.setPen(output == nullptr ? kNoteText
                       : output->Kind == TOutputKind::ErrorStream ? kErrorStreamText
                                                                  : text);
        painter.drawText(4 - horizontalScrollBar()->value(), y + ascent, RowText(row));
        if (row == chosenRow_ && hasFocus()) painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

// Painting reads both scroll values itself, so a repaint is all that scrolling needs.
void TBuildOutputView::scrollContentsBy(int, int) { viewport()->update(); }

void TBuildOutputView::ChooseRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    chosenRow_ = row;
    QScrollBar* bar = verticalScrollBar();
    const int visible = std::max(viewport()->height() / RowHeight(), 1);
    // The view scrolls the least amount that shows the row. With 10 rows visible at value 0, row
    // 12 sets the value to 3, making it the last visible row.
    if (row < bar->value()) bar->setValue(row);
    if (row >= bar->value() + visible) bar->setValue(row - visible + 1);
    viewport()->update();
}

void TBuildOutputView::Activate(int row) {
    const long long line = LineOfRow(row);
    if (line < 0 || line >= static_cast<long long>(output_.LineCount())) return;
    const int error = output_.Line(static_cast<std::size_t>(line)).Error;
    if (error >= 0 && onErrorChosen_) onErrorChosen_(static_cast<std::size_t>(error));
}

void TBuildOutputView::ShowError(std::size_t error) {
    if (error >= output_.Errors().size()) return;
    const std::uint64_t line = output_.Errors()[error].OutputLine;
    // A line already dropped has no row, so only a repaint is done.
    if (line < output_.Dropped()) {
        viewport()->update();
        return;
    }
    ChooseRow(static_cast<int>(line - output_.Dropped()) + (output_.Dropped() > 0 ? 1 : 0));
}

void TBuildOutputView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    const int row = RowAt(static_cast<int>(e->position().y()));
    if (row < 0) return;
    ChooseRow(row);
    Activate(row);
}

void TBuildOutputView::keyPressEvent(QKeyEvent* e) {
    const int visible = std::max(viewport()->height() / RowHeight(), 1);
    switch (e->key()) {
    // chosenRow_ starts at -1, so Up or Down first chooses row 0. On an empty view, Down and End
    // pass -1, which ChooseRow ignores.
    case Qt::Key_Up: ChooseRow(std::max(chosenRow_ - 1, 0)); break;
    case Qt::Key_Down: ChooseRow(std::min(chosenRow_ + 1, RowCount() - 1)); break;
    case Qt::Key_PageUp: ChooseRow(std::max(chosenRow_ - visible, 0)); break;
    case Qt::Key_PageDown: ChooseRow(std::min(chosenRow_ + visible, RowCount() - 1)); break;
    case Qt::Key_Home: ChooseRow(0); break;
    case Qt::Key_End: ChooseRow(RowCount() - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Activate(chosenRow_); break;
    default: return QAbstractScrollArea::keyPressEvent(e);
    }
}

}  // namespace orbelin
