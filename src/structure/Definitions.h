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

// Reads definitions from the tokens handed to it, in document order; what
// ListDefinitions walks a source with, and what readers that take more from the
// same walk (the library's index) hand their tokens on to.
class TDefinitionCollector final : public TTokenVisitor {
public:
    bool Token(const TSourceToken& t) override;
    // Whether the token handed over last was the name of a definition (then
    // Definitions.back()).
    bool TookName() const { return tookName_; }

    std::vector<TDefinition> Definitions;

private:
    void StartLine(int line);

    int line_ = 0;
    bool nameFollows_ = false;
    bool tookName_ = false;
    bool commentSeen_ = false;
    std::string comment_;
    std::size_t firstOfLine_ = 0;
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
