#pragma once
// Our text is 8-bit (one byte a character, Latin-1). Settings files are UTF-8
// so that a person can read and edit them with any modern editor; every byte of
// our text survives the trip into a file and back unchanged.
//
// A file that is not valid UTF-8 (written by hand in an 8-bit editor) is read as
// Latin-1, which loses nothing either. Characters beyond Latin-1 that a person
// typed into a file read back as '?'.

#include <string>
#include <string_view>

namespace orbelin {

std::string Latin1ToUtf8(std::string_view latin1);
std::string Utf8ToLatin1(std::string_view utf8);
bool IsValidUtf8(std::string_view bytes);

// The bytes of a file as UTF-8: byte-order mark removed, Latin-1 converted.
std::string FileTextToUtf8(std::string_view bytes);

// A form of a UTF-8 name in which names that differ only in letter case are
// equal (A-Z and the Latin-1 capitals, as FoldCase in common/CaseFold.h), for
// case-insensitive lookups.
std::string FoldCaseUtf8(std::string_view utf8);

}  // namespace orbelin
