#pragma once
// The exception of find and replace: misuse the user should be told about
// ("There is no selected text", a find/replace component without an editor...).
// Nothing in the search layer catches it; it travels up to the application's
// error box like every other failure.

#include <stdexcept>
#include <string>

namespace orbelin {

class ETextFinder : public std::runtime_error {
public:
    explicit ETextFinder(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace orbelin
