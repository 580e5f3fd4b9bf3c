#pragma once
// PrintLines: the editor's print operation. It prints the text of a
// TmwCustomEdit, or the part a request names, on any paged device (a QPrinter
// for real printers and PDF files, a QPdfWriter), with header and footer lines on
// every page, and with each token in its highlighter style when asked.
//
// Every character, in the body and in header and footer, takes one cell of the
// printer font's average character width, so columns line up on paper as they
// do on screen. The line height is measured with bold and italic added when
// tokens carry their styles, so that every style fits the same cells. Tabs are
// printed as stored, one cell each. The date and the time of $date$ and $time$
// are read once per job: the locale's short date and its long time without the
// time zone.
//
// Failures to start the job or a page throw EPrinter; a job that has started is
// always ended normally, so the pages printed so far still reach the printer.

#include <functional>
#include <stdexcept>
#include <string>

#include <QDateTime>
#include <QFont>

#include "print/PrintLayout.h"
#include "print/PrintOptions.h"
#include "highlighter/Colors.h"

class QPagedPaintDevice;

namespace orbelin {

class TmwCustomEdit;

class EPrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called after each finished page with its number; returning false stops the
// job after that page.
using TPrintProgress = std::function<bool(int pageNumber)>;

// What the editor's widget knows and the headless editor does not.
struct TPrintEnvironment {
    // The editor's font: printed with when PrintLines is given no font.
    QFont EditorFont;
    // Colour of the base font: plain text, header and footer.
    TColor FontColor = clWindowText;
    // Token backgrounds of this colour print with the page's own background.
    TColor EditorBackground = clWindow;
    // The job's date and time; an invalid value reads the clock.
    QDateTime Now;
    TPrintProgress OnProgress;
};

// The page as one job sees it, in printer dots with the origin at the top-left
// corner of the printable area.
struct TPrintPageMetrics {
    int DpiX = 0;
    int DpiY = 0;
    int OffsetX = 0;  // unprintable offset at the left edge
    int OffsetY = 0;  // and at the top edge
    int PageWidth = 0;   // of the printable area
    int PageHeight = 0;
    TPrintMargins Margins;
    int CharWidth = 0;   // cw
    int LineHeight = 0;  // lh
    int Ascent = 0;      // baseline below the top of a line
};

// The printer font of a job: the given font at its point size.
QFont PrinterFont(const QFont& font);

TPrintPageMetrics MeasurePrintPage(const QPagedPaintDevice& device, const QFont& printerFont,
                                   const TmwPrintOptions& options);

std::string PrintDateText(const QDateTime& now);
std::string PrintTimeText(const QDateTime& now);

// Prints as the request says, with `font` or (nullptr) the editor's font. Copies
// and the job title go to a QPrinter; a QPdfWriter takes the title. Nothing is
// printed, and no job started, when the request selects nothing.
void PrintLines(TmwCustomEdit& editor, QPagedPaintDevice& device, const QFont* font,
                const TmwPrintOptions& options, const TPrintEnvironment& environment);

}  // namespace orbelin
