#pragma once
// The File menu's "&Print" and "Page Se&tup..." commands. Print prints at once,
// without a dialog, on the current printer: the whole text, or only the selection
// when there is one, each token in its highlighter style, with the file name and
// the date centred at the top of every page and the page number centred at the
// bottom. Page Setup runs the print dialog, which chooses the printer (printing
// to a PDF file is one of the choices) and the number of copies for every later
// Print in this run; cancelling it changes nothing.
//
// Before any confirmed Page Setup the current printer is the system's default
// one. When there is none, Print fails with a printer error for the
// application's error box and prints nothing; Page Setup still offers a file,
// and every later Print looks for the system's default printer again.
//
// The program draws every page itself: no page range, page set or selection
// chosen in the print dialog ever reaches a job.

#include <functional>
#include <memory>
#include <string>

#include <QFont>
#include <QString>
#include <QStringList>

#include "common/FileName.h"
#include "print/PrintLines.h"
#include "print/PrintOptions.h"

class QPrinter;

namespace orbelin {

class TDialogs;
class TmwCustomEdit;

class TPrintCommands {
public:
    static constexpr const char* kHeaderLine = "Title: $title$ $date$";
    static constexpr const char* kFooterLine = "Page Number: $pagenum$";
    static constexpr const char* kNoPrinter =
        "No printer is available: choose a printer, or a PDF file, in Page Setup";

    // The system's default printer, or nothing when the system has none.
    using TSystemPrinter = std::function<std::unique_ptr<QPrinter>()>;
    static std::unique_ptr<QPrinter> SystemDefaultPrinter();

    TPrintCommands(TmwCustomEdit& editor, TDialogs& dialogs);  // SystemDefaultPrinter
    TPrintCommands(TmwCustomEdit& editor, TDialogs& dialogs, TSystemPrinter systemPrinter);
    ~TPrintCommands();
    TPrintCommands(const TPrintCommands&) = delete;
    TPrintCommands& operator=(const TPrintCommands&) = delete;

    // The request "&Print" makes for a document of that file name (empty when
    // unnamed) with `copyCount` copies.
    static TmwPrintOptions ProgramRequest(const TmwCustomEdit& editor, const TFileName& fileName,
                                          int copyCount);

    // "&Print". `environment` carries what the editor's widget knows: its font
    // and background colour.
    void Print1Click(const TFileName& fileName, const TPrintEnvironment& environment);

    // "Page Se&tup...".
    void PageSetup1Click();

    // The copies last confirmed in Page Setup; 0 before any confirmation.
    int CopyCount() const { return copyCount_; }

    // The current printer (the system's default one until Page Setup chose
    // another).
    QPrinter& Printer();

    // Whether the printer can take a job: a real printer, or a PDF output with a
    // file name. Without a print system Qt's default printer is a PDF output
    // with no file, which is no printer at all.
    static bool IsUsable(const QPrinter& printer);

    // Takes back whatever the print dialog chose of the pages: all pages, in
    // the printer's own settings and in the job options it hands CUPS.
    static void PrintEveryPage(QPrinter& printer);
    // CUPS job options (name, value, name, value, ...) without the page range
    // and the page set.
    static QStringList WithoutPageChoices(const QStringList& cupsOptions);

private:
    TmwCustomEdit& editor_;
    TDialogs& dialogs_;
    TSystemPrinter systemPrinter_;
    std::unique_ptr<QPrinter> printer_;
    // Whether Page Setup has been confirmed: the printer is then the user's.
    bool chosen_ = false;
    int copyCount_ = 0;
};

}  // namespace orbelin
