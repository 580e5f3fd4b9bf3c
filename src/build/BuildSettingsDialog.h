#pragma once
// TBuildSettingsDialog: Tools > Build Settings. The command (with %f, %d, %n
// and %%), the working folder (empty: the document's folder; a warning shows
// while it does not exist) and the error pattern, which offers the two
// ready-made patterns and takes any other expression with the groups file and
// line, as typed (Enter in the field is OK). OK refuses an expression that
// cannot serve, saying why under the field, and keeps the dialog open. It says
// whose settings it shows (the folder's own, a folder's above it, the
// default). A check box also makes the settings the default for folders
// without their own.

#include <QDialog>

#include "build/BuildSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace orbelin {

class TBuildSettingsDialog : public QDialog {
public:
    static constexpr const char* kTitle = "Build Settings";
    static constexpr const char* kGnuChoice = "file:line:column: message";
    static constexpr const char* kParenChoice = "file(line,column): message";

    // folder: the document's folder (bytes); shownFolder: as the user reads it;
    // origin: where the settings shown come from, in words.
    TBuildSettingsDialog(const TBuildSettings& settings, const std::string& folder, const QString& shownFolder,
                         const QString& origin, QWidget* parent = nullptr);

    TBuildSettings Settings() const;
    bool AlsoDefault() const;

    QLineEdit* Command() const { return command_; }
    QLineEdit* WorkingFolder() const { return workingFolder_; }
    QComboBox* Pattern() const { return pattern_; }
    QLabel* Problem() const { return problem_; }
    QCheckBox* DefaultBox() const { return default_; }
    QLabel* Origin() const { return origin_; }
    QLabel* FolderWarning() const { return folderWarning_; }

    void accept() override;

private:
    std::string PatternText() const;
    void CheckFolder();

    QLineEdit* command_;
    QLineEdit* workingFolder_;
    QComboBox* pattern_;
    QLabel* problem_;
    QLabel* origin_;
    QLabel* folderWarning_;
    std::string folder_;
    QCheckBox* default_;
};

}  // namespace orbelin
