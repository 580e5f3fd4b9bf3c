#pragma once
// TBuildOutputView: the lines of a TBuildOutput in a scrolling view that paints
// only what is visible, so that output of any length costs the same to show.
// Lines the error pattern matched stand out, the current error most; a click
// on one, or Enter on the row chosen with Up and Down, asks for a jump to its
// error. While scrolled to the end it follows new lines; long lines scroll
// sideways. Text that is not
// valid UTF-8 is shown as Latin-1. Refresh() after the output has grown; the
// owner decides how often.

#include <cstdint>
#include <functional>
#include <string_view>

#include <QAbstractScrollArea>

namespace orbelin {

class TBuildOutput;

class TBuildOutputView : public QAbstractScrollArea {
public:
    using TErrorChosen = std::function<void(std::size_t error)>;

    explicit TBuildOutputView(const TBuildOutput& output, QWidget* parent = nullptr);

    void SetOnErrorChosen(TErrorChosen onErrorChosen) { onErrorChosen_ = std::move(onErrorChosen); }
    void Refresh();
    // Scrolls so that the error's line is shown and makes it the chosen row.
    void ShowError(std::size_t error);

    // Rows: a note of the dropped lines when there are any, then the lines.
    int RowCount() const;
    QString RowText(int row) const;
    int ChosenRow() const { return chosenRow_; }
    int RowAt(int y) const;
    int RowHeight() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The index of the row's line in the output, or -1 for the note.
    long long LineOfRow(int row) const;
    void UpdateScrollBars();
    void ChooseRow(int row);
    void Activate(int row);

    const TBuildOutput& output_;
    TErrorChosen onErrorChosen_;
    int chosenRow_ = -1;
    std::uint64_t shownRevision_ = ~std::uint64_t{0};
    // The longest line seen (bytes), up to line measured_ of the whole output,
    // for the horizontal scroll bar.
    std::size_t widest_ = 0;
    std::uint64_t measured_ = 0;
};

// Bytes from outside as text: UTF-8 when they are valid UTF-8, else Latin-1.
QString OutsideText(std::string_view bytes);

}  // namespace orbelin
