#pragma once
// The command line of the editor: `orbelin [--help] [--version] [FILE]`.
// It is read before any window exists, so --help, --version and a wrong
// command line work without a display. Qt-free.

#include <iosfwd>
#include <string>
#include <vector>

#include "common/FileName.h"

namespace orbelin {

struct TCommandLine {
    enum class TAction { Run, Help, Version, Error };

    TAction Action = TAction::Run;
    // The file to open (Run); empty for none.
    TFileName FileName;
    // What is wrong (Error): one line, without the program's name.
    std::string Problem;

    // args without the program's name. "--" ends the options.
    static TCommandLine Parse(const std::vector<std::string>& args);

    static constexpr int kUsageExitCode = 2;
    static constexpr const char* kUsage = "usage: orbelin [--help] [--version] [FILE]";
    // The whole --help text, ending in a line break.
    static std::string HelpText();
    // "Orbelin <version>".
    static std::string VersionText();
};

// The one line said on standard error when no window can be shown (exit code
// kNoDisplayExitCode): "orbelin: cannot open the display: <reason>". The reason
// is the toolkit's first complaint about its display connection, or, when
// there is none, the first line of its final error; with DISPLAY empty, a
// refused connection is "DISPLAY is not set".
std::string CannotOpenDisplayText(const std::string& display, const std::vector<std::string>& platformWarnings,
                                  const std::string& fatalMessage);
inline constexpr int kNoDisplayExitCode = 1;

// Runs the parts of the command line that need no window. Returns the exit
// code when the program is to end now, or -1 when it is to start with
// commandLine.FileName.
int RunCommandLine(const TCommandLine& commandLine, std::ostream& out, std::ostream& err);

}  // namespace orbelin
