#pragma once
// TDefinitionsDialog: Tools > Definitions. A list of the document's definitions
// (name, line, the first comment on its line; the first two columns as wide as
// their entries) under a filter box ("Filter:", Alt+F): typing keeps
// the names that contain the text, ignoring case; Up and Down move in the list;
// Enter or a double click chooses the selected name; Escape closes.
//
// The list is a view over a model of the definitions (TDefinitionsModel) with
// a filter model over it (TDefinitionsFilter), so that a document of hundreds
// of thousands of definitions opens the dialog and filters at each key without
// making an item per row: filtering picks the rows' indexes, and the view asks
// only for the rows it shows.
//
// Given the library (SetLibrary), a choice above the list shows either "This
// file" or "Library": the library's definitions with a File column, asked for
// when first chosen.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QDialog>

#include "library/LibraryIndex.h"
#include "structure/Definitions.h"

class QLineEdit;
class QRadioButton;
class QTreeView;

namespace orbelin {

// The definitions as a table: name, line, comment; with their files (those
// of a library, one per definition) name, file, line, comment.
class TDefinitionsModel : public QAbstractTableModel {
public:
    explicit TDefinitionsModel(const std::vector<TDefinition>& definitions, QObject* parent = nullptr)
        : QAbstractTableModel(parent), definitions_(definitions) {}
    // The files of the definitions (none: no File column), each shown
    // relative to folder; called around a change of the definitions too.
    void SetFiles(const std::vector<std::string>* files, std::string folder);
    bool HasFiles() const { return files_ != nullptr && !files_->empty(); }
    // The file of row as shown.
    QString FileShown(int row) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    const std::vector<TDefinition>& Definitions() const { return definitions_; }

private:
    const std::vector<TDefinition>& definitions_;
    const std::vector<std::string>* files_ = nullptr;
    std::string prefix_;
};

// The rows of a TDefinitionsModel whose name contains the filter, ignoring
// case (FilterDefinitions), in document order.
class TDefinitionsFilter : public QAbstractTableModel {
public:
    explicit TDefinitionsFilter(TDefinitionsModel& source, QObject* parent = nullptr);
    void SetFilter(std::string_view filter);
    // The definition shown on row.
    int SourceRow(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // Of the rows shown: the longest name, the largest line number and the
    // longest file shown.
    const TDefinition* LongestName() const;
    int LargestLine() const;
    QString LongestFile() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TDefinitionsModel& source_;
    std::vector<int> rows_;
};

class TDefinitionsDialog : public QDialog {
public:
    explicit TDefinitionsDialog(std::vector<TDefinition> definitions, QWidget* parent = nullptr);

    // The definition chosen, once the dialog is accepted.
    const std::optional<TDefinition>& Chosen() const { return chosen_; }
    // Its file: "" for this file's own definitions.
    const std::string& ChosenFile() const { return chosenFile_; }
    QLineEdit* Filter() const { return filter_; }
    QTreeView* List() const { return list_; }
    // The rows shown (the filter model the list shows).
    TDefinitionsFilter& Rows() { return filtered_; }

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
    void Refilter();
    void FitColumns();
    void Choose();

    void ShowScope();

    std::vector<TDefinition> fileDefinitions_;
    std::vector<TDefinition> definitions_;  // those shown
    std::vector<std::string> files_;        // of those shown, in the library
    std::function<std::vector<TLibraryDefinition>()> library_;
    std::optional<std::vector<TLibraryDefinition>> libraryDefinitions_;
    std::string folder_;
    TDefinitionsModel model_;
    TDefinitionsFilter filtered_;
    std::optional<TDefinition> chosen_;
    std::string chosenFile_;
    QLineEdit* filter_;
    QRadioButton* thisFile_;
    QRadioButton* libraryChoice_;
    QTreeView* list_;
};

}  // namespace orbelin
