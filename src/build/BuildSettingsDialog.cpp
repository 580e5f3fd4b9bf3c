/*
 * Builds the Build Settings dialog from a TBuildSettings and hands back what the user typed as a
 * new one. Text crosses between the settings' bytes and the widgets' QStrings through the local
 * 8-bit encoding, both ways. As the working folder is edited, CheckFolder resolves it the way a
 * build would and shows a red warning while it is not a directory. accept refuses an empty
 * command, or a pattern that TErrorPattern::Problem rejects, and shows the reason before anything
 * closes. The combo box shows ready-made choices by name and keeps their expressions as item data,
 * which PatternText maps back.
 */
#include "build/BuildSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <filesystem>

#include "build/BuildOutputView.h"
#include "build/ErrorPattern.h"

namespace orbelin {

namespace {
// The settings hold bytes and the widgets hold QString. These two helpers convert through the
// local 8-bit encoding, each the reverse of the other.
QString Text(const std::string& bytes) { return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size())); }
std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }
}  // namespace

TBuildSettingsDialog::TBuildSettingsDialog(const TBuildSettings& settings, const std::string& folder,
                                           const QString& shownFolder, const QString& origin, QWidget* parent)
    : QDialog(parent), folder_(folder) {
    setObjectName("BuildSettings");
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QString("Building files in %1").arg(shownFolder), this);
    // Plain text, so a folder name with markup-like characters is shown literally rather than as
    // rich text.
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    origin_ = new QLabel(origin, this);
    origin_->setObjectName("Origin");
    origin_->setTextFormat(Qt::PlainText);
    origin_->setWordWrap(true);
    layout->addWidget(origin_);

    auto* form = new QFormLayout;
    command_ = new QLineEdit(Text(settings.Command), this);
    command_->setObjectName("Command");
    command_->setMinimumWidth(420);
    command_->setToolTip("Run with /bin/sh -c. %f the file's full path, %d its folder, "
                         "%n its name without extension, %% a percent sign.");
    form->addRow("&Command:", command_);
    workingFolder_ = new QLineEdit(Text(settings.WorkingFolder), this);
    workingFolder_->setObjectName("WorkingFolder");
    workingFolder_->setPlaceholderText("the document's folder");
    form->addRow("&Working folder:", workingFolder_);
    folderWarning_ = new QLabel(this);
    folderWarning_->setObjectName("FolderWarning");
    folderWarning_->setTextFormat(Qt::PlainText);
    folderWarning_->setWordWrap(true);
    folderWarning_->setStyleSheet("color: #b00000");
    form->addRow(folderWarning_);
    // The folder is checked again on every edit. The constructor's last line runs CheckFolder once
    // for the initial text.
    connect(workingFolder_, &QLineEdit::textChanged, this, [this] { CheckFolder(); });
    pattern_ = new QComboBox(this);
    pattern_->setObjectName("ErrorPattern");
    pattern_->setEditable(true);
    // Enter in the field is OK for the dialog, with the text as typed: it
    // never becomes an item of the list.
    pattern_->setInsertPolicy(QComboBox::NoInsert);
    // Each item's data is its expression. findData below matches the stored pattern against that
    // data, so a stored ready-made expression selects its named choice, and any other text goes
    // into the edit field as it is.
    pattern_->addItem(kGnuChoice, QString(TErrorPattern::kGnuPattern));
    pattern_->addItem(kParenChoice, QString(TErrorPattern::kParenPattern));
    const QString current = Text(settings.ErrorPattern);
    const int ready = pattern_->findData(current);
    if (ready >= 0)
        pattern_->setCurrentIndex(ready);
    else
        pattern_->setEditText(current);
    form->addRow("&Error pattern:", pattern_);
    layout->addLayout(form);

    problem_ = new QLabel(this);
    problem_->setObjectName("Problem");
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setStyleSheet("color: #b00000");
    problem_->hide();
    layout->addWidget(problem_);

    auto* note = new QLabel("A pattern names its groups file, line and, if it likes, column and message: "
                            "(?<file>...), (?<line>...).", this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);

    default_ = new QCheckBox("Use these for every folder without settings of its &own", this);
    default_->setObjectName("AlsoDefault");
    layout->addWidget(default_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    CheckFolder();
}

void TBuildSettingsDialog::CheckFolder() {
    TBuildSettings settings;
    settings.WorkingFolder = Bytes(workingFolder_->text());
    // BuildWorkingFolder takes a file path and uses its parent, so a file name "x" inside folder_
    // makes the document's folder the base. Example: folder_ /p/src with the text "../out" checks
    // /p/out.
    const std::filesystem::path working = BuildWorkingFolder(settings, (std::filesystem::path(folder_) / "x").string());
    std::error_code error;
    // With no document folder (folder_ empty), no warning shows. The error_code form makes a
    // failed check count as missing instead of throwing.
    const bool missing = !folder_.empty() && !std::filesystem::is_directory(working, error);
    folderWarning_->setText(missing ? QString("The working folder %1 does not exist.").arg(OutsideText(working.string()))
                                    : QString());
    folderWarning_->setVisible(missing);
}

std::string TBuildSettingsDialog::PatternText() const {
    // A ready-made choice shows its name; its expression is the item's data.
    const int ready = pattern_->findText(pattern_->currentText());
    if (ready >= 0 && !pattern_->itemData(ready).toString().isEmpty()) return Bytes(pattern_->itemData(ready).toString());
    return Bytes(pattern_->currentText());
}

TBuildSettings TBuildSettingsDialog::Settings() const {
    // Fields are in TBuildSettings order: Command, WorkingFolder, ErrorPattern. Nothing is
    // trimmed.
    return {Bytes(command_->text()), Bytes(workingFolder_->text()), PatternText()};
}

bool TBuildSettingsDialog::AlsoDefault() const { return default_->isChecked(); }

void TBuildSettingsDialog::accept() {
    // A command of only whitespace is refused too, yet an accepted command keeps its surrounding
    // spaces.
    if (command_->text().trimmed().isEmpty()) {
        problem_->setText("The command is empty.");
        problem_->show();
        command_->setFocus();
        return;
    }
    // Problem returns a message when the expression cannot serve. The dialog then stays open, with
    // focus on the pattern field.
    if (const auto problem = TErrorPattern::Problem(PatternText())) {
        problem_->setText(Text(*problem));
        problem_->show();
        pattern_->setFocus();
        return;
    }
    // The dialog closes as Accepted only here; each check above returns first.
    QDialog::accept();
}

}  // namespace orbelin
