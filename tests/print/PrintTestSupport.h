#pragma once
// What the print tests share: dialogs whose print setup chooses a PDF file, a
// highlighter whose every scan is logged, and reading PDF pages back as text
// (pdftotext -layout) or as an image (pdftoppm).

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
    std::optional<QString> OpenFileName(const QString&, const QString&) override;
    std::optional<QString> SaveFileName(const QString&, const QString&, bool) override;
    std::optional<TFontSpec> ChooseFont(const TFontSpec&) override;
    bool PrintSetup(QPrinter& printer) override;
    std::optional<int> AskLineNumber(int) override { return std::nullopt; }
};

// Words and blanks alternate as tokens. A word that starts with an upper-case
// letter is a key (attribute 0), any other text attribute 1; from a word "(" up
// to a word ")" everything is comment (attribute 2), across lines: the state.
class TLoggingHighLighter : public TmwCustomHighLighter {
public:
    TLoggingHighLighter();

    std::vector<std::string> log;  // "restore N", "start I text"
    TmwHighLightAttributes key{"key"}, text{"text"}, comment{"comment"};

    std::string SyntaxName() const override { return "logging"; }
    int AttributeCount() const override { return 3; }
    TmwHighLightAttributes* AttributeAt(int index) override;
    bool AtLineEnd() const override { return atEnd_; }
    int LineState() const override { return inComment_ ? 1 : 0; }
    std::string CurrentTokenText() const override { return line_.substr(start_, end_ - start_); }
    TmwHighLightAttributes* CurrentTokenAttribute() override { return AttributeAt(kind_); }
    int CurrentTokenKind() const override { return kind_; }
    int CurrentTokenStart() const override { return int(start_); }
    int CurrentTokenLength() const override { return int(end_ - start_); }
    void Advance() override;
    void StartLine(const std::string& text, int lineIndex) override;
    void RestoreState(int state) override;
    void ResetState() override { inComment_ = false; }

private:
    std::string line_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    int kind_ = 0;
    bool atEnd_ = true;
    bool inComment_ = false;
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
