// Printing through the program's Print and Page Setup commands into PDF files,
// read back as text and as pictures.

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include <QFile>
#include <QPageLayout>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include "FileNameCases.h"
#include "PrintTestSupport.h"
#include "TestHighLighter.h"
#include "SmallTmpfs.h"
#include "TempFolder.h"
#include "app/FileNames.h"
#include "app/TPrintCommands.h"
#include "print/PrintLines.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {
namespace {

// A job's environment with every default but the editor's font.
TPrintEnvironment CourierEnvironment() {
    // The font is the only field set; every other field keeps what TPrintEnvironment's default
    // construction gives it, so these jobs have whatever progress callback, clock and colours that
    // default holds.
    TPrintEnvironment environment;
    environment.EditorFont = QFont("Courier New", 10);
    return environment;
}

class PrintToPdf : public ::testing::Test {
protected:
    void SetUp() override {
        // Every check here reads the PDF back through these two command-line tools, so without
        // them there is nothing to test.
        if (!HavePopplerTools()) GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are needed";
        ASSERT_TRUE(dir.isValid());
        // The path must be in place before Page Setup is confirmed below, because confirming it is
        // what hands this file to the printer.
        dialogs.pdfFile = dir.filePath("out.pdf");
        environment.EditorFont = QFont("Courier New", 10);
        // A fixed clock keeps the header's date the same on every run, so Date() and the printed
        // header agree.
        environment.Now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        // Print needs either a printer chosen in Page Setup or a system default; confirming Page
        // Setup here sends every Print of these tests to out.pdf and never to a real printer.
        commands.PageSetup1Click();  // chooses the PDF file
    }

    // Replaces the editor's whole text with these bytes.
    void Load(const std::string& text) { editor.LoadFromBytes(text); }

    // Lines "L0001" .. up to n.
    void LoadNumbered(int n) {
        std::string text;
        // Every line ends with a newline, so n numbered lines give a text whose last character is
        // "\n".
        for (int i = 1; i <= n; ++i) text += Numbered(i) + "\n";
        Load(text);
    }
    static std::string Numbered(int i) {
        char buf[16];
        // Pads to four digits: 7 gives "L0007"; numbers past 9999 only widen the text, which the
        // 16-byte buffer still holds.
        std::snprintf(buf, sizeof buf, "L%04d", i);
        return buf;
    }

    // The default name has folders in front of its leaf so that a test can check that only
    // "prog.s" reaches the title.
    std::vector<std::string> Print(const TFileName& fileName = TFileName("/home/someone/hp48/prog.s")) {
        // Deleting the old file first means a print that writes nothing cannot leave the pages of
        // an earlier Print to be read back.
        QFile::remove(dialogs.pdfFile);
        commands.Print1Click(fileName, environment);
        return PdfPages(dialogs.pdfFile);
    }

    // Body lines on one page of the program's request.
    int LinesPerPage() {
        // The same request Print builds, so the count matches the job's layout; the copy count has
        // no part in the page arithmetic.
        const TmwPrintOptions request = TPrintCommands::ProgramRequest(editor, TFileName("x"), 1);
        // The metrics depend on the printer's paper and resolution and on the printing font, so
        // the result is found at run time rather than fixed in the test.
        const TPrintPageMetrics m =
            MeasurePrintPage(commands.Printer(), PrinterFont(environment.EditorFont), request);
        return BodyLinesPerPage(m.PageHeight, m.Margins.Top, m.Margins.Bottom, m.LineHeight,
                                int(request.HeaderLines.size()), int(request.FooterLines.size()));
    }

    // Formatted by the printing code's own function, so the expectations never restate the date's
    // format.
    std::string Date() const { return PrintDateText(environment.Now); }

    QTemporaryDir dir;
    TmwCustomEdit editor;
    TPdfDialogs dialogs;
    TPrintCommands commands{editor, dialogs};
    TPrintEnvironment environment;
};

TEST_F(PrintToPdf, HeaderWithFileNameAndDateFooterWithPageNumberOnEveryPage) {
    const int perPage = LinesPerPage();
    // Two full pages plus three lines: exactly three pages, the last mostly empty.
    LoadNumbered(2 * perPage + 3);
    const auto pages = Print();
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The trimmed lines hold no blank header or footer lines, so the title is first and the
        // page number last.
        const auto lines = TrimmedLines(pages[i]);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), "Title: prog.s " + Date()) << "page " << i + 1;
        EXPECT_EQ(lines.back(), "Page Number: " + std::to_string(i + 1));
        EXPECT_EQ(pages[i].find("someone"), std::string::npos) << "the folder is not part of the title";
    }
}

TEST_F(PrintToPdf, HeaderAndFooterAreCentredBetweenTheMargins) {
    Load("x\n");
    Print();
    const auto words = PdfWords(dialogs.pdfFile);
    ASSERT_GE(words.size(), 6u);
    // "Title:" "prog.s" "4" "Mar" "2026", "x", "Page" "Number:" "1": each line's
    // middle lies halfway between 20 mm from the left and 15 mm from the right.
    const double mm = 72 / 25.4;
    const double paperWidth = commands.Printer().pageLayout().fullRect(QPageLayout::Point).width();
    // The middle of the area between a 20 mm left and a 15 mm right margin, in points; for a page
    // 595 points wide: (56.7 + 595 − 42.5) / 2 ≈ 304.6.
    const double middle = (20 * mm + paperWidth - 15 * mm) / 2;
    // "Title:" has six characters in a fixed-pitch font, so a sixth of its width is one character
    // cell, used as the tolerance.
    const double cell = (words[0].xMax - words[0].xMin) / 6;
    const TPdfWord& title = words[0];
    const TPdfWord& date = words[4];
    // The header line spans from the start of "Title:" to the end of the date's last word,
    // words[4].
    EXPECT_NEAR((title.xMin + date.xMax) / 2, middle, cell);
    EXPECT_EQ(words[5].text, "x");
    // Body text starts at the left margin itself, within half a point, and is not centred.
    EXPECT_NEAR(words[5].xMin, 20 * mm, 0.5);
    // The footer runs from "Page" to its last word, the page number.
    EXPECT_NEAR((words[6].xMin + words.back().xMax) / 2, middle, cell);
}

TEST_F(PrintToPdf, UnnamedDocumentHasAnEmptyTitle) {
    Load("x\n");
    // An empty file name leaves $title$ blank, so the header expands to "Title:" then two spaces
    // then the date.
    const auto pages = Print(TFileName());
    ASSERT_EQ(pages.size(), 1u);
    // Extracted text is not relied on for the number of blanks, so only the start is checked here
    // and the gap is measured from word positions below.
    EXPECT_EQ(TrimmedLines(pages[0]).front().substr(0, 6), "Title:");
    // "Title:", two blank cells, the date.
    const auto words = PdfWords(dialogs.pdfFile);
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0].text, "Title:");
    EXPECT_EQ(words[1].text + " " + words[2].text + " " + words[3].text, Date());
    const double cell = (words[0].xMax - words[0].xMin) / 6;
    // Two cells between "Title:" and the date: the spaces on both sides of the empty title.
    EXPECT_NEAR((words[1].xMin - words[0].xMax) / cell, 2.0, 0.1);
}

TEST_F(PrintToPdf, AFullPageAndOneLineMore) {
    const int perPage = LinesPerPage();
    // A page holding only a few lines would make the checks on the last lines of a page
    // meaningless.
    ASSERT_GT(perPage, 20);

    // Exactly one page's worth of lines must still give one page: the trailing newline must not
    // start a page that holds only a header and a footer.
    LoadNumbered(perPage);
    auto pages = Print();
    ASSERT_EQ(pages.size(), 1u) << "no page with only a header and a footer";
    auto lines = TrimmedLines(pages[0]);
    // Index 1 is the first body line, since index 0 is the title line.
    EXPECT_EQ(lines[1], Numbered(1));
    EXPECT_EQ(lines[lines.size() - 2], Numbered(perPage));

    LoadNumbered(perPage + 1);
    pages = Print();
    ASSERT_EQ(pages.size(), 2u);
    lines = TrimmedLines(pages[0]);
    EXPECT_EQ(lines[lines.size() - 2], Numbered(perPage));
    lines = TrimmedLines(pages[1]);
    // The second page holds the header, the single extra line and the footer.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], Numbered(perPage + 1));
    EXPECT_EQ(lines[2], "Page Number: 2");
}

TEST_F(PrintToPdf, SelectionPrintsOnlyTheSelection) {
    Load("one\ntwo\nthree\nfour\nfive\nsix\n");
    editor.SetBlockBegin({1, 3});
    editor.SetBlockEnd({1, 5});
    auto pages = Print();
    ASSERT_EQ(pages.size(), 1u);
    auto lines = TrimmedLines(pages[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{"Title: prog.s " + Date(), "three", "four",
                                               "Page Number: 1"}));

    // Even a single character.
    editor.SetBlockBegin({2, 6});
    editor.SetBlockEnd({3, 6});
    lines = TrimmedLines(Print()[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{"Title: prog.s " + Date(), "i", "Page Number: 1"}));

    // Without a selection, everything.
    editor.SetBlockBegin({1, 1});
    lines = TrimmedLines(Print()[0]);
    // The header, all six text lines and the footer.
    EXPECT_EQ(lines.size(), 8u);
}

// Folding hides lines from the view only: the printout has every line, and a
// selection over a folded block prints the block.
TEST_F(PrintToPdf, FoldedBlocksPrintEveryLine) {
    Load("one\ntwo\nthree\nfour\nfive\nsix\n");
    editor.Fold({2, 5});
    ASSERT_TRUE(editor.Folds().IsHidden(3));
    auto lines = TrimmedLines(Print()[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{"Title: prog.s " + Date(), "one", "two", "three", "four", "five",
                                               "six", "Page Number: 1"}));
    editor.MoveCaret({1, 2}, false);
    editor.MoveCaret({1, 6}, true);
    ASSERT_FALSE(editor.Folds().Empty());
    lines = TrimmedLines(Print()[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{"Title: prog.s " + Date(), "two", "three", "four", "five",
                                               "Page Number: 1"}));
}

TEST_F(PrintToPdf, ProgressSeesEveryPageAndMayStopTheJob) {
    // Three full pages, so the callback should be called three times.
    LoadNumbered(3 * LinesPerPage());
    std::vector<int> seen;
    // The callback receives each page's number; returning true lets the job go on.
    environment.OnProgress = [&seen](int page) {
        seen.push_back(page);
        return true;
    };
    EXPECT_EQ(Print().size(), 3u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    // Stopping after page 2 still ends the job: the two pages are in the file.
    environment.OnProgress = [](int page) { return page < 2; };
    const auto pages = Print();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(TrimmedLines(pages[1]).back(), "Page Number: 2");
}

TEST_F(PrintToPdf, CopiesComeFromPageSetupAndCancellingChangesNothing) {
    Load("x\n");
    // The Page Setup confirmed in SetUp left the default of one copy.
    EXPECT_EQ(commands.CopyCount(), 1);
    dialogs.copies = 3;
    commands.PageSetup1Click();
    EXPECT_EQ(commands.CopyCount(), 3);
    Print();
    // Print hands the confirmed copy count to the printer.
    EXPECT_EQ(commands.Printer().copyCount(), 3);

    const QString chosen = dialogs.pdfFile;
    // confirm = false stands for a cancelled dialog: neither the copy count nor the output file
    // may change.
    dialogs.confirm = false;
    dialogs.copies = 5;
    commands.PageSetup1Click();
    EXPECT_EQ(commands.CopyCount(), 3);
    EXPECT_EQ(commands.Printer().outputFileName(), chosen);
    EXPECT_EQ(Print().size(), 1u);
}

// A page range chosen in Page Setup never reaches a job: every Print prints
// every page, with the copies of the last confirmed Page Setup, and a
// cancelled Page Setup changes nothing.
TEST_F(PrintToPdf, NoPageRangeEverReachesAJob) {
    LoadNumbered(LinesPerPage() + 1);
    // A range of page 1 only is confirmed, yet both pages must print.
    dialogs.fromPage = dialogs.toPage = 1;
    dialogs.copies = 2;
    commands.PageSetup1Click();
    // Each round prints before its own Page Setup: the first round then cancels with 5 copies, the
    // second confirms 3, so both prints use 2 copies and the final Print uses 3.
    for (const bool confirmAgain : {false, true}) {
        dialogs.confirm = confirmAgain;
        dialogs.fromPage = dialogs.toPage = 2;
        dialogs.copies = confirmAgain ? 3 : 5;
        const auto pages = Print();
        EXPECT_EQ(pages.size(), 2u);
        QPrinter& printer = commands.Printer();
        // Whatever the dialog held, the printer prints all pages with no range and no from-page.
        EXPECT_EQ(printer.printRange(), QPrinter::AllPages);
        EXPECT_TRUE(printer.pageRanges().isEmpty());
        EXPECT_EQ(printer.fromPage(), 0);
        EXPECT_EQ(printer.copyCount(), 2);
        commands.PageSetup1Click();
    }
    EXPECT_EQ(Print().size(), 2u);
    EXPECT_EQ(commands.Printer().printRange(), QPrinter::AllPages);
    EXPECT_EQ(commands.Printer().copyCount(), 3);
}

TEST(PrintCommands, CupsJobOptionsLoseOnlyThePageChoices) {
    const struct {
        QStringList options, kept;
    } cases[] = {
        {{}, {}},
        {{"page-ranges", "1-1"}, {}},
        {{"page-set", "odd", "media", "A4"}, {"media", "A4"}},
        {{"job-priority", "50", "page-ranges", "2-3", "number-up", "2"},
         {"job-priority", "50", "number-up", "2"}},
        {{"media", "page-ranges"}, {"media", "page-ranges"}},  // a value, not a name
    };
    // Options are read as name and value pairs: a pair named page-ranges or page-set goes, and a
    // value that merely spells such a name, as in the last case, stays.
    for (const auto& c : cases)
        EXPECT_EQ(TPrintCommands::WithoutPageChoices(c.options), c.kept) << c.options.join(',').toStdString();
}

// Without a printer at the first Print, a later Print finds the system's
// default printer that has appeared since; a printer chosen in Page Setup is
// kept from then on.
TEST(PrintCommands, APrinterThatAppearsLaterIsFoundUntilOneIsChosen) {
    QTemporaryDir dir;
    TmwCustomEdit editor;
    TPdfDialogs dialogs;
    QString systemPdf;  // empty: the system has no printer
    // Stands for the system's default printer: none while systemPdf is empty, else a PDF printer
    // writing to systemPdf.
    TPrintCommands commands(editor, dialogs, [&]() -> std::unique_ptr<QPrinter> {
        if (systemPdf.isEmpty()) return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(systemPdf);
        return printer;
    });
    const TPrintEnvironment environment = CourierEnvironment();
    // With no printer chosen and none from the system, Print throws EPrinter.
    EXPECT_THROW(commands.Print1Click(TFileName("a.s"), environment), EPrinter);

    systemPdf = dir.filePath("system.pdf");
    // The source is asked again at this later Print and now yields a printer.
    commands.Print1Click(TFileName("a.s"), environment);
    EXPECT_TRUE(QFile::exists(systemPdf));

    dialogs.pdfFile = dir.filePath("chosen.pdf");
    // Once Page Setup is confirmed, that printer is kept, so the source's new file is never
    // written.
    commands.PageSetup1Click();
    systemPdf = dir.filePath("other.pdf");
    commands.Print1Click(TFileName("a.s"), environment);
    EXPECT_TRUE(QFile::exists(dialogs.pdfFile));
    EXPECT_FALSE(QFile::exists(systemPdf));
}

TEST(PrintCommands, CopyCountZeroPrintsOneCopy) {
    QTemporaryDir dir;
    TmwCustomEdit editor;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("zero.pdf"));
    // A copy count left on the printer from earlier must not survive a request for zero copies.
    printer.setCopyCount(4);
    const TmwPrintOptions request = TPrintCommands::ProgramRequest(editor, TFileName("a.s"), 0);
    EXPECT_EQ(request.CopyCount, 0);
    // A request for zero copies prints one.
    PrintLines(editor, printer, nullptr, request, CourierEnvironment());
    EXPECT_EQ(printer.copyCount(), 1);
}

TEST(PrintCommands, TheProgramsRequest) {
    TmwCustomEdit editor;
    const TmwPrintOptions r = TPrintCommands::ProgramRequest(editor, TFileName("/a/b/c.s"), 2);
    EXPECT_FALSE(r.PrintSelection);
    // UseAttributes follows whether the editor has a highlighter, and this one has none.
    EXPECT_FALSE(r.UseAttributes);  // no highlighter in this editor
    EXPECT_FALSE(r.SuppressColours);
    EXPECT_EQ(r.CopyCount, 2);
    EXPECT_EQ(r.MarginUnit, muMillimeters);
    // Margins in millimetres: 20 on the left, 15 on the other three sides.
    EXPECT_EQ(std::make_tuple(r.MarginRect.Left, r.MarginRect.Top, r.MarginRect.Right, r.MarginRect.Bottom),
              std::make_tuple(20, 15, 15, 15));
    EXPECT_TRUE(r.TextRange.IsEmpty());
    // Only the leaf of "/a/b/c.s" names the job.
    EXPECT_EQ(r.JobTitle, "c.s");
    ASSERT_EQ(r.HeaderLines.size(), 2u);
    EXPECT_EQ(r.HeaderLines[0].Text, "Title: $title$ $date$");
    EXPECT_EQ(r.HeaderLines[0].Alignment, taCenter);
    EXPECT_EQ(r.HeaderLines[1].Text, "");
    EXPECT_EQ(r.HeaderLines[1].Alignment, taLeftJustify);
    ASSERT_EQ(r.FooterLines.size(), 2u);
    EXPECT_EQ(r.FooterLines[0].Text, "");
    EXPECT_EQ(r.FooterLines[0].Alignment, taLeftJustify);
    EXPECT_EQ(r.FooterLines[1].Text, "Page Number: $pagenum$");
    EXPECT_EQ(r.FooterLines[1].Alignment, taCenter);
}

TEST(PrintCommands, WithoutAnyPrinterPrintFailsAndPageSetupStillOffersAFile) {
    // Skipped where printers exist, so that the Print below can never reach a real printer.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed; this test would print on it";
    QTemporaryDir dir;
    TmwCustomEdit editor;
    TPdfDialogs dialogs;
    dialogs.pdfFile = dir.filePath("late.pdf");
    // Built without a printer source, so Print relies on the system's printers, which the skip
    // above has ruled out.
    TPrintCommands commands(editor, dialogs);
    try {
        commands.Print1Click(TFileName("a.s"), CourierEnvironment());
        ADD_FAILURE() << "printed without a printer";
    } catch (const EPrinter& e) {
        EXPECT_STREQ(e.what(), TPrintCommands::kNoPrinter);
    }
    // A failing Print reports the error and does not fall back to asking for a printer.
    EXPECT_EQ(dialogs.printSetupCalls, 0) << "Print shows no dialog";
    EXPECT_FALSE(QFile::exists(dialogs.pdfFile));

    // Page Setup still offers a PDF file, and after it Print succeeds.
    commands.PageSetup1Click();
    commands.Print1Click(TFileName("a.s"), CourierEnvironment());
    EXPECT_TRUE(QFile::exists(dialogs.pdfFile));
}

// The PDF goes to the very file named in Page Setup, whatever its name, and
// nowhere else; the title is the document's name as people read it.
TEST(PrintCommands, EveryNameGetsItsOwnPdfAndTitle) {
    testing::TTempFolder dir("orbelin-pdf-names");
    TmwCustomEdit editor;
    editor.LoadFromBytes("x\n");
    const auto& cases = testing::FileNameCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Each case gets its own numbered folder, so the check that a folder holds only the
        // expected PDF sees no other case's output.
        const TFileName document(dir.Path().string() + "/" + std::to_string(i) + "/" + cases[i].path);
        const TFileName pdf(document.Bytes() + ".pdf");
        std::filesystem::create_directories(pdf.Folder().Path());
        TPdfDialogs dialogs;
        // The dialog works with Qt strings, so the raw name is converted for it.
        dialogs.pdfFile = FileNameToQt(pdf);
        TPrintCommands commands(editor, dialogs);
        commands.PageSetup1Click();
        commands.Print1Click(document, CourierEnvironment());
        // A written PDF starts with "%PDF-".
        EXPECT_EQ(testing::ReadBytes(pdf.Path()).substr(0, 5), "%PDF-");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(pdf.Folder().Path()))
            names.push_back(entry.path().filename().string());
        // The folder holds the PDF alone: no temporary file and no copy under a differently
        // encoded name.
        EXPECT_EQ(names, std::vector<std::string>{pdf.Leaf().Bytes()});
        // The job title is the leaf in its display form, not its raw bytes.
        EXPECT_EQ(TPrintCommands::ProgramRequest(editor, document, 1).JobTitle, document.Leaf().Display());
    }
}

TEST(PrintCommands, AnUnwritableFileIsAPrinterError) {
    TmwCustomEdit editor;
    TPdfDialogs dialogs;
    // The folder does not exist, so writing the file fails.
    dialogs.pdfFile = "/nonexistent-folder/out.pdf";
    TPrintCommands commands(editor, dialogs);
    commands.PageSetup1Click();
    EXPECT_THROW(commands.Print1Click(TFileName("a.s"), CourierEnvironment()), EPrinter);
}

// A print into a PDF file on a disk with no room left: the error names the file
// and the reason, and the file keeps its old bytes; no part of a PDF is left
// under its name or beside it.
TEST(PrintCommands, APdfThatCannotBeWrittenWholeLeavesTheOldFile) {
    // A 64 KiB memory file system gives a disk that can be filled; where one cannot be mounted the
    // test is skipped.
    testing::TSmallTmpfs disk("size=64k");
    if (!disk.Usable()) GTEST_SKIP() << disk.Why();
    TmwCustomEdit editor;
    std::string text;
    // Two hundred lines make a PDF larger than any room left once the disk is full.
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " of a document\n";
    editor.LoadFromBytes(text);
    TPdfDialogs dialogs;
    dialogs.pdfFile = QString::fromStdString((disk.Path() / "out.pdf").string());
    // The old bytes are what the failed print must leave in place.
    testing::WriteBytes(disk.Path() / "out.pdf", "old pdf");
    TPrintCommands commands(editor, dialogs);
    commands.PageSetup1Click();
    // Fills the disk to zero free bytes with a file named "filler", which the listing below
    // expects.
    ASSERT_TRUE(disk.FillLeaving(0));
    TPrintEnvironment environment;
    environment.EditorFont = QFont("Courier New", 10);
    try {
        commands.Print1Click(TFileName("a.s"), environment);
        ADD_FAILURE() << "printed onto a full disk";
    } catch (const EPrinter& e) {
        // The message is "Stream write error. ", then the path, then ": " and the system's reason.
        EXPECT_EQ(std::string(e.what()),
                  "Stream write error. " + dialogs.pdfFile.toStdString() + ": No space left on device");
    }
    EXPECT_EQ(testing::ReadBytes(disk.Path() / "out.pdf"), "old pdf");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the filler and the untouched old PDF remain: no temporary file beside it.
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "out.pdf"}));
    // The printer still names the file for the next Print.
    EXPECT_EQ(commands.Printer().outputFileName(), dialogs.pdfFile);
}

// Share of the page's pixels of one clear colour; edges blended with the white
// paper still count by their hue.
enum class Ink { Yellow, Cyan, Red, Blue, Black };

double Share(const QImage& image, Ink ink) {
    long hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int r = c.red(), g = c.green(), b = c.blue();
            bool hit = false;
            switch (ink) {
            case Ink::Yellow: hit = r > 200 && g > 200 && b < 100; break;
            case Ink::Cyan: hit = r < 100 && g > 200 && b > 200; break;
            // Red and blue go by differences, so blended edges count: (255, 150, 150) is 105 above
            // both others and counts as red.
            case Ink::Red: hit = r - g > 80 && r - b > 80; break;
            case Ink::Blue: hit = b - r > 80 && b - g > 80; break;
            case Ink::Black: hit = r < 80 && g < 80 && b < 80; break;
            }
            hits += hit;
        }
    // A fraction from 0 to 1 of all the page's pixels.
    return double(hits) / (image.width() * image.height());
}

// --- Highlighting -------------------------------------------------------------

class PrintHighlighted : public PrintToPdf {
protected:
    void SetUp() override {
        PrintToPdf::SetUp();
        // A skipped base SetUp must not attach the highlighter.
        if (IsSkipped()) return;
        editor.SetHighLighter(&highlighter);
    }
    // The highlighter is destroyed before the base's editor, so detaching it here keeps the editor
    // from holding a pointer to a destroyed object.
    void TearDown() override { editor.SetHighLighter(nullptr); }

    test::TTestHighLighter highlighter;
};

TEST_F(PrintHighlighted, OneRestoreThenEveryPrintedLineInTurnAsStored) {
    Load("a ( b\nc\td\n\ne ) F\nG h\n");
    // States are up to date, so what the log shows is the print's own scanning.
    editor.LineStartState(editor.LineCount());
    editor.SetBlockBegin({3, 2});
    editor.SetBlockEnd({1, 5});
    highlighter.log.clear();
    Print();
    EXPECT_EQ(highlighter.log, (std::vector<std::string>{
                                   "restore 1",  // line 2 starts in the comment
                                   "start 1 c\td",
                                   // line 3 is empty: nothing printed, not scanned
                                   "start 3 e ) F",
                               }));
}

TEST_F(PrintHighlighted, TokenColoursAndTheEditorBackgroundRule) {
    using test::TTestHighLighter;
    highlighter.Attr(TTestHighLighter::kKey).SetForeground(clRed);
    highlighter.Attr(TTestHighLighter::kKey).SetBackground(clYellow);
    highlighter.Attr(TTestHighLighter::kKey).SetStyle(fsBold);
    highlighter.Attr(TTestHighLighter::kText).SetForeground(clBlue);
    environment.EditorBackground = clAqua;
    // Aqua equals the editor's background, so it is not painted and the white page shows through;
    // hence no cyan at all below.
    highlighter.Attr(TTestHighLighter::kText).SetBackground(clAqua);  // the editor's background: the page shows
    std::string text;
    for (int i = 0; i < 40; ++i) text += "KEYWORDS text text text KEYWORDS text\n";
    Load(text);
    Print();
    // Page 1 rendered at 50 dpi.
    const QImage page = PdfPageImage(dialogs.pdfFile, 1, 50);
    ASSERT_FALSE(page.isNull());
    // Yellow backgrounds behind the keywords cover a sizeable area, more than 1 % of the page.
    EXPECT_GT(Share(page, Ink::Yellow), 0.01);
    EXPECT_GT(Share(page, Ink::Red), 0.0005);
    EXPECT_GT(Share(page, Ink::Blue), 0.0005);
    EXPECT_EQ(Share(page, Ink::Cyan), 0.0);

    // With only the styles: black on the page's white.
    TmwPrintOptions request = TPrintCommands::ProgramRequest(editor, TFileName("prog.s"), 1);
    // Styles only: colours are dropped, so text prints black on the page's white.
    request.SuppressColours = true;
    // Printed straight through PrintLines with the printer from Page Setup, overwriting out.pdf.
    PrintLines(editor, commands.Printer(), nullptr, request, environment);
    const QImage plain = PdfPageImage(dialogs.pdfFile, 1, 50);
    EXPECT_EQ(Share(plain, Ink::Yellow), 0.0);
    EXPECT_EQ(Share(plain, Ink::Red), 0.0);
    EXPECT_GT(Share(plain, Ink::Black), 0.005);
}

TEST_F(PrintToPdf, WithoutHighlightingEverythingTakesTheFontColour) {
    environment.FontColor = clRed;
    std::string text;
    for (int i = 0; i < 40; ++i) text += "some plain text\n";
    Load(text);
    Print();
    const QImage page = PdfPageImage(dialogs.pdfFile, 1, 50);
    // Without a highlighter all text, header and footer included, takes the font colour, so not
    // one pixel is black.
    EXPECT_GT(Share(page, Ink::Red), 0.002);
    EXPECT_EQ(Share(page, Ink::Black), 0.0);
}

TEST_F(PrintToPdf, BodyTextStopsAtTheRightMargin) {
    // Four hundred characters run far past the right margin of the page.
    Load(std::string(400, 'M') + "\n");
    Print();
    const int dpi = 72;
    const QImage page = PdfPageImage(dialogs.pdfFile, 1, dpi);
    ASSERT_FALSE(page.isNull());
    // The body line is the third printed line; look at rows 30 .. 80 points down.
    const int rightMargin = int(15 / 25.4 * dpi);
    int inkBefore = 0;
    int inkAfter = 0;
    for (int y = 30; y < 80; ++y)
        for (int x = page.width() - rightMargin - 30; x < page.width(); ++x) {
            const bool ink = qGray(page.pixel(x, y)) < 128;
            if (x < page.width() - rightMargin - 2) inkBefore += ink;
            if (x > page.width() - rightMargin + 1) inkAfter += ink;
        }
    EXPECT_GT(inkBefore, 0);
    // Ink just inside the margin but none beyond it: the long line stops at the right margin.
    EXPECT_EQ(inkAfter, 0);
}

}  // namespace
}  // namespace orbelin
