#pragma once
// What a command-line tool says when a file it was given cannot be read: the
// error's text, and for a file that is simply not there (which the readers
// report without a reason) the system's own reason as well:
// "Cannot open file nonexistent.s. No such file or directory".

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "highlighter/HighlighterErrors.h"

namespace orbelin {

inline std::string OpenErrorText(const std::exception& error) {
    const auto* open = dynamic_cast<const EFOpenError*>(&error);
    const std::string text = error.what();
    if (open == nullptr || text != EFOpenError(open->FileName()).what()) return text;
    struct stat st;
    if (open->FileName().empty()) return text + ". " + std::strerror(ENOENT);
    if (::stat(open->FileName().c_str(), &st) == 0) return text;
    return text + ". " + std::strerror(errno);
}

}  // namespace orbelin
