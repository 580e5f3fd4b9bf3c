#pragma once
// Texts shown in the program's message boxes.

#include <string>

#include <QString>

namespace orbelin {

// The error box shows an error's text as a sentence: a full stop is appended
// when the last character sorts after "." (letters and digits do; a text that
// already ends in ".", "!" or ")" is left alone).
std::string ErrorBoxText(const std::string& text);

// Messages are 8-bit strings. Most are ASCII; those that quote a file name carry
// it in UTF-8, those that quote document text carry Latin-1. Valid UTF-8 is read
// as UTF-8, anything else as Latin-1, so both kinds show as the user typed them.
QString MessageToQString(const std::string& text);

}  // namespace orbelin
