#pragma once
// Turning the build command the user typed into the command line that /bin/sh
// runs. The placeholders %f (the file's full path), %d (its folder) and %n (its
// name without extension) never put the name's bytes into the command text:
// the names travel in the build's environment (ORBELIN_FILE, ORBELIN_DIR,
// ORBELIN_NAME) and each placeholder becomes a reference to its variable,
// which the shell expands without parsing the value again. So no name, whatever
// it holds (blanks, quotes, $, backticks, ;, newlines, a leading -), runs
// anything or splits into words, in whatever context the placeholder stands.
// %% is a percent sign; any other % stays as typed.
//
// The reference follows the quotes around the placeholder:
// - outside quotes, and inside $( ), backticks or ${ }: "${ORBELIN_FILE}";
// - inside "...": ${ORBELIN_FILE} (the user's quotes already keep it one word);
// - inside '...': the text "${ORBELIN_FILE}", which this shell leaves alone,
//   for a shell that the command runs to expand: sh -c 'wc -l %f' counts the
//   lines of the file. (A name written into a single-quoted text that is not
//   a command gets the reference, not the name.)
// A shell that the command runs with a double-quoted text (sh -c "cat %f")
// gets the name's bytes as part of its command: the outer shell expanded them
// first. Single quotes are the form for nested shells.
//
// Nothing here reads the command from anywhere: the caller hands over what the
// user typed in the build settings.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orbelin {

// The name of the structure checker that the default command runs.
inline constexpr const char* kCheckerName = "orbelin-check";
// The command of a folder that has no settings yet.
inline constexpr const char* kDefaultBuildCommand = "orbelin-check %f";

// The variables the placeholders stand for.
inline constexpr const char* kFileVariable = "ORBELIN_FILE";
inline constexpr const char* kFolderVariable = "ORBELIN_DIR";
inline constexpr const char* kNameVariable = "ORBELIN_NAME";

// Environment entries: name and value, the value the file system's bytes.
using TEnvironment = std::vector<std::pair<std::string, std::string>>;

// text as one shell word: in single quotes, each ' written as '\''.
std::string ShellQuote(std::string_view text);

// The command with its placeholders replaced by references to the variables
// of PlaceholderEnvironment.
std::string ExpandPlaceholders(std::string_view command);

// The values of the placeholders for filePath: its full path, its folder and
// its name without extension, exactly as the bytes of filePath give them.
TEnvironment PlaceholderEnvironment(const std::string& filePath);

// When the command's first word is orbelin-check and programFolder holds an
// executable of that name, that word becomes its quoted full path, so that a
// build tree and an installed copy each run their own checker; otherwise the
// command is unchanged (the shell finds the word on PATH).
std::string ResolveChecker(const std::string& command, const std::filesystem::path& programFolder);

}  // namespace orbelin
