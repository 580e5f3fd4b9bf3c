/*
 * Makes error texts read as sentences in the error box, and turns 8-bit messages into Qt text.
 */
#include "app/ErrorText.h"

#include "editview/QtText.h"

namespace orbelin {

std::string ErrorBoxText(const std::string& text) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        return text + ".";
    return text;
}

QString MessageToQString(const std::string& text) { return Utf8OrLatin1(text); }

}  // namespace orbelin
