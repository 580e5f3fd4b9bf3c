#pragma once
// TFindInFilesDialog: Search > Find in Files. The text to find in a history
// box of its own, Match case, Whole words, the folder (with a button that
// chooses another through TDialogs), the file name patterns and Subfolders;
// Find takes them as a TFindInFiles.

#include <filesystem>

#include <QDialog>

#include "library/FindInFiles.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace orbelin {

class TDialogs;
class TMRUComboBox;
class TRegistryStore;

class TFindInFilesDialog : public QDialog {
public:
    // The history key, below the settings' data key.
    static constexpr const char* kHistoryKey = "Software\\Fenmarch\\Orbelin 1.0\\FindInFiles";

    // start: the settings shown (text, options, folder, patterns). The store
    // keeps the history box's list; both must outlive the dialog.
    TFindInFilesDialog(const TFindInFiles& start, TDialogs& dialogs, TRegistryStore& store,
                       const std::filesystem::path& settingsFolder, QWidget* parent = nullptr);

    // What the dialog shows now; the text goes to the top of its history.
    TFindInFiles Settings() const;
    // Find: stores the history and accepts, unless the text is empty.
    void Find();

    TMRUComboBox* Text() const { return text_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QCheckBox* WholeWords() const { return wholeWords_; }
    QLineEdit* Folder() const { return folder_; }
    QLineEdit* Patterns() const { return patterns_; }
    QCheckBox* Subfolders() const { return subfolders_; }

private:
    TDialogs& dialogs_;
    TMRUComboBox* text_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWords_;
    QLineEdit* folder_;
    QLineEdit* patterns_;
    QCheckBox* subfolders_;
};

}  // namespace orbelin
