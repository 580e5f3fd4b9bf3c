#include "app/TPrintCommands.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QPageRanges>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

#include "app/DocumentFile.h"
#include "app/FileNames.h"
#include "app/TDialogs.h"
#include "common/FileWrite.h"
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

TmwPrintOptions TPrintCommands::ProgramRequest(const TmwCustomEdit& editor, const TFileName& fileName,
                                               int copyCount) {
    TmwPrintOptions request;
    request.PrintSelection = editor.SelAvail();
    request.UseAttributes = editor.HighLighter() != nullptr;
    request.SuppressColours = false;
    request.CopyCount = copyCount;
    request.MarginUnit = muMillimeters;
    request.MarginRect = {20, 15, 15, 15};
    request.TextRange = {};
    request.JobTitle = fileName.Leaf().Display();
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

namespace {

// A file in memory with a name the PDF output can open: the pages are made
// there, whole, before any byte reaches the disk.
class TPagesInMemory {
public:
    TPagesInMemory() : fd_(::memfd_create("orbelin-print", MFD_CLOEXEC)) {
        if (fd_ < 0) throw EPrinter(std::string("The pages cannot be made: ") + std::strerror(errno));
    }
    ~TPagesInMemory() { ::close(fd_); }
    TPagesInMemory(const TPagesInMemory&) = delete;
    TPagesInMemory& operator=(const TPagesInMemory&) = delete;

    QString Name() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_); }

    std::string Bytes() const {
        std::string bytes;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, sizeof buffer, off_t(bytes.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw EPrinter(std::string("The pages cannot be read back: ") + std::strerror(errno));
            if (n == 0) return bytes;
            bytes.append(buffer, std::size_t(n));
        }
    }

private:
    int fd_;
};

// A PDF that was written to its end closes with this mark.
bool EndsLikeAPdf(const std::string& bytes) {
    std::string_view tail(bytes);
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.remove_suffix(1);
    return tail.ends_with("%%EOF");
}

}  // namespace

void TPrintCommands::Print1Click(const TFileName& fileName, const TPrintEnvironment& environment) {
    // A printer that appeared after the first Print is used as long as the
    // user has chosen none.
    if (!chosen_ && !IsUsable(Printer()) && systemPrinter_) {
        if (std::unique_ptr<QPrinter> system = systemPrinter_()) printer_ = std::move(system);
    }
    QPrinter& printer = Printer();
    if (!IsUsable(printer)) throw EPrinter(kNoPrinter);
    PrintEveryPage(printer);
    const TmwPrintOptions request = ProgramRequest(editor_, fileName, copyCount_);
    if (printer.outputFormat() != QPrinter::PdfFormat) {
        PrintLines(editor_, printer, nullptr, request, environment);
        return;
    }

    // Into a PDF file: the pages are made in memory and reach the file in one
    // safe write, so that a failure (a full disk, an error while printing)
    // never leaves part of a PDF under the file's name.
    const QString targetText = printer.outputFileName();
    const TFileName target = FileNameFromQt(targetText);
    std::string pages;
    {
        TPagesInMemory memory;
        printer.setOutputFileName(memory.Name());
        struct TRestoreName {
            QPrinter& printer;
            const QString& name;
            ~TRestoreName() { printer.setOutputFileName(name); }
        } restore{printer, targetText};
        PrintLines(editor_, printer, nullptr, request, environment);
        pages = memory.Bytes();
    }
    if (pages.empty()) return;  // nothing selected, no job started
    if (!EndsLikeAPdf(pages))
        throw EPrinter(EWriteError(target.Display(), "the pages could not be made in full").what());
    try {
        WriteFileSafely(target.Bytes(), pages);
    } catch (const EFileWriteFailure& failure) {
        throw EPrinter(FileWriteErrorText(target.Display(), failure));
    }
}

void TPrintCommands::PageSetup1Click() {
    QPrinter& printer = Printer();
    if (!dialogs_.PrintSetup(printer)) return;
    chosen_ = true;
    copyCount_ = printer.copyCount();
}

}  // namespace orbelin
