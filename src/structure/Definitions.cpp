/*
 * Collects the names a token stream defines and searches them. The collector is handed tokens line
 * by line in document order. A defining word arms it, so that the next RPL word on the same line
 * becomes a definition. The first comment of a line goes to every definition on it, even those
 * found before the comment.
 */
#include "structure/Definitions.h"

#include <algorithm>

#include "common/CaseFold.h"
#include "common/Words.h"

namespace orbelin {

namespace {

bool IsDefiningWord(std::string_view w) {
    return w == "xNAME" || w == "NULLNAME" || w == "LOCALNAME" || w == "LABEL" || w == "DEFINE";
}

bool IsComment(TtkTokenKind kind) { return kind == tkRplComment || kind == tkAsmComment; }

bool IsRplWord(const TSourceToken& t) { return t.Range == rsRPL && !IsComment(t.Kind) && t.Kind != tkStringTxt; }

std::string Trimmed(std::string_view text) { return std::string(Trim(text, IsBlankOrControl)); }

}  // namespace

bool TDefinitionCollector::Token(const TSourceToken& t) {
    tookName_ = false;
    // Each new line clears the pending name and the comment, so a defining word at a line's end
    // never takes the next line's first word.
    if (t.Line != line_) StartLine(t.Line);
    if (IsComment(t.Kind)) {
        if (!commentSeen_) {
            commentSeen_ = true;
            comment_ = Trimmed(t.Text);
            // Definitions already taken on this line, from firstOfLine_ on, get the comment too;
            // later ones pick it up from comment_.
            for (std::size_t i = firstOfLine_; i < Definitions.size(); ++i) Definitions[i].Comment = comment_;
        }
        return true;
    }
    if (!IsRplWord(t)) {
        // A string, a comment-free non-RPL token or anything else that is not an RPL word between
        // the defining word and the next word cancels the pending name.
        nameFollows_ = false;
        return true;
    }
    if (nameFollows_) {
        // The token's Start is 0-based; the stored Column is 1-based.
        Definitions.push_back({std::string(t.Text), t.Line, t.Start + 1, comment_});
        nameFollows_ = false;
        tookName_ = true;
        return true;
    }
    nameFollows_ = IsDefiningWord(t.Text);
    return true;
}

void TDefinitionCollector::StartLine(int line) {
    line_ = line;
    nameFollows_ = false;
    commentSeen_ = false;
    comment_.clear();
    firstOfLine_ = Definitions.size();
}

std::vector<TDefinition> ListDefinitions(TTokenSource& source) {
    TDefinitionCollector collector;
    source.Walk(1, source.LineCount(), collector);
    return std::move(collector.Definitions);
}

std::vector<int> FilterDefinitions(const std::vector<TDefinition>& definitions, std::string_view filter) {
    const std::string folded = FoldCase(filter);
    // Compared a byte at a time, folded as it goes: a key typed in the list's
    // filter looks at hundreds of thousands of names and copies none.
    const auto contains = [&folded](std::string_view name) {
        // A filter longer than the name cannot match; an empty filter matches every name, since k
        // == 0 at once.
        if (folded.size() > name.size()) return false;
        for (std::size_t at = 0; at + folded.size() <= name.size(); ++at) {
            std::size_t k = 0;
            while (k < folded.size() &&
                   FoldCase(static_cast<unsigned char>(name[at + k])) == static_cast<unsigned char>(folded[k]))
                ++k;
            if (k == folded.size()) return true;
        }
        return false;
    };
    std::vector<int> indexes;
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (contains(definitions[i].Name)) indexes.push_back(static_cast<int>(i));
    return indexes;
}

const TDefinition* FindDefinition(const std::vector<TDefinition>& definitions, std::string_view name) {
    const auto it =
        std::find_if(definitions.begin(), definitions.end(), [&](const TDefinition& d) { return d.Name == name; });
    return it != definitions.end() ? &*it : nullptr;
}

std::string_view WordAt(std::string_view text, int column) {
    if (column < 1) return {};
    const TWordSpan word = WordAround(text, static_cast<std::size_t>(column - 1), IsWordByte);
    return text.substr(word.Start, word.End - word.Start);
}

}  // namespace orbelin
