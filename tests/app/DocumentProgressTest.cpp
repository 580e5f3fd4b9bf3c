// Long saves and opens of the main window's document under a progress box:
// the bar moves through every step, and Cancel, wherever it is offered, leaves
// the file on disk and the document exactly as they were.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "app/FileNames.h"
#include "app/TDocument.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {
namespace {

class DocumentProgressTest : public ::testing::Test {
protected:
    DocumentProgressTest() : doc(editor, dialogs, [this](const QString& c) { caption = c; }) {
        doc.FormCreate();
        doc.ProgressFrom = 1u << 20;
        doc.SaveProgressFrom = 1u << 20;
    }

    TFileName Path(const std::string& name) const { return TFileName(dir.path().toStdString() + "/" + name); }
    std::string Text() const { return editor.SaveToBytes(); }
    void OpenFile(const TFileName& name) {
        dialogs.openNames.push_back(name);
        doc.Open();
    }
    QStringList Names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // Many lines of program text, about `bytes` long.
    static std::string LongText(std::size_t bytes) {
        std::string text;
        for (int n = 0; text.size() < bytes; ++n) text += ":: DUP DROP ( " + std::to_string(n) + " ) ;\r\n";
        return text;
    }
    struct TStep {
        std::uint64_t done, total;
    };
    // Answers every step with goOn(step), keeping them all.
    void Script(std::function<bool(const TStep&)> goOn) {
        steps.clear();
        dialogs.progressScript = [this, goOn](std::uint64_t done, std::uint64_t total) {
            steps.push_back({done, total});
            return goOn(steps.back());
        };
    }

    QTemporaryDir dir;
    TmwCustomEdit editor;
    TScriptedDialogs dialogs;
    QString caption = "Orbelin";
    TDocument doc;
    std::vector<TStep> steps;
};

// A long save shows its box (with Cancel: the new text goes to a file beside
// the old one). Cancel keeps the old file, leaves nothing beside it and keeps
// the document modified; the save that goes through ends at the full bar, and
// the text it wrote is the document's base (a touched file is no change).
TEST_F(DocumentProgressTest, ALongSaveShowsProgressAndCancelKeepsTheOldFile) {
    Put(Path("a.s"), "old\r\n");
    OpenFile(Path("a.s"));
    editor.SetSelText(LongText(9u << 20));
    ASSERT_TRUE(editor.Modified());

    Script([](const TStep& s) { return s.done == 0; });  // Cancel at the first block
    EXPECT_FALSE(doc.Save());
    EXPECT_EQ(Slurp(Path("a.s")), "old\r\n");
    EXPECT_EQ(Names(), QStringList{"a.s"});
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(dialogs.progressTexts, std::vector<std::string>{TDocument::SavingText(Path("a.s"))});
    EXPECT_EQ(dialogs.progressCancellable, std::vector<bool>{true});
    EXPECT_FALSE(dialogs.progressOpen);
    EXPECT_TRUE(dialogs.errors.empty());

    // Save As cancelled: no new file, the name and caption stay.
    dialogs.saveNames.push_back(Path("b.s"));
    Script([](const TStep& s) { return s.done < s.total / 2; });
    EXPECT_FALSE(doc.SaveAs());
    EXPECT_EQ(Names(), QStringList{"a.s"});
    EXPECT_EQ(doc.FileName(), Path("a.s"));
    EXPECT_EQ(caption, DisplayFileName(Path("a.s")));

    Script([](const TStep&) { return true; });
    EXPECT_TRUE(doc.Save());
    EXPECT_EQ(Slurp(Path("a.s")), Text());
    EXPECT_FALSE(editor.Modified());
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.back().done, steps.back().total);
    EXPECT_FALSE(dialogs.progressOpen);

    // Touched by another program: the same text (read under a box of its
    // own), so nothing to ask.
    const struct timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("a.s").CStr(), times, 0), 0);
    dialogs.progressTexts.clear();
    doc.CheckDisk();
    EXPECT_TRUE(dialogs.asks.empty());
    EXPECT_EQ(dialogs.progressTexts, std::vector<std::string>{TDocument::ReadingText(Path("a.s"))});
    EXPECT_TRUE(dialogs.AllAnswersUsed());

    // Touched again, and the comparison cancelled: the file counts as changed
    // and the question decides (No: the document stays).
    const struct timespec later[2] = {{0, UTIME_NOW}, {23456, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("a.s").CStr(), later, 0), 0);
    Script([](const TStep&) { return false; });
    dialogs.answers = {TAnswer::No};
    doc.CheckDisk();
    ASSERT_EQ(dialogs.asks.size(), 1u);
    EXPECT_EQ(dialogs.asks[0].text, TDocument::ChangedText(Path("a.s")));
    EXPECT_FALSE(dialogs.progressOpen);
}

// A short save shows no box.
TEST_F(DocumentProgressTest, AShortSaveShowsNoBox) {
    Put(Path("a.s"), "old\r\n");
    OpenFile(Path("a.s"));
    editor.SetSelText("new");
    EXPECT_TRUE(doc.Save());
    EXPECT_TRUE(dialogs.progressTexts.empty());
}

// A file with two names is written in place, which cannot stop half-way: its
// box has no Cancel, and the save goes to its end. The box lets events
// through, but the file changing under the save is not asked about.
TEST_F(DocumentProgressTest, AnInPlaceSaveShowsNoCancelAndFinishes) {
    Put(Path("a.s"), "old\r\n");
    ASSERT_EQ(::link(Path("a.s").CStr(), Path("b.s").CStr()), 0);
    OpenFile(Path("a.s"));
    editor.SetSelText(LongText(3u << 20));
    Script([this](const TStep&) {
        doc.CheckDisk();  // the watcher, or the window activated
        return false;
    });
    EXPECT_TRUE(doc.Save());
    EXPECT_TRUE(dialogs.asks.empty());
    doc.CheckDisk();
    EXPECT_TRUE(dialogs.asks.empty());
    EXPECT_EQ(dialogs.progressCancellable, std::vector<bool>{false});
    EXPECT_EQ(Slurp(Path("b.s")), Text());
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(Names(), (QStringList{"a.s", "b.s"}));
}

// The box of a long open covers reading, the digest and the split into lines
// (a third each): Cancel in any of them leaves the document untouched, and
// the box stays until the text is in the editor.
TEST_F(DocumentProgressTest, CancelWorksUntilTheOpenedTextIsShown) {
    const std::string longText = LongText(3u << 20);
    Put(Path("a.s"), "a\r\n");
    OpenFile(Path("a.s"));
    editor.SetSelText("x");
    Put(Path("long.s"), longText);

    for (int part : {0, 1, 2}) {
        SCOPED_TRACE(part);
        // Cancelled at the first step inside that part.
        Script([part](const TStep& s) { return s.done * 3 <= s.total * std::uint64_t(part); });
        dialogs.answers = {TAnswer::No};
        OpenFile(Path("long.s"));
        ASSERT_FALSE(steps.empty());
        EXPECT_GT(steps.back().done * 3, steps.back().total * std::uint64_t(part));
        EXPECT_FALSE(dialogs.progressOpen);
        EXPECT_EQ(Text(), "xa\r\n");
        EXPECT_TRUE(editor.Modified());
        EXPECT_EQ(caption, DisplayFileName(Path("a.s")));
        EXPECT_EQ(doc.FileName(), Path("a.s"));
    }

    Script([](const TStep&) { return true; });
    std::string textWhenClosed;
    dialogs.onProgressClosed = [&] { textWhenClosed = Text(); };
    dialogs.answers = {TAnswer::No};
    OpenFile(Path("long.s"));
    EXPECT_EQ(textWhenClosed, longText);  // the box stayed until the text was in
    EXPECT_EQ(Text(), longText);
    EXPECT_EQ(doc.FileName(), Path("long.s"));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().done, steps.back().total);
    EXPECT_FALSE(dialogs.progressOpen);
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i].done, steps[i - 1].done);
}

}  // namespace
}  // namespace orbelin
