// Fuzz target for the highlighter's scanner and keyword lookup.
//
// Input: the first byte chooses the base range (bits 0-1) and whether the
// document's own lines also serve as a keyword list (bit 2); the rest is the
// document, split at LF only, so CR, NUL and every other byte reach StartLine.
//
// For every line it checks: the tokens tile the line (cut at its first NUL)
// exactly; the end-of-line token comes last, starts at the length and is empty;
// every kind is one the scanner may give (never tkSpace, tkNull only at the
// end); the state stays valid; rescanning the line from its stored state after
// scanning something unrelated gives the same tokens; the scan for the state
// alone (ScanLineState) ends the line in the state the tokens end it in, from
// every valid start state, in place on the line's bytes; keyword answers equal the
// definition (equal ignoring case to an entry, and the same KeywordCrc).
//
// Built with clang, libFuzzer drives it. Otherwise main() below replays the
// files named on the command line, or with --smoke N runs N generated inputs.
// Saved inputs live in fuzz/corpus/<target>/ and are replayed by ctest.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "highlighter/KeywordList.h"
#include "highlighter/TktRPLsyn.h"

namespace {

using namespace orbelin;

const std::vector<std::string> kRplWords = {"DUP", "SWAP", "::", ";", "(DO)", "%1+", "DISPLAYALLOFSTACK", "x", ")"};
const std::vector<std::string> kAsmWords = {"GOSBVL", "A=DAT0", "RTN", "A", "%", "\"", "LOOP"};

// The lookup as defined, without any index.
bool ReferenceIsKeyword(const std::vector<std::string>& entries, const std::string& word) {
    for (const std::string& e : entries) {
        if (SameKeywordIgnoringCase(e, word)) return KeywordCrc(e) == KeywordCrc(word);
    }
    return false;
}

struct Token {
    int start;
    int length;
    int kind;
    bool operator==(const Token&) const = default;
};

bool ValidState(int state) {
    const int range = state & 0xFF;
    if (range < rsRPL || range > rsString) return false;
    const int outer = state >> 8;
    return range == rsComRpl ? (outer == rsRPL || outer == rsASM) : outer == 0;
}

// Scans one line from state and checks the promises of a single line.
std::vector<Token> ScanChecked(TktRPLsyn& hl, int state, const std::string& line, int& endState) {
    const std::string cut = line.substr(0, line.find('\0'));
    hl.RestoreState(state);
    FUZZ_CHECK(hl.LineState() == state);
    hl.StartLine(line, 0);
    std::vector<Token> tokens;
    int expectedStart = 0;
    for (;;) {
        const int kind = hl.CurrentTokenKind();
        const int start = hl.CurrentTokenStart();
        const int length = hl.CurrentTokenLength();
        FUZZ_CHECK(kind >= tkAsmKey && kind <= tkStringTxt && kind != tkSpace);
        FUZZ_CHECK(start == expectedStart);
        FUZZ_CHECK(hl.CurrentTokenAttribute() == hl.AttributeAt(kind));
        FUZZ_CHECK(ValidState(hl.LineState()));
        tokens.push_back({start, length, kind});
        if (hl.AtLineEnd()) {
            FUZZ_CHECK(kind == tkNull);
            FUZZ_CHECK(start == static_cast<int>(cut.size()));
            FUZZ_CHECK(length == 0);
            FUZZ_CHECK(hl.CurrentTokenText().empty());
            break;
        }
        FUZZ_CHECK(kind != tkNull);
        FUZZ_CHECK(length > 0 && start + length <= static_cast<int>(cut.size()));
        const std::string text = hl.CurrentTokenText();
        FUZZ_CHECK(text == cut.substr(start, length));
        if (kind == tkRplKey) FUZZ_CHECK(ReferenceIsKeyword(kRplWords, text));
        if ((state & 0xFF) == rsString) FUZZ_CHECK(kind == tkStringTxt || kind == tkRplTxt);
        expectedStart += length;
        hl.Advance();
    }
    endState = hl.LineState();
    FUZZ_CHECK(ValidState(endState));
    if ((state & 0xFF) == rsString) FUZZ_CHECK(endState == rsString);
    return tokens;
}

TktRPLsyn& Highlighter() {
    static TktRPLsyn* hl = [] {
        auto* h = new TktRPLsyn;
        for (const auto& w : kRplWords) h->RplKeys().Add(w);
        for (const auto& w : kAsmWords) h->AsmKeys().Add(w);
        return h;
    }();
    return *hl;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TktRPLsyn& hl = Highlighter();
    const unsigned options = size > 0 ? data[0] : 0;
    const std::string text = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";

    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }

    hl.SetBaseRange(static_cast<TRangeState>(options & 3));
    hl.ResetState();
    int state = hl.LineState();
    FUZZ_CHECK(ValidState(state));
    for (const std::string& line : lines) {
        int endState = 0;
        const std::vector<Token> tokens = ScanChecked(hl, state, line, endState);

        // Something else is scanned in between (another line painted): a
        // comment opened in each language.
        int ignored = 0;
        ScanChecked(hl, rsASM, "( asm", ignored);
        ScanChecked(hl, rsRPL, "( rpl", ignored);
        int again = 0;
        FUZZ_CHECK(ScanChecked(hl, state, line, again) == tokens);
        FUZZ_CHECK(again == endState);
        for (const int from : {int(rsRPL), int(rsASM), rsComRpl | (rsRPL << 8), rsComRpl | (rsASM << 8),
                               int(rsString)}) {
            int walked = 0;
            ScanChecked(hl, from, line, walked);
            hl.RestoreState(from);
            FUZZ_CHECK(hl.ScanLineState(line, 0) == walked);
            FUZZ_CHECK(hl.AtLineEnd() && hl.LineState() == walked);
            FUZZ_CHECK(hl.CurrentTokenStart() == static_cast<int>(line.substr(0, line.find('\0')).size()));
        }
        state = endState;
    }

    if (options & 4) {
        // The document's lines as keyword entries: the index must answer as
        // the definition does, case variants and long words included.
        TKeywordList list;
        std::vector<std::string> entries;
        for (const std::string& line : lines) {
            bool present = false;
            for (const std::string& e : entries) present = present || SameKeywordIgnoringCase(e, line);
            FUZZ_CHECK(list.Add(line) == !present);
            if (!present) entries.push_back(line);
        }
        FUZZ_CHECK(list.Count() == entries.size());
        for (const std::string& line : lines) {
            for (std::size_t cut = 0; cut <= line.size(); cut += 1 + line.size() / 4) {
                std::string word = line.substr(cut);
                FUZZ_CHECK(list.IsKeyword(word) == ReferenceIsKeyword(entries, word));
                for (char& c : word) c = static_cast<char>(c ^ ((c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? 0x20 : 0));
                FUZZ_CHECK(list.IsKeyword(word) == ReferenceIsKeyword(entries, word));
            }
        }
    }
    return 0;
}

#ifndef ORBELIN_LIBFUZZER

#include "ReplayMain.h"

namespace {

// Inputs made of the pieces that matter to the scanner, so that a few thousand
// of them reach every rule.
std::string GenerateInput(std::mt19937& rng) {
    static const char* const kPieces[] = {
        "CODE", "ENDCODE", "ASSEMBLE", "MACRO", "ENDMACRO", "RPL", "DUP", "dup", "SWAP", "GOSBVL", "A=DAT0",
        "DISPLAYALLOFSTACK", "dISPlAYALLOfSTACk", "(", ")", "( ", " )", "(DO)", "%", "%1+", "*", "\"", "\"\"",
        "\"\"\"", " ", "  ", "\t", "\r", "\n", "\n", "\n", "\r\n", "" /* a NUL */, "x", ";",
        "::", "\xe9", "\x01", "\x7f"};
    constexpr std::size_t kCount = sizeof kPieces / sizeof kPieces[0];
    std::string input(1, static_cast<char>(rng() & 7));
    const std::size_t n = rng() % 60;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = rng() % kCount;
        if (kPieces[k][0] == '\0') {
            input += '\0';
        } else {
            input += kPieces[k];
        }
        if (rng() % 8 == 0) input += static_cast<char>(rng());
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    return orbelin::fuzz::ReplayMain(argc, argv, "fuzz_scanner", GenerateInput);
}

#endif
