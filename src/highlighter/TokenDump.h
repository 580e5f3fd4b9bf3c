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

// The lines of a document: breaks at CR LF, CR or LF, a final break adds no
// line, a NUL ends the text, and an empty text is one empty line.
std::vector<std::string> SplitDocumentLines(std::string_view text);

// Scans the lines in order as an editor does (line 0 from ResetState, each next
// line from the state the previous one ended in) and writes the listing to out.
void DumpTokens(TktRPLsyn& highlighter, const std::vector<std::string>& lines, std::ostream& out);

}  // namespace orbelin
