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
class TTokenDump {
public:
    TTokenDump(TktRPLsyn& highlighter, std::ostream& out);
    TTokenDump(const TTokenDump&) = delete;
    TTokenDump& operator=(const TTokenDump&) = delete;
    ~TTokenDump();
    void Line(const std::string& text);
    void Finish();
    long long LinesListed() const { return index_; }

private:
    void Flush();

    TktRPLsyn& highlighter_;
    std::ostream& out_;
    std::string piece_;
    long long index_ = 0;
    int state_ = 0;
};

void DumpTokens(TktRPLsyn& highlighter, const std::vector<std::string>& lines, std::ostream& out);

// The listing of a file, read and listed a line at a time, with the lines of
// SplitDocumentLines. Throws EFOpenError when reading fails; what was listed
// before has been written.
void DumpFileTokens(TktRPLsyn& highlighter, TFileLines& file, std::ostream& out);

}  // namespace orbelin
