#include "app/CommandLine.h"

#include <ostream>

#include "common/Blanks.h"
#include "common/ProgramVersion.h"

namespace orbelin {

namespace {

// "+LINE" or "+LINE:COLUMN", both from 1, as vi and gedit take them.
bool ParsePlace(const std::string& arg, int& line, int& column) {
    if (arg.size() < 2 || arg[0] != '+') return false;
    long values[2] = {0, 1};
    int count = 0;
    std::size_t i = 1;
    while (count < 2) {
        const std::size_t start = i;
        long value = 0;
        while (i < arg.size() && arg[i] >= '0' && arg[i] <= '9') {
            value = value * 10 + (arg[i] - '0');
            if (value > 1000000000L) return false;
            ++i;
        }
        if (i == start || value < 1) return false;
        values[count++] = value;
        if (i == arg.size()) break;
        if (arg[i] != ':' || count == 2) return false;
        ++i;
    }
    line = static_cast<int>(values[0]);
    column = static_cast<int>(values[1]);
    return true;
}

}  // namespace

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
            return {TAction::Error, {}, 0, 0, "unknown option '" + arg + "'"};
        } else if (!optionsEnded && !haveFile && arg.size() > 1 && arg[0] == '+') {
            if (!ParsePlace(arg, result.Line, result.Column))
                return {TAction::Error, {}, 0, 0, "'" + arg + "' is no place: +LINE or +LINE:COLUMN, from 1"};
        } else if (haveFile) {
            return {TAction::Error, {}, 0, 0, "only one file, please"};
        } else {
            result.FileName = TFileName(arg);
            haveFile = true;
        }
    }
    if (result.Line > 0 && !haveFile && result.Action == TAction::Run)
        return {TAction::Error, {}, 0, 0, "a place needs a file: +LINE FILE"};
    return result;
}

std::string TCommandLine::HelpText() {
    return std::string(kUsage) +
           "\n\n"
           "Orbelin edits HP48 System RPL source with embedded Saturn assembler.\n"
           "FILE is opened as File > Open would; a FILE that does not exist yet\n"
           "starts an empty document of that name, which Save creates.\n"
           "+LINE or +LINE:COLUMN before FILE puts the caret there.\n\n"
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
           "  F12             Tools > Go to Definition (in the whole library)\n"
           "  Shift+F12       Tools > Find Uses (in the whole library)\n"
           "  Ctrl+Shift+F    Search > Find in Files\n"
           "  Alt+Left        Tools > Back\n"
           "  Alt+Right       Tools > Forward\n"
           "  F9              Tools > Build\n"
           "  Shift+F9        Tools > Stop Build\n"
           "  F8              Tools > Next Error (or the next result, when the\n"
           "                  Results panel was filled last)\n"
           "  Shift+F8        Tools > Previous Error (or result)\n"
           "  Ctrl+E          keyword completion at the caret\n"
           "  Ctrl+N          a line break after the caret (File > New has no key)\n\n"
           "Unsaved edits are kept in $XDG_STATE_HOME/orbelin/recovery (default\n"
           "~/.local/state/orbelin/recovery) until they are saved or given up;\n"
           "after a crash the next start offers them (File > Recover Unsaved Work).\n";
}

std::string CannotOpenDisplayText(const std::string& display, const std::vector<std::string>& platformWarnings,
                                  const std::string& fatalMessage) {
    std::string_view reason = platformWarnings.empty() ? std::string_view(fatalMessage) : platformWarnings.front();
    reason = reason.substr(0, reason.find('\n'));
    reason = Trim(reason, IsBlankOrControl);
    if (display.empty() && reason.starts_with("could not connect to display")) reason = "DISPLAY is not set";
    if (reason.empty()) reason = "no reason given";
    return "orbelin: cannot open the display: " + std::string(reason);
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
