#pragma once
// TBuildErrorList: the errors of the last build, one row each ("file:line:
// column: message", in output order), beside the output in the panel. A
// click or Enter on a row asks for a jump to that error. Refresh() after the
// output has grown; a new build empties it.

#include <cstdint>
#include <functional>

#include <QListView>

namespace orbelin {

class TBuildOutput;
class TErrorRows;

class TBuildErrorList : public QListView {
public:
    using TErrorChosen = std::function<void(std::size_t error)>;

    explicit TBuildErrorList(const TBuildOutput& output, QWidget* parent = nullptr);
    ~TBuildErrorList() override;

    void SetOnErrorChosen(TErrorChosen onErrorChosen) { onErrorChosen_ = std::move(onErrorChosen); }
    void Refresh();
    // A new build: no rows until its errors come.
    void Reset();
    // Makes the error's row the current one.
    void ShowError(std::size_t error);
    int RowCount() const;
    QString RowText(int row) const;

private:
    TErrorRows* rows_;
    TErrorChosen onErrorChosen_;
};

}  // namespace orbelin
