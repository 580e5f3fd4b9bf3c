#pragma once
// The command line of the editor: `orbelin [--help] [--version] [FILE]`.
// It is read before any window exists, so --help, --version and a wrong
// command line work without a display. Qt-free.

#include <iosfwd>
#include <string>
#include <vector>

namespace orbelin {

struct TCommandLine {
    enum class TAction { Run, Help, Version, Error };

    TAction Action = TAction::Run;
    // The file to open (Run); empty for none.
    std::string FileName;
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

// Runs the parts of the command line that need no window. Returns the exit
// code when the program is to end now, or -1 when it is to start with
// commandLine.FileName.
int RunCommandLine(const TCommandLine& commandLine, std::ostream& out, std::ostream& err);

}  // namespace orbelin
