/*
 * Turns the program's arguments into one action and carries out the actions that need no window.
 * Parse walks the arguments once and yields Run, Help, Version or Error. RunCommandLine then
 * prints help, the version or the problem and returns an exit code, or -1 for Run, so that the
 * caller goes on to open TCommandLine's FileName. CannotOpenDisplayText builds the one line
 * printed when the display cannot be opened.
 */
#include "app/CommandLine.h"

#include <ostream>

#include "common/Blanks.h"
#include "common/ProgramVersion.h"

namespace orbelin {

// Works as a single pass with no backtracking. Any unknown option or second file returns Error at
// once and drops whatever was gathered before it, so ["--help", "-x"] gives Error.
TCommandLine TCommandLine::Parse(const std::vector<std::string>& args) {
    TCommandLine result;
    bool optionsEnded = false;
    bool haveFile = false;
    for (const std::string& arg : args) {
        // Only the first "--" ends the options. After it, every argument, even "--help" or "-x",
        // is taken as the file name.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            // The first of --help and --version wins. ["--version", "--help"] stays Version, and
            // so does a repeat of either.
            if (result.Action == TAction::Run) result.Action = TAction::Help;
        } else if (!optionsEnded && arg == "--version") {
            if (result.Action == TAction::Run) result.Action = TAction::Version;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return {TAction::Error, {}, "unknown option '" + arg + "'"};
        } else if (haveFile) {
            return {TAction::Error, {}, "only one file, please"};
        } else {
            result.FileName = TFileName(arg);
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
           "The build command of a folder is set in Tools > Build Settings\n"
           "(default: orbelin-check %f; a folder without its own uses those of the\n"
           "nearest folder above); none is ever read from the folder being edited.\n"
           "%f, %d and %n stand for the file, its folder and its name, passed in\n"
           "ORBELIN_FILE, ORBELIN_DIR and ORBELIN_NAME.\n\n"
           "The keyword files rplkeys.tok and asmkeys.tok are looked for in the\n"
           "current folder, then in $XDG_DATA_HOME/orbelin, $XDG_DATA_DIRS/orbelin\n"
           "and the installed share/orbelin.\n\n"
           "Keys:\n"
           "  Ctrl+O          File > Open\n"
           "  Ctrl+S          File > Save\n"
           "  Ctrl+Shift+S    File > Save As\n"
           "  Ctrl+P          File > Print\n"
           "  Ctrl+Q          File > Exit\n"
           "  Ctrl+Z          Edit > Undo\n"
           "  Ctrl+Shift+Z    Edit > Redo\n"
           "  Ctrl+X          Edit > Cut\n"
           "  Ctrl+C          Edit > Copy\n"
           "  Ctrl+V          Edit > Paste\n"
           "  Ctrl+Shift+I    Edit > Indent\n"
           "  Ctrl+Shift+U    Edit > Unindent\n"
           "  Shift+Tab       unindent the selected lines (Tab types a tab)\n"
           "  Ctrl+G          Edit > Go to Line\n"
           "  Ctrl+F          Search > Find\n"
           "  Ctrl+R          Search > Replace\n"
           "  F3              Search > Search Again\n"
           "  Ctrl+Shift+[    View > Fold\n"
           "  Ctrl+Shift+]    View > Unfold\n"
           "  F7              Tools > Check Structure\n"
           "  Ctrl+Shift+O    Tools > Definitions\n"
           "  F12             Tools > Go to Definition\n"
           "  F9              Tools > Build\n"
           "  Shift+F9        Tools > Stop Build\n"
           "  F8              Tools > Next Error\n"
           "  Shift+F8        Tools > Previous Error\n"
           "  Ctrl+E          keyword completion at the caret\n"
           "  Ctrl+N          a line break after the caret (File > New has no key)\n\n"
           "Unsaved edits are kept in $XDG_STATE_HOME/orbelin/recovery (default\n"
           "~/.local/state/orbelin/recovery) until they are saved or given up;\n"
           "after a crash the next start offers them (File > Recover Unsaved Work).\n";
}

std::string CannotOpenDisplayText(const std::string& display, const std::vector<std::string>& platformWarnings,
                                  const std::string& fatalMessage) {
    // Each platform warning takes the place of the fatal message, and only the first warning is
    // used.
    std::string_view reason = platformWarnings.empty() ? std::string_view(fatalMessage) : platformWarnings.front();
    reason = reason.substr(0, reason.find('\n'));
    // Trimming comes before the prefix test, so a message with leading blanks or control
    // characters still matches below.
    reason = Trim(reason, IsBlankOrControl);
    // The DISPLAY value is checked only for being empty. With DISPLAY set, the toolkit's own text
    // is kept as it is.
    if (display.empty() && reason.starts_with("could not connect to display")) reason = "DISPLAY is not set";
    if (reason.empty()) reason = "no reason given";
    return "orbelin: cannot open the display: " + std::string(reason);
}

std::string TCommandLine::VersionText() { return std::string("Orbelin ") + kProgramVersion; }

int RunCommandLine(const TCommandLine& commandLine, std::ostream& out, std::ostream& err) {
    switch (commandLine.Action) {
        case TCommandLine::TAction::Help:
            out << TCommandLine::HelpText();
            // Exit code 1 reports that the text could not be written, for example to a closed
            // pipe.
            return out.flush() ? 0 : 1;
        case TCommandLine::TAction::Version:
            out << TCommandLine::VersionText() << '\n';
            return out.flush() ? 0 : 1;
        case TCommandLine::TAction::Error:
            // Writes the problem, then the usage line, to the error stream. Nothing is written to
            // out for an error.
            err << "orbelin: " << commandLine.Problem << '\n' << TCommandLine::kUsage << '\n';
            return TCommandLine::kUsageExitCode;
        case TCommandLine::TAction::Run:
            break;
    }
    // -1 is never a real exit code. It tells the caller to go on and start the editor.
    return -1;
}

}  // namespace orbelin
