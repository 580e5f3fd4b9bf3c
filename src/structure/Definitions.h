#pragma once
// The names a source defines, for the definitions list and Go to Definition.
//
// A name is the next word after "xNAME", "NULLNAME", "LOCALNAME", "LABEL" or
// "DEFINE" on the same line, both in RPL mode and outside comments and strings.
// Each comes with the first comment on its line, where sources put the stack
// diagram: "NULLNAME MIMENU ( -> {} )".

#include <string>
#include <string_view>
#include <vector>

#include "structure/TokenSource.h"

namespace orbelin {

struct TDefinition {
    std::string Name;
    int Line = 0;    // 1-based
    int Column = 0;  // 1-based character column of the name
    std::string Comment;  // the first comment on the line, without blanks around it; "" when none
};

// Every definition, in document order.
std::vector<TDefinition> ListDefinitions(TTokenSource& source);

// The indexes of the definitions whose name contains filter, ignoring case.
std::vector<int> FilterDefinitions(const std::vector<TDefinition>& definitions, std::string_view filter);

// The first definition of name (compared byte for byte); nullptr when none.
const TDefinition* FindDefinition(const std::vector<TDefinition>& definitions, std::string_view name);

// The word at column (1-based) of text: the run of non-blank characters the
// column stands on, else the one ending directly before it; "" when none.
std::string_view WordAt(std::string_view text, int column);

}  // namespace orbelin
