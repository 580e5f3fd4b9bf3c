#pragma once
// Turning the build command the user typed into the command line that /bin/sh
// runs: the placeholders %f (the file's full path), %d (its folder), %n (its
// name without extension) and %% (a percent sign) are replaced by the file's
// names, quoted for the shell so that each stays one word whatever it holds
// (blanks, quotes, $, backticks, newlines). The quoting follows the quotes the
// user typed around a placeholder: outside quotes, inside '...' and inside
// "..." the name still reaches the program exactly. Any other % stays as typed.
//
// Nothing here reads the command from anywhere: the caller hands over what the
// user typed in the build settings.

#include <filesystem>
#include <string>
#include <string_view>

namespace orbelin {

// The name of the structure checker that the default command runs.
inline constexpr const char* kCheckerName = "orbelin-check";
// The command of a folder that has no settings yet.
inline constexpr const char* kDefaultBuildCommand = "orbelin-check %f";

// text as one shell word: in single quotes, each ' written as '\''.
std::string ShellQuote(std::string_view text);

// The command with its placeholders replaced by the names of filePath.
std::string ExpandPlaceholders(std::string_view command, const std::string& filePath);

// When the command's first word is orbelin-check and programFolder holds an
// executable of that name, that word becomes its quoted full path, so that a
// build tree and an installed copy each run their own checker; otherwise the
// command is unchanged (the shell finds the word on PATH).
std::string ResolveChecker(const std::string& command, const std::filesystem::path& programFolder);

}  // namespace orbelin
