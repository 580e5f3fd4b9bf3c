#pragma once
// The editor's clipboard. The view passes one that talks to the desktop; tests and
// headless callers use TMemoryClipboard. Text is 8-bit, lines joined by CR LF.

#include <string>
#include <string_view>

#include "common/WorkProgress.h"

namespace orbelin {

class TClipboard {
public:
    virtual ~TClipboard() = default;
    virtual bool HasText() const = 0;
    virtual std::string Text() const = 0;
    // The same telling work how a large text's copy goes.
    virtual std::string Text(TWork& work) const {
        (void)work;
        return Text();
    }
    virtual void SetText(std::string_view text) = 0;
    // The same taking the text over where it can, so that a large one is
    // not copied once more.
    virtual void TakeText(std::string&& text) { SetText(text); }
};

class TMemoryClipboard : public TClipboard {
public:
    bool HasText() const override { return hasText_; }
    std::string Text() const override { return text_; }
    void SetText(std::string_view text) override {
        text_.assign(text);
        hasText_ = true;
    }
    void Clear() {
        text_.clear();
        hasText_ = false;
    }

private:
    std::string text_;
    bool hasText_ = false;
};

}  // namespace orbelin
