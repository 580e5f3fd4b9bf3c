#pragma once
// TktRPLsyn: the highlighter for HP48 sources, System RPL with embedded Saturn
// assembler. A host drives it line by line as TmwCustomHighLighter describes: it
// stores LineState() for the start of every line, and to scan line i it calls
// RestoreState(stored state of i), StartLine(text, i) and Advance() until
// AtLineEnd(). Tokens of a line depend only on its text and that stored state.
//
// The state says which language is in force (rsRPL, rsASM), whether the line
// starts inside a parenthesised comment (rsComRpl), and for a comment which
// language resumes after its ")". Keywords come from two lists, filled from the
// files named by SetRplFile and SetAsmFile; the attributes (one per token kind)
// notify every host when their colours or style change.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/MessageSink.h"
#include "highlighter/HighLighter.h"
#include "highlighter/KeywordList.h"

namespace orbelin {

enum TRangeState : std::uint8_t { rsRPL = 0, rsASM = 1, rsComRpl = 2, rsString = 3 };

constexpr bool IsValidRange(int range) { return range >= rsRPL && range <= rsString; }

// The ordinal of a kind is the index of the attribute that draws it.
enum TtkTokenKind : std::uint8_t {
    tkAsmKey = 0,
    tkAsmTxt = 1,
    tkAsmComment = 2,
    tkRplKey = 3,
    tkRplTxt = 4,
    tkRplComment = 5,
    tkNull = 6,  // the end-of-line token
    tkSpace = 7,  // has an attribute, but no text ever produces it
    tkStringTxt = 8,
};

// "tkAsmKey" ... "tkStringTxt"; "" for a value outside the enumeration.
const char* TokenKindName(int kind);
// "rsRPL" ... "rsString"; "" for a value outside the enumeration.
const char* RangeStateName(int range);

class TktRPLsyn;
using TTokenEvent =
    std::function<void(TmwCustomHighLighter& sender, TtkTokenKind tokenKind, const std::string& tokenText, int lineNo)>;

class TktRPLsyn final : public TmwCustomHighLighter {
public:
    // The file filter for HP48 sources, DefaultFilter until changed.
    static constexpr const char* kDefaultFilter = "HP48 files (*.s,*.sou,*.a,*.hp,*.h)|*.S;*.SOU;*.A;*.HP;*.H";

    static constexpr int kAttributeCount = 9;

    TktRPLsyn();
    TktRPLsyn(const TktRPLsyn&) = delete;
    TktRPLsyn& operator=(const TktRPLsyn&) = delete;
    ~TktRPLsyn() override = default;

    const char* ClassName() const override { return "TktRPLsyn"; }

    // Takes colours and style of all nine attributes from source through the
    // setters, so every real change notifies the hosts. Nothing else is copied.
    // Throws EConvertError when source is not a TktRPLsyn (nullptr included);
    // nothing changes then.
    void CopyAttributesFrom(const TmwCustomHighLighter* source);
    void CopyAttributesFrom(const TmwCustomHighLighter& source) { CopyAttributesFrom(&source); }

    // TmwCustomHighLighter
    std::string SyntaxName() const override { return "RPLSYSHP48"; }
    int AttributeCount() const override { return kAttributeCount; }
    TmwHighLightAttributes* AttributeAt(int index) override;
    bool AtLineEnd() const override { return lineEnded_; }
    // Inside a comment the state also carries the language to resume at its
    // ")", so that a line's tokens depend on nothing but its text and its start
    // state. Outside a comment that language is not needed and stays out of the
    // state, so equal ranges give equal states and the host's rescan stops where
    // it should.
    int LineState() const override { return curRange_ == rsComRpl ? curRange_ | (outerRange_ << 8) : curRange_; }
    std::string CurrentTokenText() const override;
    TmwHighLightAttributes* CurrentTokenAttribute() override { return &attrs_[tokKind_]; }
    int CurrentTokenKind() const override { return tokKind_; }
    int CurrentTokenStart() const override { return static_cast<int>(tokStart_); }
    int CurrentTokenLength() const override { return static_cast<int>(scanPos_ - tokStart_); }
    void Advance() override;
    void StartLine(const std::string& text, int lineIndex) override;
    void StartLineView(std::string_view text, int lineIndex) override;
    void RestoreState(int state) override;
    void ResetState() override;
    void ScanLine(std::string_view text, int lineIndex, TTokenSink& sink) override;
    int ScanLineState(std::string_view text, int lineIndex) override;

    TtkTokenKind TokenKind() const { return tokKind_; }
    TRangeState CurRange() const { return curRange_; }
    // The range a LineState() value stands for (rsRPL for a value this class
    // never hands out).
    static TRangeState RangeOfState(int state) {
        const int range = state & 0xFF;
        return IsValidRange(range) ? static_cast<TRangeState>(range) : rsRPL;
    }
    // The language that resumes when the current comment closes.
    TRangeState OuterRange() const { return outerRange_; }
    int LineIndex() const { return lineIndex_; }

    // Published attribute properties. Writing one copies the given attribute
    // (display name included) onto the table entry and notifies nobody.
    TmwHighLightAttributes& AsmKey() { return attrs_[tkAsmKey]; }
    TmwHighLightAttributes& AsmTxt() { return attrs_[tkAsmTxt]; }
    TmwHighLightAttributes& AsmComment() { return attrs_[tkAsmComment]; }
    TmwHighLightAttributes& RplKey() { return attrs_[tkRplKey]; }
    TmwHighLightAttributes& RplTxt() { return attrs_[tkRplTxt]; }
    TmwHighLightAttributes& RplComment() { return attrs_[tkRplComment]; }
    TmwHighLightAttributes& Space() { return attrs_[tkSpace]; }
    TmwHighLightAttributes& StringTxt() { return attrs_[tkStringTxt]; }
    void SetAsmKey(const TmwHighLightAttributes& value) { attrs_[tkAsmKey].Assign(value); }
    void SetAsmTxt(const TmwHighLightAttributes& value) { attrs_[tkAsmTxt].Assign(value); }
    void SetAsmComment(const TmwHighLightAttributes& value) { attrs_[tkAsmComment].Assign(value); }
    void SetRplKey(const TmwHighLightAttributes& value) { attrs_[tkRplKey].Assign(value); }
    void SetRplTxt(const TmwHighLightAttributes& value) { attrs_[tkRplTxt].Assign(value); }
    void SetRplComment(const TmwHighLightAttributes& value) { attrs_[tkRplComment].Assign(value); }
    void SetSpace(const TmwHighLightAttributes& value) { attrs_[tkSpace].Assign(value); }
    void SetStringTxt(const TmwHighLightAttributes& value) { attrs_[tkStringTxt].Assign(value); }

    // The published attribute properties by name ("AsmKey" ... "StringTxt"), in
    // the order they are published; nullptr for any other name.
    static const char* const kPublishedAttributes[8];
    TmwHighLightAttributes* PublishedAttribute(const std::string& propertyName);

    // The range line 0 starts in; takes effect at the next ResetState.
    TRangeState BaseRange() const { return baseRange_; }
    void SetBaseRange(TRangeState value);

    // Writing a file name loads that language's keyword list. A missing file
    // (or a folder) shows "File <name> not Found!" through the message sink,
    // empties the property and keeps the list. A file that exists but cannot be
    // read throws EFOpenError; the property keeps the new name and the list is
    // unchanged. Hosts are not notified either way: keywords never change ranges.
    const std::string& AsmFile() const { return asmFile_; }
    void SetAsmFile(const std::string& name);
    const std::string& RplFile() const { return rplFile_; }
    void SetRplFile(const std::string& name);

    // Where notices for the user go; nullptr (the default) prints them on stderr.
    // The sink must outlive the component or be reset first.
    void SetMessageSink(TMessageSink* sink) { messageSink_ = sink; }

    // Stored for the owner; the component never raises it.
    const TTokenEvent& OnToken() const { return onToken_; }
    void SetOnToken(TTokenEvent handler) { onToken_ = std::move(handler); }

    bool IsRplKeyword(std::string_view word) const { return rplKeys_.IsKeyword(word); }
    bool IsAsmKeyword(std::string_view word) const { return asmKeys_.IsKeyword(word); }
    const TKeywordList& RplKeys() const { return rplKeys_; }
    const TKeywordList& AsmKeys() const { return asmKeys_; }
    // For filling the lists without files (tests, benchmarks).
    TKeywordList& RplKeys() { return rplKeys_; }
    TKeywordList& AsmKeys() { return asmKeys_; }

private:
    void LoadKeywordFile(const std::string& name, std::string& property, TKeywordList& list);
    void ShowMessage(const std::string& text);

    TtkTokenKind ScanCommentTail();
    TtkTokenKind ScanToCommentClose(std::size_t from);
    TtkTokenKind ScanBlanks();
    TtkTokenKind ScanParen();
    TtkTokenKind ScanPercent();
    TtkTokenKind ScanStar();
    TtkTokenKind ScanString();
    TtkTokenKind ScanWord();
    TtkTokenKind ClassifyWord(const char* word, std::size_t length);

    TmwHighLightAttributes attrs_[kAttributeCount];
    TKeywordList asmKeys_;
    TKeywordList rplKeys_;

    TRangeState curRange_ = rsRPL;
    TRangeState outerRange_ = rsRPL;
    TRangeState baseRange_ = rsRPL;

    // The current line, cut at its first NUL: the host's own bytes (StartLineView),
    // or lineBuf_, the copy StartLine takes (reused from line to line, so
    // scanning allocates nothing once it is large enough).
    std::string_view line_;
    std::string lineBuf_;
    std::size_t scanPos_ = 0;  // 0-based index of the next byte to scan
    std::size_t tokStart_ = 0;
    TtkTokenKind tokKind_ = tkNull;
    bool lineEnded_ = true;
    int lineIndex_ = 0;

    std::string asmFile_;
    std::string rplFile_;
    TTokenEvent onToken_;
    TMessageSink* messageSink_ = nullptr;
};

}  // namespace orbelin
