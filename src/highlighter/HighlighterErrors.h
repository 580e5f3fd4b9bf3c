#pragma once
// The errors the highlighter raises. They travel up to the application's single
// error box, which shows what() to the user, so the texts are final wording.

#include <stdexcept>
#include <string>

namespace orbelin {

// One object cannot take the contents of another of an unrelated kind.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    static EConvertError CannotAssign(const std::string& sourceClass, const std::string& targetClass) {
        return EConvertError("Cannot assign a " + sourceClass + " to a " + targetClass);
    }
};

// A file exists but could not be opened or read: "Cannot open file %s", and
// when it is known, the reason as a sentence of its own ("Cannot open file
// /dev/zero. It is a device, not a regular file").
class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(const std::string& fileName)
        : std::runtime_error("Cannot open file " + fileName), fileName_(fileName) {}
    EFOpenError(const std::string& fileName, const std::string& reason)
        : std::runtime_error("Cannot open file " + fileName + (reason.empty() ? "" : ". " + reason)),
          fileName_(fileName) {}

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

}  // namespace orbelin
