#include "app/TPrintCommands.h"

#include <QFileInfo>
#include <QPrinter>

#include "app/TDialogs.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {

TPrintCommands::TPrintCommands(TmwCustomEdit& editor, TDialogs& dialogs)
    : editor_(editor), dialogs_(dialogs) {}

TPrintCommands::~TPrintCommands() = default;

TmwPrintOptions TPrintCommands::ProgramRequest(const TmwCustomEdit& editor, const QString& fileName,
                                               int copyCount) {
    TmwPrintOptions request;
    request.PrintSelection = editor.SelAvail();
    request.UseAttributes = editor.HighLighter() != nullptr;
    request.SuppressColours = false;
    request.CopyCount = copyCount;
    request.MarginUnit = muMillimeters;
    request.MarginRect = {20, 15, 15, 15};
    request.TextRange = {};
    request.JobTitle = fileName.isEmpty() ? std::string() : QFileInfo(fileName).fileName().toStdString();
    request.HeaderLines = {{kHeaderLine, taCenter}, {"", taLeftJustify}};
    request.FooterLines = {{"", taLeftJustify}, {kFooterLine, taCenter}};
    return request;
}

QPrinter& TPrintCommands::Printer() {
    // High resolution: columns are whole dots, so a coarse grid would show.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool TPrintCommands::IsUsable(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
    return printer.isValid() && !printer.printerName().isEmpty();
}

void TPrintCommands::Print1Click(const QString& fileName, const TPrintEnvironment& environment) {
    QPrinter& printer = Printer();
    if (!IsUsable(printer)) throw EPrinter(kNoPrinter);
    const TmwPrintOptions request = ProgramRequest(editor_, fileName, copyCount_);
    PrintLines(editor_, printer, nullptr, request, environment);
}

void TPrintCommands::PageSetup1Click() {
    QPrinter& printer = Printer();
    if (dialogs_.PrintSetup(printer)) copyCount_ = printer.copyCount();
}

}  // namespace orbelin
