#include "app/CommandLine.h"

#include <ostream>

#include "common/ProgramVersion.h"

namespace orbelin {

TCommandLine TCommandLine::Parse(const std::vector<std::string>& args) {
    TCommandLine result;
    bool optionsEnded = false;
    bool haveFile = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            if (result.Action == TAction::Run) result.Action = TAction::Help;
        } else if (!optionsEnded && arg == "--version") {
            if (result.Action == TAction::Run) result.Action = TAction::Version;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return {TAction::Error, {}, "unknown option '" + arg + "'"};
        } else if (haveFile) {
            return {TAction::Error, {}, "only one file, please"};
        } else {
            result.FileName = arg;
            haveFile = true;
        }
    }
    return result;
}

std::string TCommandLine::HelpText() {
    return std::string(kUsage) +
           "\n\n"
           "Orbelin edits HP48 System RPL source with embedded Saturn assembler.\n"
           "FILE is opened as File > Open would; a FILE that does not exist yet\n"
           "starts an empty document of that name, which Save creates.\n\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n\n"
           "Building (Tools menu): F9 Build, Shift+F9 Stop Build, F8 Next Error,\n"
           "Shift+F8 Previous Error. The build command of a folder is set in\n"
           "Tools > Build Settings (default: orbelin-check %f); none is ever read\n"
           "from the folder being edited.\n\n"
           "The keyword files rplkeys.tok and asmkeys.tok are looked for in the\n"
           "current folder, then in $XDG_DATA_HOME/orbelin, $XDG_DATA_DIRS/orbelin\n"
           "and the installed share/orbelin.\n";
}

std::string TCommandLine::VersionText() { return std::string("Orbelin ") + kProgramVersion; }

int RunCommandLine(const TCommandLine& commandLine, std::ostream& out, std::ostream& err) {
    switch (commandLine.Action) {
        case TCommandLine::TAction::Help:
            out << TCommandLine::HelpText();
            return out.flush() ? 0 : 1;
        case TCommandLine::TAction::Version:
            out << TCommandLine::VersionText() << '\n';
            return out.flush() ? 0 : 1;
        case TCommandLine::TAction::Error:
            err << "orbelin: " << commandLine.Problem << '\n' << TCommandLine::kUsage << '\n';
            return TCommandLine::kUsageExitCode;
        case TCommandLine::TAction::Run:
            break;
    }
    return -1;
}

}  // namespace orbelin
