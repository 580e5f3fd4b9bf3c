// Resident memory of the editor with a document loaded and shown, one process
// per document (run it through bench/long_line_memory.sh, which compares the
// runs):
//
//   bench_long_line_memory write DIR        writes DIR/long.s (one line of 20 MB
//                                           of RPL words) and DIR/lines.s (the same
//                                           words in lines of about 60 bytes)
//   bench_long_line_memory show FILE|-      loads FILE ("-": nothing) as the
//                                           program does, shows it in a 1280 x 1000
//                                           editor window (offscreen) with the
//                                           delimiter marks on, and prints
//   rss_kb <after loading and painting>  hwm_kb <peak so far>
//   typed_hwm_kb <peak after 50 keys typed at the end of the last line, each
//                 painted>
//   key_ms <median keystroke + paint>  scan_ms <one highlighter scan of that line>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "RplLibrary.h"
#include "app/DocumentFile.h"
#include "editview/TmwEditView.h"
#include "highlighter/TktRPLsyn.h"
#include "structure/DelimiterMarks.h"

namespace {

using namespace orbelin;
using TClock = std::chrono::steady_clock;

int Write(const std::string& dir) {
    const TWrappedWords text = MakeWrappedWords(20u << 20);
    std::ofstream(dir + "/long.s", std::ios::binary) << text.longLine;
    std::ofstream(dir + "/lines.s", std::ios::binary) << text.lines << "\r\n";
    return 0;
}

void Paint(TmwEditView& view) {
    view.viewport()->repaint();
    QApplication::processEvents();
}

int Show(const char* file) {
    TktRPLsyn syn;
    TmwEditView view;
    view.resize(1280 + view.verticalScrollBar()->sizeHint().width(),
                1000 + view.horizontalScrollBar()->sizeHint().height());
    view.SetHighLighter(&syn);
    TDelimiterMarks marks(view.Editor());
    view.SetMarkProvider(&marks);
    view.show();
    QApplication::processEvents();
    TmwCustomEdit& editor = view.Editor();
    if (std::string(file) != "-") {
        std::optional<TDocumentText> text = ReadDocumentFile(TFileName(file));
        editor.LoadFromOwnedBytes(std::move(text->bytes));
    }
    Paint(view);
    std::printf("rss_kb %ld hwm_kb %ld\n", StatusKb("VmRSS"), StatusKb("VmHWM"));

    // Typing at the end of the last line.
    const int last = editor.LineCount();
    const int end = static_cast<int>(editor.Line(last).size()) + 1;
    editor.SetCaretXY({end, last});
    editor.EnsureCursorPosVisible();
    Paint(view);
    std::vector<double> keys;
    for (int i = 0; i < 50; ++i) {
        const auto start = TClock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &press);
        Paint(view);
        keys.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
    }
    std::sort(keys.begin(), keys.end());
    const long typedPeak = StatusKb("VmHWM");

    // One plain scan of the same line, for scale.
    const std::string line(editor.Line(last));
    TktRPLsyn plain;
    const auto start = TClock::now();
    plain.ResetState();
    plain.StartLineView(line, 0);
    while (!plain.AtLineEnd()) plain.Advance();
    const double scan = std::chrono::duration<double, std::milli>(TClock::now() - start).count();

    std::printf("typed_hwm_kb %ld\nkey_ms %.2f scan_ms %.2f\n", typedPeak, keys[keys.size() / 2], scan);
    view.SetMarkProvider(nullptr);
    view.SetHighLighter(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "write") return Write(argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "show") return Show(argv[2]);
    std::fprintf(stderr, "usage: bench_long_line_memory write DIR | show FILE|-\n");
    return 2;
}
