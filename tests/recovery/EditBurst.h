#pragma once
// A burst of editing as a user makes it, the same on every run with the same
// seed: typing, line breaks, deletions, undo and redo, pastes of several lines
// and Replace All. Tests replay it in a killed child and again in the parent;
// the benchmarks type with it.

#include <random>
#include <string>

#include "common/MessageSink.h"
#include "editor/TmwCustomEdit.h"
#include "search/TextSearchEngine.h"

namespace orbelin::testing {

// A document of `lines` lines of System RPL, about 30 bytes each.
inline std::string LargeDocument(int lines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 32);
    for (int i = 0; i < lines; ++i) text += (i % 7 == 0 ? ":: DUP SWAP ; line " : "  #" ) + std::to_string(i) + " DROP\r\n";
    return text;
}

class TEditBurst {
public:
    explicit TEditBurst(unsigned seed) : rng_(seed) {}

    // One user action on the editor.
    void Step(TmwCustomEdit& editor) {
        const int lines = editor.LineCount();
        switch (std::uniform_int_distribution<int>(0, 99)(rng_)) {
            case 0 ... 59:  // typing where the caret is
                editor.CommandProcessor(ecChar, static_cast<char>('a' + Pick(26)));
                break;
            case 60 ... 64:
                editor.CommandProcessor(ecLineBreak);
                break;
            case 65 ... 71:
                editor.CommandProcessor(ecDeleteLastChar);
                break;
            case 72 ... 77:  // the caret elsewhere
                editor.SetCaretXY({1 + Pick(20), 1 + Pick(lines)});
                break;
            case 78 ... 83:
                editor.Undo();
                break;
            case 84 ... 86:
                editor.Redo();
                break;
            case 87 ... 93: {  // paste a few lines over a selection
                const int y = 1 + Pick(lines);
                editor.SetBlockBegin({1 + Pick(5), y});
                editor.SetBlockEnd({1 + Pick(10), std::min(lines, y + Pick(3))});
                editor.SetSelText("PASTE " + std::to_string(Pick(1000)) + "\r\n  more\r\nend");
                break;
            }
            case 94 ... 97:
                editor.CommandProcessor(ecDeleteLine);
                break;
            default: {  // Replace All of a short word
                TSilentSink sink;
                TTextSearchEngine engine(sink);
                engine.Editor = &editor;
                static const char* const kWords[][2] = {{"DUP", "OVER"}, {"OVER", "DUP"}, {"ab", "Z"}};
                const auto& pair = kWords[Pick(3)];
                engine.SearchText = pair[0];
                engine.ReplaceText = pair[1];
                engine.Origin = orEntireScope;
                engine.ReplaceAll();
                break;
            }
        }
    }

private:
    struct TSilentSink : TMessageSink {
        void ShowMessage(const std::string&) override {}
    };
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::mt19937 rng_;
};

}  // namespace orbelin::testing
