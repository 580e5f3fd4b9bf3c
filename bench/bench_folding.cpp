// Folding on the 1,000,000-line library (RplLibrary.h). Each pair is measured in
// the same run and the program prints the ratios after the table:
// - BM_FoldAllDefinitions (View > Fold All Definitions on the unfolded
//   library) against BM_CheckStructure (Tools > Check Structure): goal <= 2.
// - BM_CaretDownFolded moves the caret Down from the top to the bottom with
//   10,000 blocks folded; BM_CaretDownPlain makes the same number of Down moves
//   without folds: goal <= 2.
// - BM_PaintFolded paints a screen of a library with 10,000 folded blocks, its
//   top line among them; BM_PaintPlain the same screen unfolded, both with the
//   fold column's signs: goal <= 1.5.
// - BM_KeystrokeFolded types a character on a visible line in the middle of
//   the library (right below a folded block) and takes it back, with 10,000
//   blocks folded and the fold check installed, each keystroke followed by the
//   line states of one screen (what its repaint needs first); BM_KeystrokePlain
//   the same without folds: goal <= 1.5. BM_KeystrokeOnClosingLine types " x" after a
//   folded block's closer and takes it back: each keystroke checks that
//   block's pair again (a walk over its lines).
//
// Run: build/bench/bench_folding (QT_QPA_PLATFORM=offscreen unless set).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cstdio>
#include <memory>

#include "RecordingReporter.h"
#include "RplLibrary.h"
#include "editview/TmwEditView.h"
#include "folding/FoldCommands.h"
#include "highlighter/TktRPLsyn.h"
#include "structure/StructureCheck.h"

namespace {

using namespace orbelin;

constexpr int kLines = 1000000;
constexpr int kFolds = 10000;

const std::string& Library() {
    static const std::string* text = new std::string(MakeLibrary(kLines));
    return *text;
}

// Every k-th top-level block, so that kFolds of them are folded.
std::vector<TFold> SomeFolds(TmwCustomEdit& e) {
    TEditorTokenSource source(e);
    const std::vector<TFoldBlock> blocks = FindFoldBlocks(source, 1, e.LineCount(), 0);
    std::vector<TFold> folds;
    const std::size_t step = std::max<std::size_t>(1, blocks.size() / kFolds);
    for (std::size_t i = 0; i < blocks.size() && folds.size() < kFolds; i += step)
        folds.push_back({blocks[i].First, blocks[i].Last});
    return folds;
}

// A view on the library, as the main window sets it up: the highlighter, the
// fold commands and the fold column.
struct TFixture {
    TktRPLsyn syn;
    TmwEditView view;
    std::unique_ptr<TFoldCommands> folding;
    QImage image;
    std::vector<TFold> folds;
    TFixture() {
        view.resize(1280 + view.verticalScrollBar()->sizeHint().width(),
                    1000 + view.horizontalScrollBar()->sizeHint().height());
        view.show();
        view.SetHighLighter(&syn);
        view.Editor().LoadFromBytes(Library());
        folding = std::make_unique<TFoldCommands>(view.Editor());
        view.SetFoldProvider(folding.get());
        image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        folds = SomeFolds(view.Editor());
    }
    ~TFixture() {
        view.SetFoldProvider(nullptr);
        folding.reset();
        view.SetHighLighter(nullptr);
    }
    TmwCustomEdit& Editor() { return view.Editor(); }
    void SetFolded(bool folded) {
        Editor().UnfoldAll();
        if (folded) Editor().FoldMany(folds);
    }
    // What a repaint after a keystroke needs first: the line states of the screen.
    int ScreenStates() {
        TmwCustomEdit& e = Editor();
        return e.LineStartState(e.LineOfVisible(e.VisibleLineOf(e.TopLine()) + e.LinesInWindow()));
    }
    void Paint() {
        QPainter painter(&image);
        view.PaintText(painter, image.rect());
    }
};

TFixture& Fixture() {
    static TFixture* fixture = new TFixture;  // lives until the program ends
    return *fixture;
}

void BM_CheckStructure(benchmark::State& state) {
    TFixture& f = Fixture();
    f.SetFolded(false);
    TEditorTokenSource source(f.Editor());
    for (auto _ : state) benchmark::DoNotOptimize(CheckStructure(source).Secondaries);
}
BENCHMARK(BM_CheckStructure)->Unit(benchmark::kMillisecond);

void BM_FoldAllDefinitions(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.SetFolded(false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.folding->FoldAllDefinitions());
    }
    state.counters["folds"] = double(f.Editor().Folds().Folds().size());
    f.SetFolded(false);
}
BENCHMARK(BM_FoldAllDefinitions)->Unit(benchmark::kMillisecond);

int VisibleMoves() {
    TFixture& f = Fixture();
    f.SetFolded(true);
    const int moves = f.Editor().VisibleLineCount() - 1;
    f.SetFolded(false);
    return moves;
}

void CaretDown(benchmark::State& state, bool folded) {
    TFixture& f = Fixture();
    static const int moves = VisibleMoves();
    f.SetFolded(folded);
    for (auto _ : state) {
        f.Editor().SetCaretXY({1, 1});
        f.Editor().SetTopLine(1);
        for (int i = 0; i < moves; ++i) f.Editor().CommandProcessor(ecDown);
    }
    state.counters["moves"] = moves;
    state.counters["last_line"] = f.Editor().CaretY();
    f.SetFolded(false);
}
void BM_CaretDownFolded(benchmark::State& state) { CaretDown(state, true); }
BENCHMARK(BM_CaretDownFolded)->Unit(benchmark::kMillisecond);
void BM_CaretDownPlain(benchmark::State& state) { CaretDown(state, false); }
BENCHMARK(BM_CaretDownPlain)->Unit(benchmark::kMillisecond);

// The screen whose top line is the first line of the 5,000th fold.
void Paint(benchmark::State& state, bool folded) {
    TFixture& f = Fixture();
    f.SetFolded(folded);
    f.Editor().SetTopLine(f.folds[kFolds / 2].Header);
    f.Paint();  // the line states above, once
    for (auto _ : state) f.Paint();
    state.counters["lines_shown_to"] = f.view.LineOnRow(f.Editor().LinesInWindow() - 1);
    f.SetFolded(false);
}
void BM_PaintFolded(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_PaintFolded)->Unit(benchmark::kMillisecond);
void BM_PaintPlain(benchmark::State& state) { Paint(state, false); }
BENCHMARK(BM_PaintPlain)->Unit(benchmark::kMillisecond);

// Typing at the end of the line below the 5,000th fold (the next definition's
// name), and Backspace.
void Keystroke(benchmark::State& state, bool folded) {
    TFixture& f = Fixture();
    f.SetFolded(folded);
    const int line = f.folds[kFolds / 2].Last + 1;
    f.Editor().SetTopLine(line);
    f.Paint();
    const TPoint at{f.Editor().LineEndColumn(line), line};
    for (auto _ : state) {
        f.Editor().SetCaretXY(at);
        f.Editor().CommandProcessor(ecChar, 'x');
        benchmark::DoNotOptimize(f.ScreenStates());
        f.Editor().CommandProcessor(ecDeleteLastChar);
        benchmark::DoNotOptimize(f.ScreenStates());
    }
    if (f.Editor().Folds().Folds().size() != (folded ? std::size_t(kFolds) : 0u))
        state.SkipWithError("a keystroke changed the folds");
    f.SetFolded(false);
}
void BM_KeystrokeFolded(benchmark::State& state) { Keystroke(state, true); }
BENCHMARK(BM_KeystrokeFolded)->Unit(benchmark::kMicrosecond);
void BM_KeystrokePlain(benchmark::State& state) { Keystroke(state, false); }
BENCHMARK(BM_KeystrokePlain)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeOnClosingLine(benchmark::State& state) {
    TFixture& f = Fixture();
    f.SetFolded(true);
    const TFold fold = f.folds[kFolds / 2];
    f.Editor().SetTopLine(fold.Last);
    f.Paint();
    const TPoint at{f.Editor().LineEndColumn(fold.Last), fold.Last};
    for (auto _ : state) {
        f.Editor().SetCaretXY(at);
        f.Editor().CommandProcessor(ecChar, ' ');
        f.Editor().CommandProcessor(ecChar, 'x');
        f.Editor().CommandProcessor(ecDeleteLastChar);
        f.Editor().CommandProcessor(ecDeleteLastChar);
    }
    if (f.Editor().Folds().Folds().size() != std::size_t(kFolds)) state.SkipWithError("a keystroke changed the folds");
    state.counters["block_lines"] = fold.Last - fold.Header + 1;
    f.SetFolded(false);
}
BENCHMARK(BM_KeystrokeOnClosingLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TRecordingReporter reporter;
    if (!RunRecording(argc, argv, reporter)) return 1;
    const auto& t = reporter.seconds;
    auto ratio = [&](const char* what, const char* a, const char* b, double goal) {
        if (!t.count(a) || !t.count(b)) return;
        std::printf("%s: %s / %s = %.2f (CPU %.2f; goal <= %.1f)\n", what, a, b, t.at(a).first / t.at(b).first,
                    t.at(a).second / t.at(b).second, goal);
    };
    ratio("Fold All Definitions", "BM_FoldAllDefinitions", "BM_CheckStructure", 2);
    ratio("caret Down", "BM_CaretDownFolded", "BM_CaretDownPlain", 2);
    ratio("paint", "BM_PaintFolded", "BM_PaintPlain", 1.5);
    ratio("keystroke", "BM_KeystrokeFolded", "BM_KeystrokePlain", 1.5);
    return 0;
}
