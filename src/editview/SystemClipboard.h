#pragma once
// The desktop clipboard as the editor core sees it. The document is 8-bit
// Latin-1, so text goes out as Latin-1 and comes in as Latin-1, with every
// character outside Latin-1 turned into "?".

#include <string>
#include <string_view>

#include "editor/Clipboard.h"

class QString;

namespace orbelin {

// Text typed, pasted or dropped into the editor: one byte per character,
// "?" for a character outside Latin-1.
std::string ToLatin1(const QString& text);

class TSystemClipboard : public TClipboard {
public:
    bool HasText() const override;
    std::string Text() const override;
    std::string Text(TWork& work) const override;
    void SetText(std::string_view text) override;
    void TakeText(std::string&& text) override;
};

}  // namespace orbelin
