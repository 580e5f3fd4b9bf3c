#pragma once
// TDefinitionsDialog: Tools > Definitions. A list of the document's definitions
// (name, line, the first comment on its line; the first two columns as wide as
// their entries) under a filter box ("Filter:", Alt+F): typing keeps
// the names that contain the text, ignoring case; Up and Down move in the list;
// Enter or a double click chooses the selected name; Escape closes.
//
// Given the library (SetLibrary), a choice above the list shows either "This
// file" or "Library": the library's definitions with a File column, asked for
// when first chosen.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "library/LibraryIndex.h"
#include "structure/Definitions.h"

class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace orbelin {

class TDefinitionsDialog : public QDialog {
public:
    explicit TDefinitionsDialog(std::vector<TDefinition> definitions, QWidget* parent = nullptr);

    // The definition chosen, once the dialog is accepted.
    const std::optional<TDefinition>& Chosen() const { return chosen_; }
    // Its file: "" for this file's own definitions.
    const std::string& ChosenFile() const { return chosenFile_; }
    QLineEdit* Filter() const { return filter_; }
    QTreeWidget* List() const { return list_; }

    // Offers the library's definitions (file names shown relative to folder),
    // shown first when showLibrary.
    void SetLibrary(std::function<std::vector<TLibraryDefinition>()> library, bool showLibrary, std::string folder);
    // Whether the library is what shows.
    bool LibraryShown() const;
    QRadioButton* ThisFileChoice() const { return thisFile_; }
    QRadioButton* LibraryChoice() const { return libraryChoice_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refill();
    void FitColumns();
    void Choose();

    void ShowScope();

    std::vector<TDefinition> fileDefinitions_;
    std::vector<TDefinition> definitions_;   // those shown
    std::vector<std::string> files_;         // of those shown, in the library
    std::function<std::vector<TLibraryDefinition>()> library_;
    std::optional<std::vector<TLibraryDefinition>> libraryDefinitions_;
    std::string folder_;
    std::optional<TDefinition> chosen_;
    std::string chosenFile_;
    QLineEdit* filter_;
    QRadioButton* thisFile_;
    QRadioButton* libraryChoice_;
    QTreeWidget* list_;
};

}  // namespace orbelin
