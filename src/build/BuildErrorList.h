#pragma once
// TBuildErrorList: the errors of the last build, one row each ("name:line:
// column: message", in output order, the file named from the build's working
// folder; its full path in the row's tooltip), beside the output in the panel.
// A click or Enter on a row asks for a jump to that error. Refresh() after the
// output has grown; a new build empties it.

#include <cstdint>
#include <functional>

#include <QListView>

#include <filesystem>
#include <string>

namespace orbelin {

class TBuildOutput;
struct TErrorEntry;

// How the list names an error's file: from the working folder when it lies
// below it, else its full path.
std::string ErrorFileName(const TErrorEntry& entry, const std::filesystem::path& workingFolder);
// "name:line:column: message", the column and message when there are.
std::string ErrorRowText(const TErrorEntry& entry, const std::filesystem::path& workingFolder);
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
    QString RowToolTip(int row) const;

private:
    TErrorRows* rows_;
    TErrorChosen onErrorChosen_;
};

}  // namespace orbelin
