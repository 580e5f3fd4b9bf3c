#include "app/TPrintCommands.h"

#include <QFileInfo>
#include <QPageRanges>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

#include "app/TDialogs.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {

namespace {

// Where Qt's CUPS print engine keeps the job options that its print dialog
// chose; the dialog puts a page range there even when the program offers none.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

}  // namespace

TPrintCommands::TPrintCommands(TmwCustomEdit& editor, TDialogs& dialogs)
    : TPrintCommands(editor, dialogs, &SystemDefaultPrinter) {}

TPrintCommands::TPrintCommands(TmwCustomEdit& editor, TDialogs& dialogs, TSystemPrinter systemPrinter)
    : editor_(editor), dialogs_(dialogs), systemPrinter_(std::move(systemPrinter)) {}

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

std::unique_ptr<QPrinter> TPrintCommands::SystemDefaultPrinter() {
    const QPrinterInfo system = QPrinterInfo::defaultPrinter();
    if (system.isNull()) return nullptr;
    // High resolution: columns are whole dots, so a coarse grid would show.
    return std::make_unique<QPrinter>(system, QPrinter::HighResolution);
}

QPrinter& TPrintCommands::Printer() {
    if (!printer_) printer_ = systemPrinter_ ? systemPrinter_() : nullptr;
    // Without a print system: Qt's own default, a PDF output with no file yet,
    // for Page Setup to complete.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

QStringList TPrintCommands::WithoutPageChoices(const QStringList& cupsOptions) {
    QStringList kept;
    for (qsizetype i = 0; i + 1 < cupsOptions.size(); i += 2) {
        const QString& name = cupsOptions[i];
        if (name == QLatin1String("page-ranges") || name == QLatin1String("page-set")) continue;
        kept << name << cupsOptions[i + 1];
    }
    return kept;
}

void TPrintCommands::PrintEveryPage(QPrinter& printer) {
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPageRanges(QPageRanges());
    if (QPrintEngine* engine = printer.printEngine()) {
        const QVariant options = engine->property(kCupsOptions);
        if (options.isValid()) engine->setProperty(kCupsOptions, WithoutPageChoices(options.toStringList()));
    }
}

bool TPrintCommands::IsUsable(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
    return printer.isValid() && !printer.printerName().isEmpty();
}

void TPrintCommands::Print1Click(const QString& fileName, const TPrintEnvironment& environment) {
    // A printer that appeared after the first Print is used as long as the
    // user has chosen none.
    if (!chosen_ && !IsUsable(Printer()) && systemPrinter_) {
        if (std::unique_ptr<QPrinter> system = systemPrinter_()) printer_ = std::move(system);
    }
    QPrinter& printer = Printer();
    if (!IsUsable(printer)) throw EPrinter(kNoPrinter);
    PrintEveryPage(printer);
    const TmwPrintOptions request = ProgramRequest(editor_, fileName, copyCount_);
    PrintLines(editor_, printer, nullptr, request, environment);
}

void TPrintCommands::PageSetup1Click() {
    QPrinter& printer = Printer();
    if (!dialogs_.PrintSetup(printer)) return;
    chosen_ = true;
    copyCount_ = printer.copyCount();
}

}  // namespace orbelin
