#pragma once
// What the print tests share: dialogs whose print setup chooses a PDF file, and
// reading PDF pages back as text (pdftotext -layout) or as an image (pdftoppm).

#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPrinter>
#include <QString>

#include "app/TDialogs.h"
#include "highlighter/HighLighter.h"

namespace orbelin {

// Print setup answers with a PDF file and a number of copies, or cancels. With
// fromPage set it also picks that page range, as the print dialog would.
class TPdfDialogs : public TDialogs {
public:
    QString pdfFile;
    int copies = 1;
    int fromPage = 0, toPage = 0;
    bool confirm = true;
    int printSetupCalls = 0;

    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    TAnswer AskYesNoCancel(const std::string&, const std::string&) override;
    std::optional<TFileName> OpenFileName(const QString&, const TFileName&) override;
    std::optional<TFileName> SaveFileName(const QString&, const TFileName&, bool) override;
    std::optional<TFontSpec> ChooseFont(const TFontSpec&) override;
    bool PrintSetup(QPrinter& printer) override;
    std::optional<int> AskLineNumber(int) override { return std::nullopt; }
};

struct TPdfWord {
    int page = 0;  // from 1
    std::string text;
    double xMin = 0, xMax = 0, yMin = 0;  // points from the paper's top-left corner
};

// The text of every page, one string per page.
std::vector<std::string> PdfPages(const QString& pdfFile);
// Every word with its place (pdftotext -bbox).
std::vector<TPdfWord> PdfWords(const QString& pdfFile);
// One page rendered at `dpi`.
QImage PdfPageImage(const QString& pdfFile, int page, int dpi);
bool HavePopplerTools();

// Lines of a page with blanks at both ends removed; empty lines dropped.
std::vector<std::string> TrimmedLines(const std::string& page);

}  // namespace orbelin
