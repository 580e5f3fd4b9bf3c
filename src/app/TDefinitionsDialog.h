#pragma once
// TDefinitionsDialog: Tools > Definitions. A list of the document's definitions
// (name, line, the first comment on its line; the first two columns as wide as
// their entries) under a filter box ("Filter:", Alt+F): typing keeps
// the names that contain the text, ignoring case; Up and Down move in the list;
// Enter or a double click chooses the selected name; Escape closes.

#include <optional>
#include <vector>

#include <QDialog>

#include "structure/Definitions.h"

class QLineEdit;
class QTreeWidget;

namespace orbelin {

class TDefinitionsDialog : public QDialog {
public:
    explicit TDefinitionsDialog(std::vector<TDefinition> definitions, QWidget* parent = nullptr);

    // The definition chosen, once the dialog is accepted.
    const std::optional<TDefinition>& Chosen() const { return chosen_; }
    QLineEdit* Filter() const { return filter_; }
    QTreeWidget* List() const { return list_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refill();
    void FitColumns();
    void Choose();

    std::vector<TDefinition> definitions_;
    std::optional<TDefinition> chosen_;
    QLineEdit* filter_;
    QTreeWidget* list_;
};

}  // namespace orbelin
