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

#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QDialog>

#include "structure/Definitions.h"

class QLineEdit;
class QTreeView;

namespace orbelin {

// The definitions as a table: name, line, comment.
class TDefinitionsModel : public QAbstractTableModel {
public:
    explicit TDefinitionsModel(const std::vector<TDefinition>& definitions, QObject* parent = nullptr)
        : QAbstractTableModel(parent), definitions_(definitions) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    const std::vector<TDefinition>& Definitions() const { return definitions_; }

private:
    const std::vector<TDefinition>& definitions_;
};

// The rows of a TDefinitionsModel whose name contains the filter, ignoring
// case (FilterDefinitions), in document order.
class TDefinitionsFilter : public QAbstractTableModel {
public:
    explicit TDefinitionsFilter(TDefinitionsModel& source, QObject* parent = nullptr);
    void SetFilter(std::string_view filter);
    // The definition shown on row.
    int SourceRow(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // Of the rows shown: the longest name and the largest line number.
    const TDefinition* LongestName() const;
    int LargestLine() const;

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
    QLineEdit* Filter() const { return filter_; }
    QTreeView* List() const { return list_; }
    // The rows shown (the filter model the list shows).
    TDefinitionsFilter& Rows() { return filtered_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refilter();
    void FitColumns();
    void Choose();

    std::vector<TDefinition> definitions_;
    TDefinitionsModel model_;
    TDefinitionsFilter filtered_;
    std::optional<TDefinition> chosen_;
    QLineEdit* filter_;
    QTreeView* list_;
};

}  // namespace orbelin
