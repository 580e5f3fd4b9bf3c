#pragma once
// The token listing of a whole document, as orbelin-tokens prints it: for bug
// reports and for checking the scanner against other implementations.
//
//   line <index> <state>            state at the line's start, 0 to 3
//   <start> <length> <kind>         one row per token, end-of-line token included

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orbelin {

class TktRPLsyn;
class TFileLines;

// The lines of a document: breaks at CR LF, CR or LF, a final break adds no
// line, a NUL ends the text, and an empty text is one empty line.
std::vector<std::string> SplitDocumentLines(std::string_view text);

// The listing written line by line: lines are scanned in the order given, as an
// editor does (line 0 from ResetState, each next line from the state the
// previous one ended in). Only the line's scan and a piece of the listing are
// held; the rest goes to out as it fills. Finish (or the destructor) writes the
// last piece.
//
// A line may also come in pieces (LinePiece): its tokens are listed as soon as
// they are known whole, and the scan starts again after the last of them, in
// the state the scanner had there, so that only the text from there on is
// held: memory grows with the longest token, not with the longest line.
class TTokenDump {
public:
    TTokenDump(TktRPLsyn& highlighter, std::ostream& out);
    TTokenDump(const TTokenDump&) = delete;
    TTokenDump& operator=(const TTokenDump&) = delete;
    ~TTokenDump();
    void Line(const std::string& text);
    // A piece of the current line (the first one starts it); lineEnds: its last.
    void LinePiece(std::string_view piece, bool lineEnds);
    void Finish();
    // The bytes of a line held at a time (more only for a longer token).
    static constexpr std::size_t kWindow = std::size_t{1} << 20;
    long long LinesListed() const { return index_; }

private:
    void Flush();
    void StartLine();
    // Lists the tokens of text, the line from column base_ on with the scanner
    // in pendingState_: all of them when the line ends there, else those known
    // whole up to the last place a scan can start again. Returns how many
    // bytes of text were listed.
    std::size_t Scan(std::string_view text, bool lineEnds);

    TktRPLsyn& highlighter_;
    std::ostream& out_;
    std::string piece_;
    long long index_ = 0;
    int state_ = 0;
    // The line coming in pieces: its text not listed yet, from column base_.
    std::string pending_;
    std::string held_;  // rows listed since the last place a scan can start again
    long long base_ = 0;
    int pendingState_ = 0;
    std::size_t scanAt_ = kWindow;
    bool inLine_ = false;
};

void DumpTokens(TktRPLsyn& highlighter, const std::vector<std::string>& lines, std::ostream& out);

// The listing of a file, read and listed a line at a time, with the lines of
// SplitDocumentLines. Throws EFOpenError when reading fails; what was listed
// before has been written.
void DumpFileTokens(TktRPLsyn& highlighter, TFileLines& file, std::ostream& out);

}  // namespace orbelin
