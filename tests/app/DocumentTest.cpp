#include <sys/stat.h>

#include <gtest/gtest.h>

#include "SmallTmpfs.h"
#include "TestFiles.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ScriptedDialogs.h"
#include "app/DocumentFile.h"
#include "app/FileNames.h"
#include "app/TDocument.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {
namespace {

const std::string kAsk = "Save Modified File?";
const std::string kAskCaption = "File Not Saved Yet";



// A document as the main window has it right after start-up: caption
// "Orbelin", no file name, one empty line, nothing modified.
class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() : doc(editor, dialogs, [this](const QString& c) { caption = c; }) { doc.FormCreate(); }

    TFileName Path(const std::string& name) const { return TFileName(dir.path().toStdString() + "/" + name); }
    void Type(const std::string& text) {
        for (char c : text) editor.CommandProcessor(ecChar, c);
    }
    std::string Text() const { return editor.SaveToBytes(); }
    void OpenFile(const TFileName& name) {
        dialogs.openNames.push_back(name);
        doc.Open();
    }

    QTemporaryDir dir;
    TmwCustomEdit editor;
    TScriptedDialogs dialogs;
    QString caption = "Orbelin";
    TDocument doc;
};

// Caption and state after each command (the table of document states).
TEST_F(DocumentTest, CaptionAndFileNameFollowTheCommands) {
    EXPECT_EQ(caption, "Orbelin");
    EXPECT_TRUE(doc.FileName().Empty());

    doc.New();
    EXPECT_EQ(caption, "Noname");
    EXPECT_TRUE(doc.FileName().Empty());

    Put(Path("a.s"), "DUP\r\n");
    OpenFile(Path("a.s"));
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));
    EXPECT_EQ(doc.FileName(), Path("a.s"));
    EXPECT_FALSE(editor.Modified());

    // Save keeps the caption; Save As shows the new name.
    Type("X");
    doc.Save();
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(Slurp(Path("a.s")), "XDUP\r\n");

    dialogs.saveNames.push_back(Path("b.s"));
    doc.SaveAs();
    EXPECT_EQ(caption, DisplayFileName(Path("b.s")));
    EXPECT_EQ(doc.FileName(), Path("b.s"));

    doc.New();
    EXPECT_EQ(caption, "Noname");
    EXPECT_TRUE(doc.FileName().Empty());
    EXPECT_TRUE(dialogs.asks.empty());
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// The open dialog starts with the current file name; the save dialog with the
// name last confirmed in it, empty the first time, and it asks before replacing.
TEST_F(DocumentTest, DialogsStartWithTheirOwnNames) {
    Put(Path("a.s"), "");
    OpenFile(Path("a.s"));
    dialogs.openNames.push_back(std::nullopt);
    doc.Open();
    dialogs.saveNames.push_back(Path("b.s"));
    doc.SaveAs();
    OpenFile(Path("a.s"));
    dialogs.saveNames.push_back(std::nullopt);
    doc.SaveAs();

    ASSERT_EQ(dialogs.openCalls.size(), 3u);
    EXPECT_EQ(dialogs.openCalls[0].title, "Open File");
    EXPECT_EQ(dialogs.openCalls[0].startName, TFileName());
    EXPECT_EQ(dialogs.openCalls[1].startName, Path("a.s"));
    EXPECT_EQ(dialogs.openCalls[2].startName, Path("b.s"));
    ASSERT_EQ(dialogs.saveCalls.size(), 2u);
    EXPECT_EQ(dialogs.saveCalls[0].title, "Save File As");
    EXPECT_EQ(dialogs.saveCalls[0].startName, TFileName());
    EXPECT_TRUE(dialogs.saveCalls[0].confirmOverwrite);
    EXPECT_EQ(dialogs.saveCalls[1].startName, Path("b.s"));
    // The cancelled Save As changed nothing.
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));
}

TEST_F(DocumentTest, SaveWithoutANameIsSaveAs) {
    Type("x");
    dialogs.saveNames.push_back(Path("new.s"));
    doc.Save();
    EXPECT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(Slurp(Path("new.s")), "x\r\n");
    EXPECT_EQ(caption, DisplayFileName(Path("new.s")));
    EXPECT_FALSE(editor.Modified());
}

TEST_F(DocumentTest, NothingModifiedAsksNothing) {
    Put(Path("a.s"), "a\r\n");
    doc.New();
    OpenFile(Path("a.s"));
    EXPECT_TRUE(doc.CloseQuery());
    EXPECT_TRUE(dialogs.asks.empty());
}

// Each answer to "Save Modified File?" and what the pending command does then.
TEST_F(DocumentTest, AskToSaveAnswers) {
    struct {
        const char* name;
        bool named;                      // the document has a file
        TAnswer answer;
        bool saveAs;                     // answer of the Save As dialog, when it shows: a name
        bool goesOn;
        bool savedToFile;
    } cases[] = {
        {"yes, named", true, TAnswer::Yes, {}, true, true},
        {"yes, unnamed, saved as", false, TAnswer::Yes, true, true, true},
        {"yes, unnamed, save as cancelled", false, TAnswer::Yes, false, false, false},
        {"no", true, TAnswer::No, {}, true, false},
        {"cancel", true, TAnswer::Cancel, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TmwCustomEdit ed;
        TScriptedDialogs dlg;
        QString cap = "Orbelin";
        TDocument d(ed, dlg, [&](const QString& s) { cap = s; });
        d.FormCreate();
        const TFileName file = Path(c.named ? "named.s" : "new.s");
        std::filesystem::remove(file.Path());
        if (c.named) {
            Put(file, "old\r\n");
            dlg.openNames.push_back(file);
            d.Open();
        }
        ed.CommandProcessor(ecChar, 'x');
        dlg.answers.push_back(c.answer);
        if (!c.named && c.answer == TAnswer::Yes) dlg.saveNames.push_back(c.saveAs ? std::optional<TFileName>(Path("new.s")) : std::nullopt);

        d.New();

        EXPECT_EQ(dlg.asks.size(), 1u);
        EXPECT_EQ(dlg.asks[0].text, kAsk);
        EXPECT_EQ(dlg.asks[0].caption, kAskCaption);
        EXPECT_EQ(ed.SaveToBytes(), c.goesOn ? "\r\n" : (c.named ? "xold\r\n" : "x\r\n"));
        EXPECT_EQ(cap, c.goesOn ? "Noname" : (c.named ? DisplayFileName(file) : "Orbelin"));
        if (c.savedToFile) {
            EXPECT_EQ(Slurp(file), c.named ? "xold\r\n" : "x\r\n");
        } else {
            EXPECT_EQ(Slurp(file), c.named ? "old\r\n" : "<missing>");
        }
        // Whatever happened to the text, the question comes back until it is saved.
        EXPECT_EQ(ed.Modified(), !c.savedToFile);
        EXPECT_TRUE(dlg.AllAnswersUsed());
    }
}

TEST_F(DocumentTest, NoKeepsAskingOnTheNextCommand) {
    Type("x");
    dialogs.answers = {TAnswer::No, TAnswer::Cancel};
    doc.New();
    EXPECT_EQ(Text(), "\r\n");
    EXPECT_TRUE(editor.Modified());
    EXPECT_FALSE(doc.CloseQuery());  // Exit asks again; Cancel keeps the window
    EXPECT_EQ(dialogs.asks.size(), 2u);
}

TEST_F(DocumentTest, ExitAfterYesAndACancelledSaveAsKeepsTheWindow) {
    Type("work");
    dialogs.answers = {TAnswer::Yes};
    dialogs.saveNames = {std::nullopt};
    EXPECT_FALSE(doc.CloseQuery());
    EXPECT_EQ(Text(), "work\r\n");
    EXPECT_TRUE(editor.Modified());
}

TEST_F(DocumentTest, CancelStopsOpenBeforeItsDialog) {
    Type("x");
    dialogs.answers = {TAnswer::Cancel};
    doc.Open();
    EXPECT_TRUE(dialogs.openCalls.empty());
}

TEST_F(DocumentTest, TypingAndUndoingEverythingStillCountsAsModified) {
    Type("ab");
    editor.Undo();
    editor.Undo();
    EXPECT_EQ(Text(), "\r\n");
    dialogs.answers = {TAnswer::Cancel};
    EXPECT_FALSE(doc.CloseQuery());
}

// The file format, to the byte.
TEST_F(DocumentTest, LoadsAndSavesTheFileFormat) {
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
        std::string saved;
    } cases[] = {
        {"empty file", "", {""}, "\r\n"},
        {"one empty line", "\r\n", {""}, "\r\n"},
        {"mixed breaks", "a\rb\nc", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
        {"no final break", "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"blank lines", "\n\n", {"", ""}, "\r\n\r\n"},
        {"CR LF CR", "a\r\n\r", {"a", ""}, "a\r\n\r\n"},
        {"tabs and 8-bit", "\t:: \xab\xbb\xff\r\n", {"\t:: \xab\xbb\xff"}, "\t:: \xab\xbb\xff\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(Path("in.s"), c.file);
        OpenFile(Path("in.s"));
        ASSERT_EQ(editor.LineCount(), static_cast<int>(c.lines.size()));
        for (int i = 0; i < editor.LineCount(); ++i) EXPECT_EQ(editor.LineText(i + 1), c.lines[i]);
        doc.Save();
        EXPECT_EQ(Slurp(Path("in.s")), c.saved);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DocumentTest, OpenPlacesTheCaretAtTheStartAndForgetsUndo) {
    Type("typed");
    dialogs.answers = {TAnswer::No};
    Put(Path("a.s"), "one\r\ntwo\r\n");
    OpenFile(Path("a.s"));
    EXPECT_EQ(editor.CaretXY(), (TPoint{1, 1}));
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_FALSE(editor.Modified());
}

// A failed open changes nothing, not even the file name a later Save writes to.
TEST_F(DocumentTest, FailedOpenKeepsTheDocument) {
    Put(Path("a.s"), "a\r\n");
    OpenFile(Path("a.s"));
    Type("x");
    dialogs.answers = {TAnswer::No};
    dialogs.openNames = {Path("missing.s")};
    try {
        doc.Open();
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + Path("missing.s").Display());
    }
    EXPECT_EQ(Text(), "xa\r\n");
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));
    EXPECT_EQ(doc.FileName(), Path("a.s"));
    doc.Save();
    EXPECT_EQ(Slurp(Path("a.s")), "xa\r\n");
    EXPECT_FALSE(std::filesystem::exists(Path("missing.s").Path()));
}

TEST_F(DocumentTest, ANulByteIsReportedAndLeavesTheDocumentModified) {
    Put(Path("nul.s"), std::string("ab\r\ncd\0ef\r\ngh\r\n", 15));
    OpenFile(Path("nul.s"));
    EXPECT_EQ(Text(), "ab\r\ncd\r\n");
    EXPECT_EQ(caption, DisplayFileName(Path("nul.s")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], TDocument::NulWarning(Path("nul.s")));
    EXPECT_NE(dialogs.messages[0].find(Path("nul.s").Display()), std::string::npos);
    EXPECT_NE(dialogs.messages[0].find("NUL"), std::string::npos);
    // Closing now asks, so the rest of the file is not thrown away unnoticed.
    dialogs.answers = {TAnswer::Cancel};
    EXPECT_FALSE(doc.CloseQuery());
}

// A long file is read under a progress box; its Cancel leaves the document,
// its file name and caption exactly as they were.
TEST_F(DocumentTest, ALongReadShowsProgressAndCancelKeepsTheDocument) {
    Put(Path("a.s"), "a\r\n");
    OpenFile(Path("a.s"));
    Type("x");
    Put(Path("long.s"), std::string(3 << 20, 'y'));
    doc.ProgressFrom = 2 << 20;
    dialogs.progressAnswers = {true, false};  // cancelled at the second step
    dialogs.answers = {TAnswer::No};
    OpenFile(Path("long.s"));
    EXPECT_EQ(dialogs.progressTexts, std::vector<std::string>{TDocument::ReadingText(Path("long.s"))});
    EXPECT_EQ(dialogs.progressSteps, 2);
    EXPECT_FALSE(dialogs.progressOpen);
    EXPECT_EQ(Text(), "xa\r\n");
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));
    EXPECT_EQ(doc.FileName(), Path("a.s"));

    // Not cancelled: the whole file is the document.
    dialogs.progressScript = [](std::uint64_t, std::uint64_t) { return true; };
    dialogs.answers = {TAnswer::No};
    OpenFile(Path("long.s"));
    EXPECT_EQ(editor.LineCount(), 1);
    EXPECT_EQ(caption, DisplayFileName(Path("long.s")));
    EXPECT_FALSE(editor.Modified());
}

TEST_F(DocumentTest, FailedSaveKeepsTheOldFileAndTheModifiedFlag) {
    Put(Path("a.s"), "old\r\n");
    OpenFile(Path("a.s"));
    editor.SetSelText(std::string(100000, 'x'));
    {
        TFileSizeLimit limit(4096);
        EXPECT_THROW(doc.Save(), EWriteError);
    }
    EXPECT_EQ(Slurp(Path("a.s")), "old\r\n");
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));

    // And inside AskToSave, the failure stops the pending command.
    dialogs.answers = {TAnswer::Yes};
    {
        TFileSizeLimit limit(4096);
        EXPECT_THROW(doc.New(), EWriteError);
    }
    EXPECT_EQ(editor.LineText(1).size(), 100003u);
    EXPECT_EQ(Slurp(Path("a.s")), "old\r\n");
}

TEST_F(DocumentTest, FailedSaveAsKeepsNameAndCaption) {
    Put(Path("a.s"), "a\r\n");
    OpenFile(Path("a.s"));
    Type("x");
    dialogs.saveNames = {Path("no-folder/b.s")};
    EXPECT_THROW(doc.SaveAs(), EFCreateError);
    EXPECT_EQ(doc.FileName(), Path("a.s"));
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));
    EXPECT_TRUE(editor.Modified());
    // The dialog remembers what was typed in it all the same.
    EXPECT_EQ(doc.SaveDialogFileName(), Path("no-folder/b.s"));
}

// The command line's file: an existing one opens as Open would; a name of no
// file gives an empty, unmodified document carrying the full path, which Save
// creates. A relative name is taken from the current folder.
TEST_F(DocumentTest, StartWithOpensOrNamesTheFile) {
    ASSERT_TRUE(Put(Path("a.s"), "DUP\r\nSWAP\r\n"));
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    doc.StartWith(TFileName("a.s"));
    QDir::setCurrent(saved);
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));
    EXPECT_EQ(doc.FileName(), Path("a.s"));
    EXPECT_EQ(Text(), "DUP\r\nSWAP\r\n");
    EXPECT_FALSE(editor.Modified());

    doc.StartWith(Path("new.s"));
    EXPECT_EQ(caption, DisplayFileName(Path("new.s")));
    EXPECT_EQ(Text(), "\r\n");
    EXPECT_FALSE(editor.Modified());
    EXPECT_FALSE(std::filesystem::exists(Path("new.s").Path()));
    Type("X");
    EXPECT_TRUE(doc.Save());
    EXPECT_EQ(Slurp(Path("new.s")), "X\r\n");
    EXPECT_TRUE(dialogs.saveCalls.empty());

    // A folder is no file to edit: the Open error, nothing changed.
    ASSERT_TRUE(std::filesystem::create_directories(Path("sub").Path()));
    EXPECT_THROW(doc.StartWith(Path("sub")), EFOpenError);
    EXPECT_EQ(caption, DisplayFileName(Path("new.s")));
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// File names are bytes: a name that is not UTF-8 opens and saves the file it
// names, and captions and messages show its odd bytes as "\xE9".
TEST_F(DocumentTest, ANameThatIsNotUtf8OpensAndSavesItsOwnFile) {
    const std::string folder = dir.path().toStdString();
    const std::string bytes = folder + "/caf\xE9.s";
    {
        std::ofstream(bytes, std::ios::binary) << "DUP\r\n";
    }
    std::vector<TFileName> used;
    doc.SetOnFileUsed([&](const TFileName& name) { used.push_back(name); });
    const TFileName name(bytes);
    doc.StartWith(name);
    EXPECT_EQ(Text(), "DUP\r\n");
    EXPECT_EQ(caption, dir.path() + "/caf\\xE9.s");
    Type("X");
    EXPECT_TRUE(doc.Save());
    std::ifstream in(bytes, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "XDUP\r\n");
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"caf\xE9.s"});
    ASSERT_EQ(used.size(), 2);
    EXPECT_EQ(used[1].Bytes(), bytes);

    // What the file dialog would hand back for it names no file: said so,
    // nothing opened and nothing created.
    const TFileName shownByTheDialog(folder + "/caf\xEF\xBF\xBD.s");
    dialogs.openNames = {shownByTheDialog};
    EXPECT_THROW(doc.Open(), TDocument::EUnrepresentableName);
    dialogs.saveNames = {shownByTheDialog};
    EXPECT_THROW(doc.SaveAs(), TDocument::EUnrepresentableName);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"caf\xE9.s"});
    EXPECT_EQ(doc.FileName(), name);
    std::filesystem::remove(bytes);  // a name the toolkit cannot remove
}

// Every byte string survives the trip into a QString and back (for the Qt
// widgets that must find a file themselves); the readable form escapes just
// the bytes that are not UTF-8.
TEST(FileNames, BytesSurviveAndReadablyShow) {
    const struct {
        std::string bytes;
        QString shown;
    } cases[] = {
        {"plain.s", "plain.s"},
        {"caf\xC3\xA9.s", QString::fromUtf8("caf\xC3\xA9.s")},
        {"caf\xE9.s", "caf\\xE9.s"},
        {"\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"\xC0\xAF", "\\xC0\\xAF"},              // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
        {"a\xE2\x82", "a\\xE2\\x82"},              // cut short
        {"\xFF\xFE/x", "\\xFF\\xFE/x"},
    };
    for (const auto& c : cases) {
        const TFileName name(c.bytes);
        EXPECT_EQ(FileNameFromQt(FileNameToQt(name)), name) << c.shown.toStdString();
        EXPECT_EQ(DisplayFileName(name), c.shown);
        EXPECT_EQ(name.IsUtf8(), c.shown == FileNameToQt(name));
    }
}

// A file another program deleted between the open and the save comes back
// with the mode it had, not the default for new files.
TEST_F(DocumentTest, AFileDeletedMeanwhileComesBackWithItsMode) {
    ASSERT_TRUE(Put(Path("private.s"), "DUP\r\n"));
    ASSERT_TRUE(QFile::setPermissions(FileNameToQt(Path("private.s")), QFile::ReadOwner | QFile::WriteOwner));
    OpenFile(Path("private.s"));
    ASSERT_TRUE(std::filesystem::remove(Path("private.s").Path()));
    Type("X");
    EXPECT_TRUE(doc.Save());
    EXPECT_EQ(Slurp(Path("private.s")), "XDUP\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(Path("private.s").CStr(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A file chosen elsewhere (recent list, drop) asks about unsaved changes first,
// then opens as Open; a missing one gives the Open error and changes nothing.
TEST_F(DocumentTest, OpenFileAsksFirstThenOpens) {
    ASSERT_TRUE(Put(Path("a.s"), "DUP\r\n"));
    Type("X");
    dialogs.answers = {TAnswer::Cancel};
    doc.OpenFile(Path("a.s"));
    EXPECT_EQ(Text(), "X\r\n");

    dialogs.answers = {TAnswer::No};
    doc.OpenFile(Path("a.s"));
    EXPECT_EQ(Text(), "DUP\r\n");
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));

    EXPECT_THROW(doc.OpenFile(Path("gone.s")), EFOpenError);
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));
    EXPECT_EQ(doc.FileName(), Path("a.s"));
    EXPECT_EQ(dialogs.asks.size(), 2u);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// Every file opened or saved is told, with its full path; failures and a
// name given without opening are not.
TEST_F(DocumentTest, TellsEveryFileOpenedOrSaved) {
    std::vector<TFileName> used;
    doc.SetOnFileUsed([&](const TFileName& name) { used.push_back(name); });
    ASSERT_TRUE(Put(Path("a.s"), "DUP\r\n"));
    OpenFile(Path("a.s"));
    doc.Save();
    dialogs.saveNames = {Path("b.s")};
    doc.SaveAs();
    doc.OpenFile(Path("a.s"));
    EXPECT_THROW(doc.OpenFile(Path("gone.s")), EFOpenError);
    doc.StartWith(Path("new.s"));
    EXPECT_EQ(used, (std::vector<TFileName>{Path("a.s"), Path("a.s"), Path("b.s"), Path("a.s")}));
}

// A document of exactly `size` bytes on disk: one line and its CR LF.
std::string DocumentOfSize(std::size_t size) { return std::string(size - 2, 'n') + "\r\n"; }

// Sizes around the points where buffered writers change what they do: a few
// bytes, one page, a write buffer of 16 KiB.
const std::size_t kSmallSizes[] = {5, 4095, 4097, 16383, 16385};

class SaveOnAFullDisk : public DocumentTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    // What a failed save must leave: the old bytes, the flag, the name, the caption.
    // The error box's text: the failure, the file written, the system's reason.
    void ExpectNothingLost(const TFileName& file, const std::string& old, const std::string& reason,
                           const TFileName& written = {}) {
        EXPECT_EQ(Slurp(file), old);
        EXPECT_TRUE(editor.Modified());
        EXPECT_EQ(doc.FileName(), file);
        EXPECT_EQ(caption, DisplayFileName(file));
        EXPECT_EQ(failure, "Stream write error. " + (written.Empty() ? file : written).Display() + ": " + reason);
    }
    void Edit(std::size_t size) {
        editor.LoadFromOwnedBytes(DocumentOfSize(size));
        editor.SetModified(true);
    }
    template <class Command>
    void ExpectWriteError(Command command) {
        try {
            command();
            ADD_FAILURE() << "saved without an error";
        } catch (const EWriteError& e) {
            failure = e.what();
        }
    }
    std::string failure;
};

// The old file of 6.6 KB on a tmpfs with no room left; saving a document of
// any size fails with the system's reason and changes nothing.
TEST_P(SaveOnAFullDisk, OnATinyTmpfsShowsTheErrorAndKeepsEverything) {
    testing::TSmallTmpfs disk("size=64k");
    if (!disk.Usable()) GTEST_SKIP() << disk.Why();
    const TFileName file(disk.Path() / "doc.s");
    const std::string old = DocumentOfSize(6600);
    ASSERT_TRUE(Put(file, old));
    OpenFile(file);
    Edit(GetParam());
    ASSERT_TRUE(disk.FillLeaving(0));

    ExpectWriteError([&] { doc.Save(); });
    ExpectNothingLost(file, old, std::strerror(ENOSPC));

    // The save inside the unsaved-changes question fails the same way and
    // keeps the text.
    failure.clear();
    dialogs.answers = {TAnswer::Yes};
    ExpectWriteError([&] { doc.New(); });
    ExpectNothingLost(file, old, std::strerror(ENOSPC));
    EXPECT_EQ(Text(), DocumentOfSize(GetParam()));

    // Save As to a new name leaves no file behind and keeps the caption.
    failure.clear();
    const TFileName other(disk.Path() / "other.s");
    dialogs.saveNames = {other};
    ExpectWriteError([&] { doc.SaveAs(); });
    ExpectNothingLost(file, old, std::strerror(ENOSPC), other);
    EXPECT_FALSE(std::filesystem::exists(other.Path()));
    EXPECT_EQ(QDir(QString::fromStdString(disk.Path().string())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"doc.s", "filler"}));
}

// Without root: a file-size limit below the document's size stops the write
// the same way a full disk does.
TEST_P(SaveOnAFullDisk, UnderAFileSizeLimitShowsTheErrorAndKeepsEverything) {
    const TFileName file = Path("doc.s");
    const std::string old = DocumentOfSize(6600);
    ASSERT_TRUE(Put(file, old));
    OpenFile(file);
    Edit(GetParam());
    {
        TFileSizeLimit limit(GetParam() - 1);
        ExpectWriteError([&] { doc.Save(); });
    }
    ExpectNothingLost(file, old, std::strerror(EFBIG));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.s"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaveOnAFullDisk, ::testing::ValuesIn(kSmallSizes));

}  // namespace
}  // namespace orbelin
