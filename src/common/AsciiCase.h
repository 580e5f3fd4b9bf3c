#pragma once
// The case folds of plain ASCII letters. Four folds live in the system, and
// their differences are deliberate:
//   FoldCase (common/CaseFold.h)      A-Z and the Latin-1 capitals to lower
//                                     case: what the user types and reads
//                                     (search, keyword completion);
//   FoldCaseUtf8 (settings/TextEncoding.h)  the same letters in UTF-8 text:
//                                     names in the settings files;
//   AsciiLower (here)                 A-Z only: keywords and the names of
//                                     font styles, which are ASCII by design;
//   AsciiUpper (here)                 a-z only: INI section names and the
//                                     print header's macro names.

namespace orbelin {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace orbelin
