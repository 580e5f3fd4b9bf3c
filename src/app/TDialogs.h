#pragma once
// Every message box and common dialog of the program goes through this one
// interface, so that the commands run unchanged in tests with scripted answers.
// TQtDialogs shows the real ones.
//
// The messages inherited from TMessageSink (ShowMessage) are plain boxes with
// the application's title as caption and an OK button. File names are QStrings,
// as the file system gives them; message texts are 8-bit strings (see
// MessageToQString).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/TFontSpec.h"
#include "common/MessageSink.h"

class QPrinter;

namespace orbelin {

enum class TAnswer { Yes, No, Cancel };

// A box that shows how far a long task has come, with a Cancel button. It
// closes when the object is destroyed.
class TProgress {
public:
    virtual ~TProgress() = default;
    // Shows done of total; false once the user has cancelled.
    virtual bool Step(std::uint64_t done, std::uint64_t total) = 0;
};

class TDialogs : public TMessageSink {
public:
    // The standard error box: the text as given, application title, error icon, OK.
    virtual void ShowError(const std::string& text) = 0;

    // Yes, No and Cancel, no icon. Closing the box without a button is Cancel.
    virtual TAnswer AskYesNoCancel(const std::string& text, const std::string& caption) = 0;

    // Yes and No, a question icon; closing the box without a button is No.
    // Scripted dialogs that do not override it answer through AskYesNoCancel.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) {
        return AskYesNoCancel(text, caption) == TAnswer::Yes;
    }

    // The open dialog. The starting name chooses the folder and the proposed
    // name; a typed name of a file that does not exist is accepted. Nothing when
    // cancelled.
    virtual std::optional<QString> OpenFileName(const QString& title, const QString& startName) = 0;

    // The save dialog; with confirmOverwrite it asks before an existing file is
    // chosen. Nothing when cancelled.
    virtual std::optional<QString> SaveFileName(const QString& title, const QString& startName,
                                                bool confirmOverwrite) = 0;

    // The font dialog: face, size, bold, italic, underline, strike-out, colour.
    virtual std::optional<TFontSpec> ChooseFont(const TFontSpec& start) = 0;

    // The print dialog: choosing the printer and its settings for later prints.
    // Returns whether the user confirmed it; a confirmed choice is left in printer.
    virtual bool PrintSetup(QPrinter& printer) = 0;

    // The "Go to Line" dialog, its field focused: a line number from 1 to
    // lineCount (TGoToLine::Parse). A text it does not take is reported
    // (TGoToLine::RangeMessage) and the dialog stays. Nothing when cancelled.
    virtual std::optional<int> AskLineNumber(int lineCount) = 0;
    // A progress box over the main window for a long task described by text;
    // without a Cancel button where the task cannot stop half-way (cancellable
    // false). Dialogs that show none return nothing, and the task then runs to
    // its end.
    virtual std::unique_ptr<TProgress> ShowProgress(const std::string& text, bool cancellable = true) {
        (void)text;
        (void)cancellable;
        return nullptr;
    }

    // A question about the document's file (recovered edits, changes made on
    // disk by another program): Yes and No, the application's title as
    // caption, a question icon. Closing the box is No.
    virtual bool AskYesNo(const std::string& text) { return AskYesNoCancel(text, "Orbelin") == TAnswer::Yes; }
    // The folder dialog (Find in Files' folder): the folder chosen, nothing
    // when cancelled.
    virtual std::optional<QString> ChooseFolder(const QString& title, const QString& start) {
        (void)title;
        (void)start;
        return std::nullopt;
    }
    // A list to choose one row from, with OK and Cancel (File > Recover Unsaved
    // Work...): the row chosen, nothing when cancelled.
    virtual std::optional<int> ChooseRow(const std::string& title, const std::string& label,
                                         const std::vector<std::string>& rows) {
        (void)title;
        (void)label;
        (void)rows;
        return std::nullopt;
    }
};

}  // namespace orbelin
