#include "highlighter/TktRPLsyn.h"

#include <cstring>
#include <iostream>

#include "common/Words.h"
#include "highlighter/HighlighterErrors.h"
#include "highlighter/KeywordFile.h"

namespace orbelin {

namespace {

// Blanks are codes 1 to 32; 0 never occurs inside a line (StartLine cuts there).
inline bool IsBlank(unsigned char c) { return static_cast<unsigned char>(c - 1) < 32; }

inline bool IsWord(const char* word, std::size_t length, const char* literal, std::size_t literalLength) {
    return length == literalLength && std::memcmp(word, literal, length) == 0;
}

template <std::size_t N>
inline bool IsWord(const char* word, std::size_t length, const char (&literal)[N]) {
    return IsWord(word, length, literal, N - 1);
}

// Where a string that opens at pos ends: after its closing quote, or after the
// CR or LF that ends it, or at the end of the line. A quote followed by two
// more opens a string whose third quote does not close it.
inline std::size_t StringEnd(const char* p, std::size_t length, std::size_t pos) {
    if (pos + 2 < length && p[pos + 1] == '"' && p[pos + 2] == '"') pos += 2;
    while (pos < length && p[pos] != '\n' && p[pos] != '\r') {
        ++pos;
        if (pos < length && p[pos] == '"') break;
    }
    // Takes the closing quote, or the CR or LF that ended the string.
    return pos < length ? pos + 1 : pos;
}

// The range in force after a word in range rsRPL or rsASM: the mode words
// switch between the two languages; every other word leaves the range.
inline TRangeState RangeAfterWord(TRangeState range, const char* word, std::size_t length) {
    if (range == rsRPL)
        return IsWord(word, length, "CODE") || IsWord(word, length, "ASSEMBLE") || IsWord(word, length, "MACRO")
                   ? rsASM
                   : rsRPL;
    return IsWord(word, length, "RPL") || IsWord(word, length, "ENDCODE") || IsWord(word, length, "ENDMACRO") ? rsRPL
                                                                                                              : rsASM;
}

constexpr const char* kKindNames[] = {"tkAsmKey", "tkAsmTxt",     "tkAsmComment", "tkRplKey",   "tkRplTxt",
                                      "tkRplComment", "tkNull", "tkSpace", "tkStringTxt"};
constexpr const char* kRangeNames[] = {"rsRPL", "rsASM", "rsComRpl", "rsString"};

}  // namespace

const char* TokenKindName(int kind) { return kind >= 0 && kind <= tkStringTxt ? kKindNames[kind] : ""; }

const char* RangeStateName(int range) { return IsValidRange(range) ? kRangeNames[range] : ""; }

const char* const TktRPLsyn::kPublishedAttributes[8] = {"AsmKey", "AsmTxt",     "AsmComment", "RplKey",
                                                        "RplTxt", "RplComment", "Space",      "StringTxt"};

TktRPLsyn::TktRPLsyn()
    : attrs_{TmwHighLightAttributes("asm key"),  TmwHighLightAttributes("asm"),
             TmwHighLightAttributes("asm comment"), TmwHighLightAttributes("rpl key"),
             TmwHighLightAttributes("rpl"),      TmwHighLightAttributes("rpl comment"),
             TmwHighLightAttributes("null"),     TmwHighLightAttributes("space"),
             TmwHighLightAttributes("string")} {
    for (auto& attr : attrs_) {
        attr.SetChangeHandler([this](TmwHighLightAttributes&) { NotifyChanged(); });
    }
    SetDefaultFilter(kDefaultFilter);
}

void TktRPLsyn::CopyAttributesFrom(const TmwCustomHighLighter* source) {
    const auto* from = dynamic_cast<const TktRPLsyn*>(source);
    if (from == nullptr) {
        throw EConvertError::CannotAssign(source != nullptr ? source->ClassName() : "nil", ClassName());
    }
    if (from == this) return;
    for (int i = 0; i < kAttributeCount; ++i) {
        attrs_[i].SetBackground(from->attrs_[i].Background());
        attrs_[i].SetForeground(from->attrs_[i].Foreground());
        attrs_[i].SetStyle(from->attrs_[i].Style());
    }
}

TmwHighLightAttributes* TktRPLsyn::AttributeAt(int index) {
    if (index < 0 || index >= kAttributeCount) return nullptr;
    return &attrs_[index];
}

TmwHighLightAttributes* TktRPLsyn::PublishedAttribute(const std::string& propertyName) {
    static constexpr TtkTokenKind kKinds[8] = {tkAsmKey, tkAsmTxt, tkAsmComment, tkRplKey,
                                               tkRplTxt, tkRplComment, tkSpace, tkStringTxt};
    for (int i = 0; i < 8; ++i) {
        if (propertyName == kPublishedAttributes[i]) return &attrs_[kKinds[i]];
    }
    return nullptr;
}

void TktRPLsyn::RestoreState(int state) {
    // Only states this component handed out come back; anything else starts
    // plain RPL rather than an undefined range.
    curRange_ = RangeOfState(state);
    outerRange_ = (curRange_ == rsComRpl && ((state >> 8) & 0xFF) == rsASM) ? rsASM : rsRPL;
}

void TktRPLsyn::ResetState() {
    curRange_ = baseRange_;
    outerRange_ = rsRPL;
}

void TktRPLsyn::SetBaseRange(TRangeState value) { baseRange_ = IsValidRange(value) ? value : rsRPL; }

std::string TktRPLsyn::CurrentTokenText() const {
    return std::string(line_.substr(tokStart_, scanPos_ - tokStart_));
}

void TktRPLsyn::StartLine(const std::string& text, int lineIndex) {
    lineBuf_.assign(text);
    StartLineView(lineBuf_, lineIndex);
}

void TktRPLsyn::StartLineView(std::string_view text, int lineIndex) {
    const void* nul = std::memchr(text.data(), '\0', text.size());
    line_ = nul ? text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())) : text;
    scanPos_ = 0;
    lineEnded_ = false;
    lineIndex_ = lineIndex;
    Advance();
}

void TktRPLsyn::ScanLine(std::string_view text, int lineIndex, TTokenSink& sink) {
    // Through this final class: the steps are direct calls.
    ForEachToken(*this, text, lineIndex, [&sink](const TScannedToken& t) { sink.Token(t); });
}

int TktRPLsyn::ScanLineState(std::string_view text, int lineIndex) {
    // The steps of Advance, token by token, without kinds or keyword lists:
    // only what moves the range (mode words, comments) and what hides it
    // (strings, a "%" comment in assembler, a "*" comment line) is looked at.
    // A NUL ends the line, as StartLineView cuts it there; it is looked for
    // only in the bytes the walk passes over unseen (strings, comments and
    // what a comment takes to the end), since a word or a run of blanks stops
    // at it anyway.
    const char* p = text.data();
    std::size_t length = text.size();
    // Ends the line at the first NUL in [from, to), if any; true then.
    auto cutAt = [&](std::size_t from, std::size_t to) {
        const void* nul = std::memchr(p + from, '\0', to - from);
        if (nul == nullptr) return false;
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - p);
        return true;
    };
    TRangeState range = curRange_;
    TRangeState outer = outerRange_;
    std::size_t pos = 0;
    // Nothing leaves the string range.
    if (range == rsString) cutAt(0, length);
    while (range != rsString && pos < length) {
        if (range == rsComRpl) {
            const void* found = std::memchr(p + pos, ')', length - pos);
            const std::size_t close = found ? static_cast<std::size_t>(static_cast<const char*>(found) - p) : length;
            if (cutAt(pos, close) || found == nullptr) break;
            pos = close + 1;
            range = outer;
            continue;
        }
        const auto c = static_cast<unsigned char>(p[pos]);
        if (c == '\0') {
            length = pos;
            break;
        }
        if (IsBlank(c)) {
            do ++pos;
            while (pos < length && IsBlank(static_cast<unsigned char>(p[pos])));
            continue;
        }
        switch (c) {
            case '(':
                if (pos + 1 == length || p[pos + 1] == '\0' || IsBlank(static_cast<unsigned char>(p[pos + 1]))) {
                    outer = range;
                    range = rsComRpl;
                    ++pos;
                    continue;
                }
                break;  // a word
            case '%':
                if (range != rsASM) {
                    ++pos;
                    continue;
                }
                cutAt(pos, length);
                pos = length;
                continue;
            case '*':
                if (range != rsRPL || pos != 0) {
                    ++pos;
                    continue;
                }
                cutAt(pos, length);
                pos = length;
                continue;
            case '"': {
                const std::size_t end = StringEnd(p, length, pos);
                if (cutAt(pos, end)) continue;  // the string runs to the NUL: the line ends there
                pos = end;
                continue;
            }
            default: break;
        }
        // Every byte above a blank is a word byte; a NUL ends the word.
        const std::size_t start = pos;
        do ++pos;
        while (pos < length && IsWordByte(p[pos]));
        range = RangeAfterWord(range, p + start, pos - start);
    }
    line_ = text.substr(0, length);
    lineIndex_ = lineIndex;
    curRange_ = range;
    outerRange_ = outer;
    tokStart_ = scanPos_ = length;
    tokKind_ = tkNull;
    lineEnded_ = true;
    return LineState();
}

void TktRPLsyn::Advance() {
    tokStart_ = scanPos_;
    if (scanPos_ >= line_.size()) {
        tokKind_ = tkNull;
        lineEnded_ = true;
        return;
    }
    if (curRange_ == rsComRpl) {
        tokKind_ = ScanCommentTail();
        return;
    }
    const auto c = static_cast<unsigned char>(line_[scanPos_]);
    if (IsBlank(c)) {
        tokKind_ = ScanBlanks();
        return;
    }
    switch (c) {
        case '(': tokKind_ = ScanParen(); break;
        case '%': tokKind_ = ScanPercent(); break;
        case '*': tokKind_ = ScanStar(); break;
        case '"': tokKind_ = ScanString(); break;
        default: tokKind_ = ScanWord(); break;
    }
}

TtkTokenKind TktRPLsyn::ScanCommentTail() {
    return ScanToCommentClose(scanPos_);
}

// The comment runs to the first ')' at or after `from` (which it includes, and
// then the scan returns to the language the comment was opened in), or to the
// end of the line.
TtkTokenKind TktRPLsyn::ScanToCommentClose(std::size_t from) {
    const std::size_t close = line_.find(')', from);
    if (close == std::string_view::npos) {
        scanPos_ = line_.size();
    } else {
        scanPos_ = close + 1;
        curRange_ = outerRange_;
    }
    return tkRplComment;
}

TtkTokenKind TktRPLsyn::ScanBlanks() {
    const char* p = line_.data();
    const std::size_t length = line_.size();
    std::size_t pos = scanPos_;
    while (pos < length && IsBlank(static_cast<unsigned char>(p[pos]))) ++pos;
    scanPos_ = pos;
    return curRange_ == rsASM ? tkAsmTxt : tkRplTxt;
}

TtkTokenKind TktRPLsyn::ScanParen() {
    const std::size_t next = scanPos_ + 1;
    const bool opensComment = (curRange_ == rsRPL || curRange_ == rsASM) &&
                              (next == line_.size() || IsBlank(static_cast<unsigned char>(line_[next])));
    if (!opensComment) return ScanWord();

    outerRange_ = curRange_;
    curRange_ = rsComRpl;
    return ScanToCommentClose(next);
}

TtkTokenKind TktRPLsyn::ScanPercent() {
    if (curRange_ == rsASM) {
        scanPos_ = line_.size();
        return tkAsmComment;
    }
    ++scanPos_;
    return tkRplTxt;
}

TtkTokenKind TktRPLsyn::ScanStar() {
    switch (curRange_) {
        case rsRPL:
            if (scanPos_ == 0) {
                scanPos_ = line_.size();
                return tkRplComment;
            }
            ++scanPos_;
            return tkRplTxt;
        case rsASM: ++scanPos_; return tkAsmTxt;
        default: ++scanPos_; return tkStringTxt;
    }
}

TtkTokenKind TktRPLsyn::ScanString() {
    scanPos_ = StringEnd(line_.data(), line_.size(), scanPos_);
    return tkStringTxt;
}

TtkTokenKind TktRPLsyn::ScanWord() {
    const char* p = line_.data();
    const std::size_t length = line_.size();
    std::size_t pos = scanPos_;
    while (pos < length && IsWordByte(p[pos])) ++pos;
    const std::size_t start = scanPos_;
    scanPos_ = pos;
    return ClassifyWord(p + start, pos - start);
}

TtkTokenKind TktRPLsyn::ClassifyWord(const char* word, std::size_t length) {
    switch (curRange_) {
        case rsRPL:
            if (RangeAfterWord(rsRPL, word, length) != rsRPL) {
                curRange_ = rsASM;
                return tkAsmKey;
            }
            return rplKeys_.IsKeyword(word, length) ? tkRplKey : tkRplTxt;
        case rsASM:
            if (RangeAfterWord(rsASM, word, length) != rsASM) {
                curRange_ = rsRPL;
                return tkAsmKey;
            }
            return asmKeys_.IsKeyword(word, length) ? tkAsmKey : tkAsmTxt;
        default:
            return tkStringTxt;
    }
}

void TktRPLsyn::SetAsmFile(const std::string& name) { LoadKeywordFile(name, asmFile_, asmKeys_); }

void TktRPLsyn::SetRplFile(const std::string& name) { LoadKeywordFile(name, rplFile_, rplKeys_); }

void TktRPLsyn::LoadKeywordFile(const std::string& name, std::string& property, TKeywordList& list) {
    if (!KeywordFileExists(name)) {
        ShowMessage("File " + name + " not Found!");
        property.clear();
        return;
    }
    property = name;
    // Read everything before touching the list, so that a failed read leaves
    // the list as it was.
    const std::vector<std::string> lines = ReadKeywordFile(name);
    TKeywordList loaded;
    for (const std::string& line : lines) loaded.Add(line);
    list = std::move(loaded);
}

void TktRPLsyn::ShowMessage(const std::string& text) {
    if (messageSink_ != nullptr) {
        messageSink_->ShowMessage(text);
    } else {
        std::cerr << text << '\n';
    }
}

}  // namespace orbelin
