#pragma once
// The highlighter the editor, view and print tests share: its tokens are easy
// to predict and what hosts ask of it is easy to watch.
//
// Tokens are runs of blanks (spaces and tabs) and runs of other bytes (words).
// The word "(" opens a comment that the word ")" closes, across lines; outside
// a comment the word "CODE" switches to assembler and "RPL" back. A token's
// kind is also its attribute's index: everything from "(" to ")" is a comment,
// else a word starting with an upper-case letter a key, any other word text, a
// blank run blank; the end of a line is eol. The state is 0 in plain text, 2
// in assembler and, in a comment, 1 with the language to return to from bit 8
// up, so that a line's start state alone decides its tokens.
//
// It counts the lines it is given (linesScanned, scannedIndexes) and logs
// every line ("start I text") and every state restored ("restore N").

#include <string>
#include <vector>

#include "highlighter/HighLighter.h"

namespace orbelin::test {

class TTestHighLighter : public TmwCustomHighLighter {
public:
    enum { kKey, kText, kBlank, kComment, kEol, kCount };

    TTestHighLighter()
        : attrs_{TmwHighLightAttributes("key"), TmwHighLightAttributes("text"), TmwHighLightAttributes("blank"),
                 TmwHighLightAttributes("comment"), TmwHighLightAttributes("eol")} {
        for (auto& a : attrs_) a.SetChangeHandler([this](TmwHighLightAttributes&) { NotifyChanged(); });
    }
    std::string SyntaxName() const override { return "test"; }
    int AttributeCount() const override { return kCount; }
    TmwHighLightAttributes* AttributeAt(int i) override { return i >= 0 && i < kCount ? &attrs_[i] : nullptr; }
    bool AtLineEnd() const override { return ended_; }
    int LineState() const override { return state_ == 1 ? state_ | (outer_ << 8) : state_; }
    std::string CurrentTokenText() const override { return line_.substr(start_, pos_ - start_); }
    TmwHighLightAttributes* CurrentTokenAttribute() override { return &attrs_[kind_]; }
    int CurrentTokenKind() const override { return kind_; }
    int CurrentTokenStart() const override { return static_cast<int>(start_); }
    int CurrentTokenLength() const override { return static_cast<int>(pos_ - start_); }
    void Advance() override {
        start_ = pos_;
        if (pos_ >= line_.size()) {
            kind_ = kEol;
            ended_ = true;
            return;
        }
        const bool blank = IsBlank(line_[pos_]);
        while (pos_ < line_.size() && IsBlank(line_[pos_]) == blank) ++pos_;
        const std::string word = line_.substr(start_, pos_ - start_);
        if (state_ == 1 || word == "(")
            kind_ = kComment;
        else
            kind_ = blank ? kBlank : (word[0] >= 'A' && word[0] <= 'Z') ? kKey : kText;
        if (state_ != 1 && word == "(")
            outer_ = state_, state_ = 1;
        else if (state_ == 1 && word == ")")
            state_ = outer_;
        else if (state_ == 0 && word == "CODE")
            state_ = 2;
        else if (state_ == 2 && word == "RPL")
            state_ = 0;
    }
    void StartLine(const std::string& text, int lineIndex) override {
        ++linesScanned;
        scannedIndexes.push_back(lineIndex);
        log.push_back("start " + std::to_string(lineIndex) + " " + text);
        line_ = text;
        pos_ = start_ = 0;
        ended_ = false;
        Advance();
    }
    void RestoreState(int state) override {
        log.push_back("restore " + std::to_string(state));
        state_ = state & 0xFF;
        outer_ = state >> 8;
    }
    void ResetState() override { state_ = 0, outer_ = 0; }

    TmwHighLightAttributes& Attr(int i) { return attrs_[i]; }
    void ForgetScans() {
        linesScanned = 0;
        scannedIndexes.clear();
        log.clear();
    }

    int linesScanned = 0;
    std::vector<int> scannedIndexes;
    std::vector<std::string> log;

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

    TmwHighLightAttributes attrs_[kCount];
    std::string line_;
    std::size_t pos_ = 0, start_ = 0;
    int kind_ = kEol;
    bool ended_ = true;
    int state_ = 0;
    int outer_ = 0;
};

}  // namespace orbelin::test
