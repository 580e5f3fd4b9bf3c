// orbelin-check, the structure check as a program: its findings are those of
// Tools > Check Structure on the same text, printed as FILE:LINE:COLUMN: MESSAGE,
// and its exit status tells balanced (0), problem (1) and failure (2) apart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "editor/TmwCustomEdit.h"
#include "structure/StructureCommands.h"

#ifdef ORBELIN_CHECK_EXE

namespace orbelin {
namespace {

using testing::ReadBytes;
using testing::TTempFolder;
using testing::WriteBytes;

struct TRun {
    int status;
    std::string out;
    std::string err;
};

class CheckProgram : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        WriteBytes(dir.Path() / name, text);
        return name;
    }
    // Runs the program in the test's folder, with data folders of its own (no
    // keyword files from the machine).
    TRun Run(const std::string& args) {
        const std::string d = dir.Path().string();
        const std::string command = "cd '" + d + "' && XDG_DATA_HOME='" + d + "/home' XDG_DATA_DIRS='" + d +
                                    "/dirs' '" ORBELIN_CHECK_EXE "' " + args + " >out.txt 2>err.txt </dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(dir.Path() / "out.txt"),
                ReadBytes(dir.Path() / "err.txt")};
    }
    // What Tools > Check Structure finds in the text, as orbelin-check prints it
    // for a file of that name: "" when the text is balanced.
    static std::string InProgram(const std::string& name, const std::string& text) {
        TktRPLsyn syn;
        TmwCustomEdit editor;
        editor.SetHighLighter(&syn);
        editor.LoadFromBytes(text);
        TRecordingMessageSink messages;
        TStructureCommands(editor, messages).CheckStructure();
        editor.SetHighLighter(nullptr);
        EXPECT_EQ(messages.messages.size(), 1u);
        const std::string message = messages.messages.empty() ? "" : messages.messages[0];
        if (message.rfind("The structure is balanced", 0) == 0) return "";
        // "Line 12: text", the problem selected from its first column.
        const std::string prefix = "Line " + std::to_string(editor.BlockBegin().y) + ": ";
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
        return name + ":" + std::to_string(editor.BlockBegin().y) + ":" + std::to_string(editor.BlockBegin().x) +
               ": " + message.substr(prefix.size()) + "\n";
    }

    TTempFolder dir{"orbelin-check"};
};

std::string Fixture(const char* name) { return ReadBytes(std::string(ORBELIN_STRUCTURE_DATA "/") + name); }

TEST_F(CheckProgram, BalancedSourcesPassInSilence) {
    Write("menu.s", Fixture("menu.s"));
    Write("crlf.s", Fixture("crlf.s"));
    const TRun run = Run("menu.s crlf.s");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

// Each closer taken out of a balanced source in turn (every ";", "}" and
// "ENDCODE" that stands as a word, in code, comments and strings alike): the
// program says what the editor's check says, at the same place.
TEST_F(CheckProgram, FindsWhatTheEditorFindsWhenACloserIsTakenOut) {
    for (const char* fixture : {"menu.s", "crlf.s"}) {
        const std::string text = Fixture(fixture);
        const std::regex closer(R"((^|[ \t])(;|\}|ENDCODE|ENDMACRO|RPL)(?=[ \t\r\n]|$))");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), closer); it != std::sregex_iterator(); ++it) {
            const std::size_t at = static_cast<std::size_t>(it->position(2));
            const std::string changed = text.substr(0, at) + text.substr(at + it->length(2));
            SCOPED_TRACE(std::string(fixture) + ": " + it->str(2) + " at byte " + std::to_string(at));
            Write("doc.s", changed);
            const std::string expected = InProgram("doc.s", changed);
            const TRun run = Run("doc.s");
            EXPECT_EQ(run.out, expected);
            EXPECT_EQ(run.status, expected.empty() ? 0 : 1);
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(CheckProgram, ReportsEachProblemInGnuStyle) {
    const struct {
        const char* what;
        std::string text;
        std::string out;
    } cases[] = {
        {"a missing ;", "::\n  :: DUP\n  { ONE }\n;\n", "doc.s:1:1: '::' is never closed.\n"},
        {"a missing }", ":: { ONE { TWO } ;\n", "doc.s:1:18: ';' cannot close '{' opened at line 1.\n"},
        {"a missing ENDCODE", "::\n CODE\n  A=0 W\n;\n", "doc.s:2:2: 'CODE' is never closed.\n"},
        {"a stray ENDCODE, CR-only lines", ":: ;\r\tENDCODE\r", "doc.s:2:2: 'ENDCODE' without 'CODE'.\n"},
        {"after a NUL nothing counts", std::string(":: ;\n\0;\n", 8), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("doc.s", c.text);
        const TRun run = Run("doc.s");
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, c.out.empty() ? 0 : 1);
        EXPECT_EQ(run.out, InProgram("doc.s", c.text));
    }
}

TEST_F(CheckProgram, ExitStatusOfSeveralFilesIsTheWorst) {
    Write("good.s", ":: ;\n");
    Write("bad.s", ":: ;\n}\n");
    ::mkfifo((dir.Path() / "fifo.s").c_str(), 0600);
    const struct {
        const char* args;
        int status;
        const char* out;
        const char* err;  // the start of stderr
    } cases[] = {
        {"good.s good.s", 0, "", ""},
        {"good.s bad.s good.s", 1, "bad.s:2:1: '}' closes nothing.\n", ""},
        {"bad.s missing.s good.s", 2, "bad.s:2:1: '}' closes nothing.\n", "orbelin-check: Cannot open file missing.s. No such file or directory\n"},
        {"fifo.s", 2, "", "orbelin-check: Cannot open file fifo.s. It is a pipe (FIFO), not a regular file\n"},
        {".", 2, "", "orbelin-check: Cannot open file .. It is a folder"},
        {"-- -x.s", 2, "", "orbelin-check: Cannot open file -x.s. No such file or directory\n"},
        {"good.s/x.s", 2, "", "orbelin-check: Cannot open file good.s/x.s. Not a directory\n"},
        {"", 2, "", "orbelin-check: no file given\nusage: orbelin-check "},
        {"--bogus good.s", 2, "", "orbelin-check: unknown option '--bogus'\n"},
        {"good.s --rpl-keys", 2, "", "orbelin-check: --rpl-keys needs a value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const TRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
}

TEST_F(CheckProgram, KeywordFilesAreReadAsTheEditorReadsThemAndChangeNothing) {
    Write("doc.s", ":: DUP { } ;\n");
    Write("rplkeys.tok", "DUP\n::\n;\n");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"doc.s", ""},  // found in the current folder; the other one is not there: no word
        {"--rpl-keys rplkeys.tok --asm-keys none.tok doc.s", "File none.tok not Found!\n"},
        {"--rpl-keys /dev/null doc.s", "orbelin-check: Cannot open file /dev/null. It is a device, not a regular file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const TRun run = Run(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(CheckProgram, HelpAndVersion) {
    const TRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: orbelin-check [--rpl-keys FILE] [--asm-keys FILE] FILE...\n", 0), 0u);
    EXPECT_NE(help.out.find("FILE:LINE:COLUMN: MESSAGE"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const TRun version = Run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "orbelin-check (Orbelin) 1.0\n");
}

}  // namespace
}  // namespace orbelin

#endif
