// The editor view on a 1,000,000-line document (about 50 MB of RPL with assembler
// blocks and comments over several lines), painted offscreen into an image the
// size of a large editor window (1280 x 1000 pixels, about 64 lines of 160
// columns), with the RPL highlighter and its keywords.
//
// BM_PaintTop paints the first screen; BM_PaintAt900000 the screen at line
// 900,000 (its line states already known); BM_ScrollPage pages down from line
// 900,000 and paints, so each step also derives the states of a new screen.
// BM_FirstPaintAt900000 is the very first paint there, right after loading: it
// derives line states from at most TmwEditView::kPaintStatesBytes and leaves the
// text out until the rest are known. BM_StatesTo900000 derives the states of
// every line above it, as the view then does a slice at a time: how soon after
// such a jump the text shows (its MB/s counter, over the bytes above line
// 900,000, is that speed). Goal: under 5 ms for each of the first three; the
// very first paint within the few tens of milliseconds its limit takes.
// The ...Marked variants paint with the delimiter marks around the caret on (the
// main window's setting); their figures should match the plain ones.
//
// The long-line group is an idle window showing a 20 MB line of RPL between
// short lines (1280 x 1000 pixels as above). BM_BlinkLongLineStart is one caret
// blink with the caret at the start of the long line (the view at its left
// end), BM_BlinkLongLineEnd the same with the caret at its end (the view
// scrolled there): each paints what the blink asks to repaint, the caret's
// rectangle. BM_RepaintLongLine repaints the whole unchanged screen with the
// long line on it. BM_TypeOnLongLine types a character at the end of a 1 MB
// line and paints the screen, then takes it back and paints again (two
// keystrokes per iteration). Goal: a blink and a repaint of unchanged text cost
// no scan of the long line.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <memory>
#include <string>

#include "RplLibrary.h"
#include "editview/TmwEditView.h"
#include "highlighter/TktRPLsyn.h"
#include "structure/DelimiterMarks.h"

namespace {

using namespace orbelin;

constexpr int kLines = 1000000;
constexpr int kFar = 900000;


struct TFixture {
    TktRPLsyn syn;
    TmwEditView view;
    QImage image;

    TFixture() {
        for (const char* w : kViewRplWords) syn.RplKeys().Add(w);
        for (const char* w : kViewAsmWords) syn.AsmKeys().Add(w);
        syn.AsmKey().SetStyle(fsBold);
        syn.RplKey().SetStyle(fsBold);
        syn.RplComment().SetForeground(clBlue);
        syn.StringTxt().SetForeground(clMaroon);
        view.resize(1280 + view.verticalScrollBar()->sizeHint().width(),
                    1000 + view.horizontalScrollBar()->sizeHint().height());
        view.show();
        view.SetHighLighter(&syn);
        view.Editor().LoadFromOwnedBytes(MakeViewDocument(kLines));
        image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~TFixture() {
        SetMarked(false);
        view.SetHighLighter(nullptr);
    }

    // The delimiter marks around the caret, as the main window sets them up.
    void SetMarked(bool on) {
        view.SetMarkProvider(nullptr);
        marks.reset();
        if (!on) return;
        marks = std::make_unique<TDelimiterMarks>(view.Editor());
        view.SetMarkProvider(marks.get());
    }
    std::unique_ptr<TDelimiterMarks> marks;

    void PaintScreen() {
        QPainter painter(&image);
        view.PaintText(painter, image.rect());
    }
};

TFixture& Fixture() {
    static TFixture* fixture = new TFixture;  // lives until the program ends
    return *fixture;
}

void PaintTop(benchmark::State& state) {
    TFixture& f = Fixture();
    f.view.Editor().SetTopLine(1);
    for (auto _ : state) f.PaintScreen();
    state.counters["lines"] = f.view.Editor().LinesInWindow();
}
void BM_PaintTop(benchmark::State& state) {
    Fixture().SetMarked(false);
    PaintTop(state);
}
BENCHMARK(BM_PaintTop)->Unit(benchmark::kMillisecond);

void BM_PaintTopMarked(benchmark::State& state) {
    Fixture().SetMarked(true);
    PaintTop(state);
    Fixture().SetMarked(false);
}
BENCHMARK(BM_PaintTopMarked)->Unit(benchmark::kMillisecond);

void BM_FirstPaintAt900000(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.view.Editor().LoadFromOwnedBytes(MakeViewDocument(kLines));
        f.view.Editor().SetTopLine(kFar);
        state.ResumeTiming();
        f.PaintScreen();
    }
}
BENCHMARK(BM_FirstPaintAt900000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StatesTo900000(benchmark::State& state) {
    TFixture& f = Fixture();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.view.Editor().LoadFromOwnedBytes(MakeViewDocument(kLines));
        bytes = 0;
        for (int n = 1; n < kFar; ++n) bytes += static_cast<std::int64_t>(f.view.Editor().Line(n).size()) + 2;
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.view.Editor().LineStartState(kFar));
    }
    state.SetBytesProcessed(bytes * static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_StatesTo900000)->Unit(benchmark::kMillisecond)->Iterations(3);

void PaintAt900000(benchmark::State& state) {
    TFixture& f = Fixture();
    f.view.Editor().SetTopLine(kFar);
    f.PaintScreen();  // the states above it, once
    for (auto _ : state) f.PaintScreen();
}
void BM_PaintAt900000(benchmark::State& state) {
    Fixture().SetMarked(false);
    PaintAt900000(state);
}
BENCHMARK(BM_PaintAt900000)->Unit(benchmark::kMillisecond);

void BM_PaintAt900000Marked(benchmark::State& state) {
    Fixture().SetMarked(true);
    PaintAt900000(state);
    Fixture().SetMarked(false);
}
BENCHMARK(BM_PaintAt900000Marked)->Unit(benchmark::kMillisecond);

void ScrollPage(benchmark::State& state) {
    TFixture& f = Fixture();
    TmwCustomEdit& e = f.view.Editor();
    e.SetCaretXY({1, kFar});
    e.SetTopLine(kFar);
    f.PaintScreen();
    for (auto _ : state) {
        if (e.TopLine() > kLines - 2 * e.LinesInWindow()) {
            state.PauseTiming();
            e.SetCaretXY({1, kFar});
            e.SetTopLine(kFar);
            state.ResumeTiming();
        }
        f.view.ExecuteCommand(ecPageDown);
        f.PaintScreen();
    }
}
void BM_ScrollPage(benchmark::State& state) {
    Fixture().SetMarked(false);
    ScrollPage(state);
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond);

void BM_ScrollPageMarked(benchmark::State& state) {
    Fixture().SetMarked(true);
    ScrollPage(state);
    Fixture().SetMarked(false);
}
BENCHMARK(BM_ScrollPageMarked)->Unit(benchmark::kMillisecond);

// ---- Long lines ------------------------------------------------------------

std::string LongLine(std::size_t bytes) {
    std::string line = RplWordLine(20, kViewRplWords, std::size(kViewRplWords), bytes);
    line.resize(bytes);
    return line;
}

constexpr int kLongLine = 3;  // the long line's number in its document

struct TLongLineFixture {
    TktRPLsyn syn;
    TmwEditView view;
    QImage image;

    explicit TLongLineFixture(std::size_t bytes) {
        for (const char* w : kViewRplWords) syn.RplKeys().Add(w);
        syn.RplKey().SetStyle(fsBold);
        view.resize(1280 + view.verticalScrollBar()->sizeHint().width(),
                    1000 + view.horizontalScrollBar()->sizeHint().height());
        view.show();
        view.SetHighLighter(&syn);
        std::string doc = "::\r\n  DUP SWAP\r\n" + LongLine(bytes) + "\r\n";
        for (int i = 0; i < 80; ++i) doc += "  ONE TWO ROT DROP ( ob -> ) \"text\"\r\n";
        doc += ";\r\n";
        view.Editor().LoadFromOwnedBytes(std::move(doc));
        image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~TLongLineFixture() { view.SetHighLighter(nullptr); }

    void Paint(const QRect& rect) {
        QPainter painter(&image);
        painter.setClipRect(rect);
        view.PaintText(painter, rect);
    }
    void PaintScreen() { Paint(image.rect()); }
    // What one tick of the caret's blink timer repaints.
    void Blink() { Paint(view.CaretRect().adjusted(-1, -1, 1, 1)); }
};

TLongLineFixture& LongLineFixture() {
    static TLongLineFixture* fixture = new TLongLineFixture(20u << 20);
    return *fixture;
}

void BM_BlinkLongLineStart(benchmark::State& state) {
    TLongLineFixture& f = LongLineFixture();
    TmwCustomEdit& e = f.view.Editor();
    e.MoveCaret({1, kLongLine}, false);
    e.SetLeftChar(1);
    f.PaintScreen();
    for (auto _ : state) f.Blink();
}
BENCHMARK(BM_BlinkLongLineStart)->Unit(benchmark::kMicrosecond);

void BM_BlinkLongLineEnd(benchmark::State& state) {
    TLongLineFixture& f = LongLineFixture();
    TmwCustomEdit& e = f.view.Editor();
    e.MoveCaret({int(e.Line(kLongLine).size()) + 1, kLongLine}, false);
    e.EnsureCursorPosVisible();
    f.PaintScreen();
    for (auto _ : state) f.Blink();
}
BENCHMARK(BM_BlinkLongLineEnd)->Unit(benchmark::kMicrosecond);

void BM_RepaintLongLine(benchmark::State& state) {
    TLongLineFixture& f = LongLineFixture();
    TmwCustomEdit& e = f.view.Editor();
    e.MoveCaret({1, kLongLine}, false);
    e.SetLeftChar(1);
    f.PaintScreen();
    for (auto _ : state) f.PaintScreen();
}
BENCHMARK(BM_RepaintLongLine)->Unit(benchmark::kMicrosecond);

void BM_TypeOnLongLine(benchmark::State& state) {
    static TLongLineFixture* f = new TLongLineFixture(1u << 20);
    TmwCustomEdit& e = f->view.Editor();
    const TPoint end{int(e.Line(kLongLine).size()) + 1, kLongLine};
    e.MoveCaret(end, false);
    e.EnsureCursorPosVisible();
    f->PaintScreen();
    for (auto _ : state) {
        e.MoveCaret(end, false);
        f->view.ExecuteCommand(ecChar, 'x');
        f->PaintScreen();
        f->view.ExecuteCommand(ecDeleteLastChar);
        f->PaintScreen();
    }
}
BENCHMARK(BM_TypeOnLongLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
