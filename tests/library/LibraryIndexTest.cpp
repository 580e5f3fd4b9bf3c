// The library's index: which files make up a document's library (its folder's
// sources and every file INCLUDE lines name, through includes of includes),
// the definitions and uses across them, and how the index follows files that
// change, appear and go, and the document's own unsaved text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "library/LibraryFiles.h"
#include "library/LibraryIndex.h"
#include "structure/EditorTokenSource.h"
#include "StopAtStep.h"
#include "TempFolder.h"

namespace orbelin {
namespace {

namespace fs = std::filesystem;
using test::TStopAtStep;

// Each test gets a fresh temporary folder and an index with no document set.
class LibraryIndexTest : public ::testing::Test {
protected:
    // Names a file of the temporary folder in the form LibraryPath gives, so it can be compared
    // with the paths the index returns.
    std::string P(const std::string& name) const { return LibraryPath((folder.Path() / name).string()); }
    // Writes a file and makes sure its stat identity differs from any earlier one.
    void Write(const std::string& name, const std::string& text) {
        const fs::path path = folder.Path() / name;
        const bool existed = fs::exists(path);
        // The old write time is kept so the new one can be set a second past it; two writes within
        // the file system's time resolution then still count as a change.
        const auto before = existed ? fs::last_write_time(path) : fs::file_time_type{};
        testing::WriteBytes(path, text);
        if (existed) fs::last_write_time(path, before + std::chrono::seconds(1));
    }
    // The library's files, named relative to the folder.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        const std::string prefix = P("") + "/";
        // Files in the folder lose the folder prefix; files outside it, such as a parent folder's
        // header, keep their full path.
        for (const std::string& f : index.Files()) names.push_back(f.rfind(prefix, 0) == 0 ? f.substr(prefix.size()) : f);
        return names;
    }
    // "file:line" for each definition, using the file's name only.
    std::vector<std::string> Where(const std::vector<TLibraryDefinition>& definitions) const {
        std::vector<std::string> places;
        for (const TLibraryDefinition& d : definitions)
            places.push_back(fs::path(d.File).filename().string() + ":" + std::to_string(d.Definition.Line));
        return places;
    }
    // "file:line:column" for each use, with " def" added when the place is the definition itself.
    std::vector<std::string> Where(const std::vector<TLibraryPlace>& uses) const {
        std::vector<std::string> places;
        for (const TLibraryPlace& u : uses)
            places.push_back(fs::path(u.File).filename().string() + ":" + std::to_string(u.Line) + ":" +
                             std::to_string(u.Column) + (u.Definition ? " def" : ""));
        return places;
    }
    // Sets the document and reads its library at once, so the tests start from an index that is up
    // to date.
    void Open(const std::string& name) {
        index.SetDocument(P(name));
        index.Update();
    }

    testing::TTempFolder folder{"orbelin-library"};
    TLibraryIndex index;
};

TEST_F(LibraryIndexTest, TheLibraryIsTheFolderAndWhatItIncludes) {
    struct TCase {
        const char* what;
        std::map<std::string, std::string> files;
        const char* document;
        std::vector<std::string> library;
    };
    // Each case lists the files to write, the document, and the library it must give. The expected
    // names put the document first and the rest in byte order of their paths.
    const TCase cases[] = {
        {"the folder's sources in any case, not other files nor subfolders",
         {{"main.s", ""}, {"B.SOU", ""}, {"c.Hp", ""}, {"d.h", ""}, {"e.A", ""}, {"f.asm", ""}, {"notes.txt", ""},
          {"sub/deep.s", ""}, {"s", ""}},
         "main.s",
         {"main.s", "B.SOU", "c.Hp", "d.h", "e.A", "f.asm"}},
        {"a document of another kind is in its own library",
         {{"notes.txt", "INCLUDE x.h"}, {"other/x.h", ""}, {"x.h", ""}, {"y.s", ""}},
         "notes.txt",
         {"notes.txt", "x.h", "y.s"}},
        {"relative to the including file, nested",
         {{"main.s", "INCLUDE inc/a.h"}, {"inc/a.h", "INCLUDE b.h"}, {"inc/b.h", "INCLUDE ../../outside.h"},
          {"../outside.h", ""}},
         "main.s",
         {"main.s", "../outside.h", "inc/a.h", "inc/b.h"}},
        {"then relative to the document's folder",
         {{"main.s", "INCLUDE inc/a.h"}, {"inc/a.h", "INCLUDE top.hp"}, {"top.hp", ""}},
         "main.s",
         {"main.s", "inc/a.h", "top.hp"}},
        {"a missing file is passed over",
         {{"main.s", "INCLUDE none.h\r\nINCLUDE inc/there.h"}, {"inc/there.h", ""}},
         "main.s",
         {"main.s", "inc/there.h"}},
        {"include cycles end",
         {{"main.s", "INCLUDE inc/x.h"}, {"inc/x.h", "INCLUDE y.h"}, {"inc/y.h", "INCLUDE x.h\r\nINCLUDE ../main.s"}},
         "main.s",
         {"main.s", "inc/x.h", "inc/y.h"}},
        {"a header included twice is there once",
         {{"a.s", "INCLUDE inc/common.h"}, {"b.s", "INCLUDE inc/common.h\r\nINCLUDE ./inc/../inc/common.h"},
          {"inc/common.h", ""}},
         "a.s",
         {"a.s", "b.s", "inc/common.h"}},
        {"INCLUDE in a comment or a string names nothing",
         {{"main.s", "( INCLUDE inc/a.h )\r\n\"INCLUDE inc/b.h\"\r\n* INCLUDE inc/c.h"},
          {"inc/a.h", ""}, {"inc/b.h", ""}, {"inc/c.h", ""}},
         "main.s",
         {"main.s"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes under a "top" subfolder of its own temporary folder, so an include of
        // ../outside.h stays inside that temporary folder.
        testing::TTempFolder root("orbelin-library");
        const fs::path top = root.Path() / "top";
        // WriteBytes also makes the subfolders that names such as sub/deep.s and inc/a.h need.
        for (const auto& [name, text] : c.files) testing::WriteBytes(top / name, text);
        TLibraryIndex library;
        library.SetDocument((top / c.document).string());
        library.Update();
        std::vector<std::string> names;
        for (const std::string& f : library.Files())
            names.push_back(fs::path(f).lexically_relative(LibraryPath(top.string())).string());
        EXPECT_EQ(names, c.library);
    }
}

TEST_F(LibraryIndexTest, DefinitionsAndUsesAcrossFiles) {
    // Helper is defined in other.s and used in main.s and lib.h. Shared is defined in lib.h and
    // used in main.s. The comment in other.s and the string in lib.h each hold a word that must
    // not count.
    Write("main.s", "INCLUDE inc/lib.h\r\nxNAME Main ( -> )\r\n:: Helper Shared ;\r\n");
    Write("other.s", "NULLNAME Helper ( ob -> )\r\n:: DROP ;\r\n( Shared in a comment )\r\n");
    Write("inc/lib.h", "DEFINE Shared ONE\r\n\"Shared in a string\" Helper\r\n");
    Open("main.s");
    // Only the NULLNAME line in other.s defines Helper; the index keeps its comment as well.
    EXPECT_EQ(Where(index.DefinitionsOf("Helper")), std::vector<std::string>{"other.s:1"});
    EXPECT_EQ(index.DefinitionsOf("Helper")[0].Definition.Comment, "( ob -> )");
    EXPECT_EQ(Where(index.DefinitionsOf("Shared")), std::vector<std::string>{"lib.h:1"});
    // The definition first, then the uses in the order of the files.
    EXPECT_EQ(Where(index.UsesOf("Helper")),
              (std::vector<std::string>{"other.s:1:10 def", "main.s:3:4", "lib.h:2:22"}));
    // Shared's definition is lib.h:1:8 ("DEFINE " is 7 bytes). Its use is main.s:3:11, after "::
    // Helper ". The mention in other.s's comment is not listed.
    EXPECT_EQ(Where(index.UsesOf("Shared")), (std::vector<std::string>{"lib.h:1:8 def", "main.s:3:11"}));
    EXPECT_EQ(Where(index.AllDefinitions()), (std::vector<std::string>{"main.s:2", "lib.h:1", "other.s:1"}));
    std::vector<std::string> names;
    for (const TLibraryDefinition& d : index.Names()) names.push_back(d.Definition.Name);
    // Names gives one entry for each defined name, in name order.
    EXPECT_EQ(names, (std::vector<std::string>{"Helper", "Main", "Shared"}));
    // DROP is used but never defined, so it has no definitions.
    EXPECT_TRUE(index.DefinitionsOf("DROP").empty());
}

TEST_F(LibraryIndexTest, SeveralDefinitionsOfANameAreAllThere) {
    // Three definitions of one name across two files, with the document b.s holding two of them.
    Write("a.s", "NULLNAME Twice ( a )\r\n");
    Write("b.s", "NULLNAME Twice ( b )\r\nNULLNAME Twice ( b2 )\r\n");
    Open("b.s");
    // The document's definitions come first, in line order, then those of the other file.
    EXPECT_EQ(Where(index.DefinitionsOf("Twice")), (std::vector<std::string>{"b.s:1", "b.s:2", "a.s:1"}));
    EXPECT_EQ(Where(index.Names()), std::vector<std::string>{"b.s:1"}) << "the first, the document's first";
}

// Update returns how many files it read. Each step below changes some files and checks that only
// those are read again.
TEST_F(LibraryIndexTest, FilesThatChangeAppearAndGoAreReadAgainAlone) {
    Write("main.s", ":: Helper ;\r\n");
    Write("a.s", "NULLNAME Helper\r\n");
    Write("b.s", "NULLNAME Other\r\n");
    Open("main.s");
    // Open has already read everything, so a second Update reads nothing.
    EXPECT_EQ(index.Update(), 0) << "nothing changed, nothing read";

    // Changed: that file alone is read again.
    Write("a.s", "\r\nNULLNAME Helper\r\n");
    // Stale lists the files whose stat no longer matches what was read, without reading them.
    EXPECT_EQ(index.Stale(), std::vector<std::string>{P("a.s")});
    EXPECT_EQ(index.Update(), 1);
    EXPECT_EQ(Where(index.DefinitionsOf("Helper")), std::vector<std::string>{"a.s:2"});

    // A definition moved to another file.
    Write("a.s", "\r\n");
    Write("b.s", "NULLNAME Other\r\nNULLNAME Helper\r\n");
    // Both changed files are read again; Helper's definition now shows only where it moved to.
    EXPECT_EQ(index.Update(), 2);
    EXPECT_EQ(Where(index.DefinitionsOf("Helper")), std::vector<std::string>{"b.s:2"});

    // Added, with what it includes.
    Write("c.s", "INCLUDE inc/new.h\r\n:: Helper ;\r\n");
    Write("inc/new.h", ":: Helper ;\r\n");
    // The new file and the header it includes are the two files read.
    EXPECT_EQ(index.Update(), 2);
    EXPECT_EQ(Files(), (std::vector<std::string>{"main.s", "a.s", "b.s", "c.s", "inc/new.h"}));
    EXPECT_EQ(Where(index.UsesOf("Helper")),
              (std::vector<std::string>{"b.s:2:10 def", "main.s:1:4", "c.s:2:4", "new.h:1:4"}));

    // Removed: it goes, and so does what only it included.
    fs::remove(folder.Path() / "c.s");
    // Nothing is read when a file goes. inc/new.h leaves the library with c.s, since only c.s
    // included it, and their uses of Helper go with them.
    EXPECT_EQ(index.Update(), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"main.s", "a.s", "b.s"}));
    EXPECT_EQ(Where(index.UsesOf("Helper")), (std::vector<std::string>{"b.s:2:10 def", "main.s:1:4"}));
}

TEST_F(LibraryIndexTest, TheDocumentsUnsavedTextWinsOverItsFile) {
    Write("main.s", "NULLNAME OnDisk\r\n");
    Write("other.s", ":: OnDisk InEditor ;\r\n");
    Open("main.s");
    EXPECT_EQ(Where(index.DefinitionsOf("OnDisk")), std::vector<std::string>{"main.s:1"});

    TLinesTokenSource edited({"INCLUDE inc/h.h", "", "NULLNAME InEditor"});
    Write("inc/h.h", "NULLNAME FromHeader\r\n");
    // A shard built from the editor's lines replaces the document's file at once, before any
    // Update. OnDisk, defined only in the saved file, is gone.
    index.SetDocumentShard(BuildShard(edited));
    EXPECT_EQ(Where(index.DefinitionsOf("InEditor")), std::vector<std::string>{"main.s:3"}) << "before any Update";
    EXPECT_TRUE(index.DefinitionsOf("OnDisk").empty());
    // The includes of the unsaved text are followed only when Update runs.
    index.Update();
    EXPECT_EQ(Where(index.DefinitionsOf("FromHeader")), std::vector<std::string>{"h.h:1"}) << "its includes count";
    Write("main.s", "NULLNAME SavedLater\r\n");
    index.Update();
    // While a shard is set, a newer save of the document's file is not read.
    EXPECT_TRUE(index.DefinitionsOf("SavedLater").empty()) << "the editor's text still wins";
    EXPECT_EQ(Where(index.DefinitionsOf("InEditor")), std::vector<std::string>{"main.s:3"});

    // Clearing the shard makes the index read the file again. FromHeader goes, because only the
    // unsaved text included h.h.
    index.SetDocumentShard(nullptr);  // the text is the file's again
    index.Update();
    EXPECT_EQ(Where(index.DefinitionsOf("SavedLater")), std::vector<std::string>{"main.s:1"});
    EXPECT_TRUE(index.DefinitionsOf("FromHeader").empty());
}

TEST_F(LibraryIndexTest, AnUntitledDocumentIsItsOwnLibrary) {
    Write("a.s", "NULLNAME Elsewhere\r\n");
    // An empty path is an untitled document.
    index.SetDocument("");
    TLinesTokenSource text({"NULLNAME Here", "INCLUDE a.s", ":: Here ;"});
    index.SetDocumentShard(BuildShard(text));
    // An untitled document has no folder, so Update reads nothing, not even the a.s its text
    // includes. Its library is only the text itself, with the name "".
    EXPECT_EQ(index.Update(), 0);
    EXPECT_EQ(index.Files(), std::vector<std::string>{""});
    EXPECT_EQ(Where(index.UsesOf("Here")), (std::vector<std::string>{":1:10 def", ":3:4"}));
    EXPECT_TRUE(index.DefinitionsOf("Elsewhere").empty());
    // The INCLUDE line of an untitled text names no file the index can return.
    EXPECT_EQ(index.IncludeAt("", 2, 9), "");
}

// IncludeAt returns the full path of the file named by an INCLUDE line when the given line and
// column fall on that name. It returns "" otherwise.
TEST_F(LibraryIndexTest, TheFileNameOfAnIncludeLine) {
    Write("main.s", "INCLUDE inc/a.h\r\n  INCLUDE none.h\r\n");
    Write("inc/a.h", "INCLUDE b.h\r\n");
    Write("inc/b.h", "");
    Open("main.s");
    struct TCase {
        std::string file;
        int line, column;
        std::string target;
    };
    const TCase cases[] = {
        {P("main.s"), 1, 9, P("inc/a.h")},       // on its first byte
        {P("main.s"), 1, 16, P("inc/a.h")},      // directly after it
        {P("main.s"), 1, 3, ""},                 // on INCLUDE
        {P("main.s"), 2, 12, ""},                // a file that is not there
        {P("inc/a.h"), 1, 10, P("inc/b.h")},     // in another file of the library
        {P("inc/b.h"), 1, 1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + ":" + std::to_string(c.column));
        EXPECT_EQ(index.IncludeAt(c.file, c.line, c.column), c.target);
    }
}

// An unreadable file, a FIFO and a folder, all with a source extension, are each left out without
// stopping the update.
TEST_F(LibraryIndexTest, UnreadableFilesFifosAndFoldersArePassedOver) {
    Write("main.s", "NULLNAME Main\r\n");
    Write("locked.s", "NULLNAME Locked\r\n");
    ::chmod((folder.Path() / "locked.s").c_str(), 0);
    ASSERT_EQ(::mkfifo((folder.Path() / "pipe.s").c_str(), 0600), 0);
    fs::create_directory(folder.Path() / "folder.s");
    Open("main.s");
    EXPECT_EQ(Where(index.DefinitionsOf("Main")), std::vector<std::string>{"main.s:1"});
    // Run as root, the locked file is readable, so these checks hold only for other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(Files(), std::vector<std::string>{"main.s"});
        // A file that could not be read is not stale until it changes.
        EXPECT_TRUE(index.Stale().empty()) << "not tried again until it changes";
    }
    ::chmod((folder.Path() / "locked.s").c_str(), 0644);
    // Writing it again moves its write time, so the next Update sees it as changed and reads it.
    Write("locked.s", "NULLNAME Locked\r\n");
    index.Update();
    EXPECT_EQ(Where(index.DefinitionsOf("Locked")), std::vector<std::string>{"locked.s:1"});
}

TEST_F(LibraryIndexTest, AnUpdateStoppedKeepsWhatItReadAndGoesOnLater) {
    std::string big;
    // 20000 lines in each of three files make each file take many steps to read. The same lines
    // give 60000 uses of DUP in all.
    for (int i = 0; i < 20000; ++i) big += ":: DUP DROP ;\r\n";
    for (const char* name : {"a.s", "b.s", "c.s"}) Write(name, "NULLNAME In_" + std::string(name) + "\r\n" + big);
    index.SetDocument(P("a.s"));
    // Stopped at step 3, Update throws EWorkCancelled partway through the three files.
    TStopAtStep stop(3);
    EXPECT_THROW(index.Update(&stop), EWorkCancelled);
    EXPECT_TRUE(stop.Ended());
    EXPECT_EQ(stop.Whats, std::vector<std::string>{"Indexing the library..."});
    // Files lists only the files read before the stop; those are kept.
    const std::size_t readBefore = index.Files().size();
    EXPECT_LT(readBefore, 3u);
    // The next Update reads only the files the stopped one had not reached.
    EXPECT_EQ(index.Update(), static_cast<int>(3 - readBefore));
    EXPECT_EQ(Where(index.DefinitionsOf("In_c.s")), std::vector<std::string>{"c.s:1"});
    EXPECT_EQ(index.UsesOf("DUP").size(), 60000u);
}

TEST_F(LibraryIndexTest, MemoryIsWhatTheShardsHold) {
    std::string text;
    // 5000 definitions, each followed by a line using DUP, DROP and the new name, give at least
    // 15000 uses.
    for (int i = 0; i < 5000; ++i) text += "NULLNAME N" + std::to_string(i) + " ( -> )\r\n:: DUP DROP N" + std::to_string(i) + " ;\r\n";
    Write("a.s", text);
    Open("a.s");
    EXPECT_EQ(index.UsesOf("DUP").size(), 5000u);
    // Never the text: well under its size here, where a line is mostly words.
    EXPECT_LT(index.MemoryBytes(), text.size() * 3);
    // The lower bound counts just the 15000 use places, so the index must hold at least those.
    EXPECT_GT(index.MemoryBytes(), 15000 * sizeof(TUsePlace));
}

}  // namespace
}  // namespace orbelin
