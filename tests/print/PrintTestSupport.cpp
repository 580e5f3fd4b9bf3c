/*
 * Test doubles and PDF readers for the print tests. TPdfDialogs plays the application's dialogs:
 * any dialog the print path should not open records a test failure and answers as if cancelled.
 * Its print setup points the printer at the PDF file the test chose. The free functions read that
 * PDF back by running pdftotext or pdftoppm, with a 30-second limit. Any failure is recorded with
 * ADD_FAILURE and gives an empty result, so callers need no error checks.
 */
#include "PrintTestSupport.h"

#include <sstream>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace orbelin {

void TPdfDialogs::ShowMessage(const std::string& text) { ADD_FAILURE() << "message " << text; }
void TPdfDialogs::ShowError(const std::string& text) { ADD_FAILURE() << "error " << text; }
TAnswer TPdfDialogs::AskYesNoCancel(const std::string& text, const std::string&) {
    ADD_FAILURE() << "question " << text;
    return TAnswer::Cancel;
}
std::optional<TFileName> TPdfDialogs::OpenFileName(const QString&, const TFileName&) {
    ADD_FAILURE() << "open dialog";
    return std::nullopt;
}
std::optional<TFileName> TPdfDialogs::SaveFileName(const QString&, const TFileName&, bool) {
    ADD_FAILURE() << "save dialog";
    return std::nullopt;
}
std::optional<TFontSpec> TPdfDialogs::ChooseFont(const TFontSpec&) {
    ADD_FAILURE() << "font dialog";
    return std::nullopt;
}
// Counts every call, including cancelled ones, so a test can check the dialog was shown exactly
// once.
bool TPdfDialogs::PrintSetup(QPrinter& printer) {
    ++printSetupCalls;
    if (!confirm) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfFile);
    printer.setCopyCount(copies);
    // A fromPage of 0 leaves the printer's default range, so the whole document is printed.
    if (fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(fromPage, toPage);
    }
    return true;
}

bool HavePopplerTools() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdftoppm").isEmpty();
}

std::vector<std::string> PdfPages(const QString& pdfFile) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdfFile, "-"});
    // A timeout and a nonzero exit are treated alike: a failure plus an empty result.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdfFile.toStdString();
        return {};
    }
    const std::string all = p.readAllStandardOutput().toStdString();
    std::vector<std::string> pages;
    std::size_t from = 0;
    // Only text ended by a form feed becomes a page, so anything after the last one is dropped;
    // "a\fb\f" gives {"a", "b"}.
    for (std::size_t ff = all.find('\f'); ff != std::string::npos; ff = all.find('\f', from)) {
        pages.push_back(all.substr(from, ff - from));
        from = ff + 1;
    }
    return pages;
}

std::vector<TPdfWord> PdfWords(const QString& pdfFile) {
    QProcess p;
    p.start("pdftotext", {"-bbox", pdfFile, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdfFile.toStdString();
        return {};
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // One pattern matches both page starts and words, so the matches arrive in document order.
    // yMax is matched but not captured.
    static const QRegularExpression item(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::vector<TPdfWord> words;
    int page = 0;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The counter starts at 0 and is raised before the first word, so pages count from 1.
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        // The capture groups are 1 xMin, 2 yMin, 3 xMax and 4 text, reordered here to match
        // TPdfWord's fields.
        words.push_back({page, m.captured(4).toStdString(), m.captured(1).toDouble(),
                         m.captured(3).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

QImage PdfPageImage(const QString& pdfFile, int page, int dpi) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath("page");
    QProcess p;
    p.start("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l",
                         QString::number(page), "-singlefile", pdfFile, prefix});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm failed on " << pdfFile.toStdString();
        return {};
    }
    // The -singlefile option makes pdftoppm add no page number, so the file is prefix plus ".png".
    // It is loaded before the temporary folder is removed at return.
    return QImage(prefix + ".png");
}

std::vector<std::string> TrimmedLines(const std::string& page) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    std::string line;
    while (std::getline(in, line)) {
        // Only spaces are trimmed, not tabs. For "  ab  ", first is 2 and last is 3, which gives
        // "ab".
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const auto last = line.find_last_not_of(' ');
        lines.push_back(line.substr(first, last - first + 1));
    }
    return lines;
}

}  // namespace orbelin
