#pragma once
// Every message box and common dialog of the program goes through this one
// interface, so that the commands run unchanged in tests with scripted answers.
// TQtDialogs shows the real ones.
//
// The messages inherited from TMessageSink (ShowMessage) are plain boxes with
// the application's title as caption and an OK button. File names are
// TFileNames, as the file system gives them; message texts are 8-bit strings
// (see MessageToQString).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/TFontSpec.h"
#include "common/FileName.h"
#include "common/MessageSink.h"

class QPrinter;

namespace orbelin {

enum class TAnswer { Yes, No, Cancel };

// Which button of a Yes/No question Enter presses: Yes where Yes keeps the
// user's work, No where Yes throws unsaved text away or replaces another
// program's changes.
enum class TDefaultButton { Yes, No };

// How a box came. Asked: a command of the user's opened it. Unasked: it came
// by itself (a change on disk, a journal that cannot be written, a progress
// box) while the user may be typing: no button is focused, is the default or
// answers to a plain letter, so no key typed before the box showed answers
// it; Escape or a click does.
enum class TArrival { Asked, Unasked };

// A box that shows how far a long task has come, with a Cancel button. It
// closes when the object is destroyed.
class TProgress {
public:
    virtual ~TProgress() = default;
    // Shows done of total; false once the user has cancelled.
    virtual bool Step(std::uint64_t done, std::uint64_t total) = 0;
    // The task was stopped and is being taken back: the same box, in its
    // place and size, says text and offers no Cancel any more.
    virtual void Stopping(const std::string& text) { (void)text; }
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
    virtual std::optional<TFileName> OpenFileName(const QString& title, const TFileName& startName) = 0;

    // The save dialog; with confirmOverwrite it asks before an existing file is
    // chosen. Nothing when cancelled.
    virtual std::optional<TFileName> SaveFileName(const QString& title, const TFileName& startName,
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
    // false). It comes unasked (see TArrival): keys typed before it showed do
    // not press its Cancel. Dialogs that show none return nothing, and the
    // task then runs to its end.
    virtual std::unique_ptr<TProgress> ShowProgress(const std::string& text, bool cancellable = true) {
        (void)text;
        (void)cancellable;
        return nullptr;
    }

    // A question about the document's file (recovered edits, changes made on
    // disk by another program): Yes and No, the application's title as
    // caption, a question icon. Closing the box is No.
    virtual bool AskFile(const std::string& text, TDefaultButton defaultButton, TArrival arrival) {
        (void)defaultButton;
        (void)arrival;
        return AskYesNoCancel(text, "Orbelin") == TAnswer::Yes;
    }
    bool AskYesNo(const std::string& text) { return AskFile(text, TDefaultButton::Yes, TArrival::Asked); }
    // A notice that came by itself (a file deleted by another program, a
    // journal that cannot be written): as ShowMessage, but unasked (see
    // TArrival), so that no key typed before it showed closes it.
    virtual void ShowNotice(const std::string& text) { ShowMessage(text); }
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
