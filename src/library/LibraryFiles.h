#pragma once
// Which files make up a library, and how they are named: the source files of
// a folder (by their extension, in any case), the file an INCLUDE line names,
// and the stat identity that tells whether a file changed since it was read.
// POSIX, no Qt.

#include <string>
#include <string_view>
#include <vector>

#include "recovery/FileIdentity.h"

namespace orbelin {

// The extensions of System RPL and assembler sources and headers, without
// the dot: "s", "sou", "hp", "h", "a", "asm".
const std::vector<std::string>& LibraryExtensions();

// Whether a file name ends with one of them, in any case ("MAIN.S", "lib.Hp").
bool IsLibraryFileName(std::string_view name);

// The identity of the regular file path names now (links followed); Exists is
// false when there is none, or it is a folder, a FIFO, a device or a socket.
TFileStamp RegularFileStamp(const std::string& path);

// path made absolute (against the working folder) with "." and ".." taken out;
// the name the library knows a file by. "" stays "".
std::string LibraryPath(const std::string& path);

// The folder of an absolute path ("/a/b.s" -> "/a").
std::string FolderOf(const std::string& path);

// The library files of a folder (regular files only, links followed; not its
// subfolders), as library paths in byte order. Nothing when it cannot be read.
std::vector<std::string> LibraryFilesIn(const std::string& folder);

// The file an INCLUDE line names: name taken relative to the folder of the
// including file, then to the document's folder (an absolute name as it is);
// the first that is a regular file, as a library path. "" when neither is.
std::string ResolveInclude(std::string_view name, const std::string& includingFile, const std::string& documentFolder);

}  // namespace orbelin
