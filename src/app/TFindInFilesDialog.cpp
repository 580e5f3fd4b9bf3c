/*
 * Shows the Search > Find in Files settings of a TFindInFiles for editing and hands them back
 * through Settings. The text sits in a history box that keeps its list in the given registry store
 * and settings folder. That box's history load, the Find button and the Browse button all run
 * inside Guarded. The caller reads Settings only after Find has accepted the dialog, which happens
 * only when the text is not empty.
 */
#include "app/TFindInFilesDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DialogWindow.h"
#include "app/FileNames.h"
#include "app/TApplication.h"
#include "app/TDialogs.h"
#include "search/TMRUComboBox.h"

namespace orbelin {

namespace {

// Patterns travel as Latin-1: each byte becomes one character from U+0000 to U+00FF, so any byte
// string shows in the line edit and comes back unchanged.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }
// Characters above U+00FF have no Latin-1 byte, so they do not come back as typed.
std::string Latin1Bytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

TFindInFilesDialog::TFindInFilesDialog(const TFindInFiles& start, TDialogs& dialogs, TRegistryStore& store,
                                       const std::filesystem::path& settingsFolder, QWidget* parent)
    : QDialog(parent, kDialogWindowFlags), dialogs_(dialogs) {
    setObjectName("FindInFilesDialog");
    setWindowTitle("Find in Files");
    text_ = new TMRUComboBox(this);
    text_->setObjectName("FindInFilesText");
    text_->setMinimumWidth(300);
    TMRUHistory& history = text_->History();
    // The key, folder and store are set before LoadHistory, which reads from where they point.
    history.SaveTo = slRegistry;
    history.Key = kHistoryKey;
    history.SettingsFolder = settingsFolder;
    history.Store = &store;
    // The box gets the same Guarded wrapper that this dialog uses for its own handlers.
    text_->SetGuard(Guarded);
    Guarded([this] { text_->LoadHistory(); });
    text_->SetText(start.Text);
    matchCase_ = new QCheckBox("Match &case", this);
    matchCase_->setObjectName("MatchCase");
    matchCase_->setChecked(start.MatchCase);
    wholeWords_ = new QCheckBox("&Whole words", this);
    wholeWords_->setObjectName("WholeWords");
    wholeWords_->setChecked(start.WholeWords);
    // The folder is shown through FileNameToQt, and Settings turns it back into bytes with
    // FileNameFromQt.
    folder_ = new QLineEdit(FileNameToQt(TFileName(start.Folder)), this);
    folder_->setObjectName("Folder");
    auto* choose = new QPushButton("&Browse...", this);
    choose->setObjectName("ChooseFolder");
    patterns_ = new QLineEdit(Latin1(start.Patterns), this);
    patterns_->setObjectName("Patterns");
    subfolders_ = new QCheckBox("&Subfolders", this);
    subfolders_->setObjectName("Subfolders");
    subfolders_->setChecked(start.Subfolders);

    auto* form = new QFormLayout;
    auto* textLabel = new QLabel("&Text:", this);
    textLabel->setBuddy(text_);
    form->addRow(textLabel, text_);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose);
    auto* folderLabel = new QLabel("F&older:", this);
    folderLabel->setBuddy(folder_);
    form->addRow(folderLabel, folderRow);
    auto* patternsLabel = new QLabel("File &patterns:", this);
    patternsLabel->setBuddy(patterns_);
    form->addRow(patternsLabel, patterns_);
    auto* options = new QHBoxLayout;
    options->addWidget(matchCase_);
    options->addWidget(wholeWords_);
    options->addWidget(subfolders_);
    options->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    // Find has AcceptRole, so its click reaches Find through accepted rather than closing the
    // dialog directly.
    QPushButton* find = buttons->addButton("&Find", QDialogButtonBox::AcceptRole);
    find->setObjectName("Find");
    find->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addWidget(buttons);

    // Find decides whether the dialog closes, so an empty text keeps it open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Guarded([this] { Find(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(choose, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The chooser starts at the folder now typed; a cancel returns nothing and leaves the
            // field as it was.
            if (const auto folder = dialogs_.ChooseFolder("Find in Files", FileNameFromQt(folder_->text())))
                folder_->setText(FileNameToQt(*folder));
        });
    });
    text_->setFocus();
}

TFindInFiles TFindInFilesDialog::Settings() const {
    TFindInFiles find;
    find.Text = text_->Text();
    find.MatchCase = matchCase_->isChecked();
    find.WholeWords = wholeWords_->isChecked();
    find.Folder = FileNameFromQt(folder_->text()).Bytes();
    find.Patterns = Latin1Bytes(patterns_->text());
    find.Subfolders = subfolders_->isChecked();
    return find;
}

void TFindInFilesDialog::Find() {
    // With no text, nothing is saved and the dialog stays open.
    if (text_->Text().empty()) return;
    // The history is written only for a search that is actually taken.
    text_->SaveHistory();
    accept();
}

}  // namespace orbelin
