#pragma once
// Reading and writing a document's file as raw bytes. The conversion between
// bytes and lines belongs to the editor; this is only about getting the bytes
// to and from the disk without ever losing the user's previous copy.

#include <stdexcept>
#include <string>

#include <QString>

#include "highlighter/HighlighterErrors.h"  // EFOpenError, "Cannot open file %s"

namespace orbelin {

class EFCreateError : public std::runtime_error {
public:
    explicit EFCreateError(const std::string& fileName) : std::runtime_error("Cannot create file " + fileName) {}
};

class EWriteError : public std::runtime_error {
public:
    EWriteError() : std::runtime_error("Stream write error") {}
};

// The whole file. Throws EFOpenError when it cannot be opened or read.
std::string ReadDocumentFile(const QString& fileName);

// Writes the bytes to a new file beside the target and puts it in the target's
// place only once it is complete, so a failure part-way (full disk, quota, a
// crash) leaves the previous file as it was. The file keeps its permissions, and
// a symbolic link stays a link: the file it names is the one replaced.
// Throws EFCreateError when the file cannot be created (or an existing one may
// not be written), EWriteError when writing stops part-way.
void WriteDocumentFile(const QString& fileName, const std::string& bytes);

// The file that writing to fileName really replaces: symbolic links followed,
// also a link whose target does not exist yet.
QString ResolveSaveTarget(const QString& fileName);

}  // namespace orbelin
