/*
 * Runs the library commands against the editor, the document, the library indexer and the Results
 * panel. A jump within this document goes through ShowHere and records a pair of places in the
 * jump history, while a place in another file is handed to openElsewhere_. Go to Definition and
 * Find Uses first bring the index up to date with MakeCurrent, then offer a choice or fill
 * results_. Find in Files runs on findThread_ and posts each file's matches to the window's thread
 * as queued calls tagged with a run number, so that results of a stopped or replaced search are
 * dropped. The definitions scope chosen in its dialog is kept in the registry store.
 */
#include "app/TLibraryCommands.h"

#include <QFile>
#include <QMainWindow>
#include <QTreeWidget>
#include <QTimer>

#include "app/FileNames.h"
#include "app/TApplication.h"
#include "app/TDefinitionsDialog.h"
#include "app/TDialogs.h"
#include "app/TDocument.h"
#include "app/TFindInFilesDialog.h"
#include "app/TLibraryIndexer.h"
#include "app/TResultsPanel.h"
#include "common/JumpPlacement.h"
#include "common/MessageWord.h"
#include "common/WorkProgress.h"
#include "editview/TmwEditView.h"
#include "library/LibraryFiles.h"
#include "settings/Registry.h"
#include "structure/Definitions.h"
#include "structure/EditorTokenSource.h"

namespace orbelin {

namespace {

// Tells whether the user stopped a search running on another thread.
class TStopFlag final : public TWorkProgress {
public:
    explicit TStopFlag(const std::atomic<bool>& stop) : stop_(stop) {}
    void Begin(const std::string&) override {}
    // Answers false as soon as stopFind_ is set, which the search reads as stop; the counts passed
    // are not used.
    bool Step(std::uint64_t, std::uint64_t) override { return !stop_; }
    void End() noexcept override {}

private:
    // A reference to the commands' flag, which outlives the thread because the destructor and
    // StopFind join it.
    const std::atomic<bool>& stop_;
};

// Plural(1, "file", "files") gives "1 file" and Plural(3, ...) gives "3 files"; zero takes the
// plural form.
std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Each byte becomes one character, so no byte sequence fails to convert.
QString Text(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

}  // namespace

// The indexer gets a callback rather than a name, so it reads the document's current file name
// each time.
TLibraryCommands::TLibraryCommands(QMainWindow& window, TmwEditView& editor, TDocument& document, TDialogs& dialogs,
                                   TRegistryStore& store, std::filesystem::path settingsFolder)
    : window_(window),
      editor_(editor),
      document_(document),
      dialogs_(dialogs),
      store_(store),
      settingsFolder_(std::move(settingsFolder)),
      indexer_(std::make_unique<TLibraryIndexer>(editor.Editor(), [this] { return DocumentFile(); })) {
    panel_ = new TResultsPanel(window_, results_);
    // A chosen entry goes through GoToResult, which also makes it current for F8.
    panel_->SetOnChosen([this](std::size_t entry) { Guarded([&] { GoToResult(entry); }); });
    panel_->SetOnStop([this] { StopFind(); });
    panel_->SetOnEscape([this] { editor_.setFocus(); });
}

TLibraryCommands::~TLibraryCommands() {
    // The flag is set before joining, so a running search ends at its next step instead of
    // searching every file.
    stopFind_ = true;
    if (findThread_.joinable()) findThread_.join();
}

std::string TLibraryCommands::DocumentFile() const { return document_.FileName().Bytes(); }

// An empty name counts as this document, since places of an untitled document carry none; other
// names are compared with the document's name in library form.
bool TLibraryCommands::InThisDocument(const std::string& file) const {
    return file.empty() || file == LibraryPath(DocumentFile());
}

std::string TLibraryCommands::WordAtCaret() const {
    const TmwCustomEdit& core = editor_.Editor();
    // Empty when the caret is on no word, which the commands take as nothing to do.
    return std::string(WordAt(core.Line(core.CaretY()), core.CaretX()));
}

TPlace TLibraryCommands::Here() const {
    const TmwCustomEdit& core = editor_.Editor();
    return {LibraryPath(DocumentFile()), core.CaretY(), core.CaretX()};
}

void TLibraryCommands::ShowHere(int line, int column, int length) {
    TmwCustomEdit& core = editor_.Editor();
    TmwCustomEdit::TEditGroup group(core);
    line = std::clamp(line, 1, core.LineCount());
    // With a length the caret is set at column and then extended with selection: a 4-byte match at
    // column 5 selects columns 5 to 9.
    if (length > 0) {
        core.MoveCaret({column, line}, false);
        core.MoveCaret({column + length, line}, true);
    } else {
        core.MoveCaret({column, line}, false);
    }
    ShowJumpTarget(core);
    editor_.setFocus();
}

void TLibraryCommands::GoTo(const TPlace& place, int length) {
    if (!InThisDocument(place.File)) {
        if (openElsewhere_) openElsewhere_(place);
        return;
    }
    // The place is taken before moving, so the history gets the pair (before, after); places in
    // another file are not recorded here.
    const TPlace from = Here();
    ShowHere(place.Line, place.Column, length);
    history_.Jumped(from, Here());
}

void TLibraryCommands::Jumping(const std::function<void()>& command) {
    const TPlace from = Here();
    const TFileName file = document_.FileName();
    command();
    // A command that opened another file has no way back into this one.
    if (document_.FileName() == file) history_.Jumped(from, Here());
}

void TLibraryCommands::Back() {
    // The history is given the caret's place now and answers where to go, or nothing; ShowHere
    // records no new jump, so Back does not grow the history.
    if (const auto place = history_.Back(Here())) {
        if (InThisDocument(place->File))
            ShowHere(place->Line, place->Column, 0);
        else if (openElsewhere_)
            openElsewhere_(*place);
    }
}

void TLibraryCommands::Forward() {
    // As Back, in the other direction.
    if (const auto place = history_.Forward(Here())) {
        if (InThisDocument(place->File))
            ShowHere(place->Line, place->Column, 0);
        else if (openElsewhere_)
            openElsewhere_(*place);
    }
}

// ---- Go to Definition, Find Uses ------------------------------------------------------

void TLibraryCommands::GoToDefinition() {
    TmwCustomEdit& core = editor_.Editor();
    const std::string word = WordAtCaret();
    if (word.empty()) return;
    // Only the document's own text is read before IncludeAt, so an INCLUDE line just typed is
    // found without waiting for the whole library.
    indexer_->RefreshDocument();
    const TLibraryIndex& index = indexer_->Index();
    const std::string included = index.IncludeAt(index.Document(), core.CaretY(), core.CaretX());
    // On an INCLUDE line the file it names is opened at its first line, whatever word is under the
    // caret.
    if (!included.empty()) {
        GoTo({included, 1, 1});
        return;
    }
    // Only now is the whole library brought up to date; a Cancel in its progress throws
    // EWorkCancelled out of this command.
    indexer_->MakeCurrent(core.WorkProgress());
    const std::vector<TLibraryDefinition> found = index.DefinitionsOf(word);
    if (found.empty()) {
        dialogs_.ShowMessage("No definition of '" + MessageWord(word) + "' in the library.");
        return;
    }
    std::size_t chosen = 0;
    if (found.size() > 1) {
        std::vector<std::string> rows;
        // Rows name files relative to the document's folder: with the document in /lib,
        // /lib/sub/a.x becomes sub/a.x.
        const std::string folder = FolderOf(index.Document()) + "/";
        for (const TLibraryDefinition& d : found) {
            std::string file = d.File.empty() ? std::string("Untitled") : d.File;
            if (file.rfind(folder, 0) == 0) file.erase(0, folder.size());
            rows.push_back(TFileName(file).Display() + ":" + std::to_string(d.Definition.Line) +
                           "   " + d.Definition.Comment);
        }
        const auto row =
            dialogs_.ChooseRow("Go to Definition", "Definitions of '" + MessageWord(word) + "':", rows, "OK", "");
        // A cancelled choice leaves the caret where it is.
        if (!row) return;
        chosen = std::size_t(row->row);
    }
    const TLibraryDefinition& d = found[chosen];
    GoTo({d.File, d.Definition.Line, d.Definition.Column});
}

void TLibraryCommands::FindUses() {
    TmwCustomEdit& core = editor_.Editor();
    const std::string word = WordAtCaret();
    if (word.empty()) return;
    indexer_->MakeCurrent(core.WorkProgress());
    const TLibraryIndex& index = indexer_->Index();
    const std::vector<TLibraryPlace> places = index.UsesOf(word);
    // A running Find in Files is stopped first, since it shares results_ and the panel.
    StopFind();
    results_.Clear("Uses of '" + MessageWord(word) + "'");
    // Lines beyond the editor's last are given as empty text.
    for (TResult& r : ResultsOf(places, int(word.size()), index.Document(),
                                [&core](int line) { return line <= core.LineCount() ? core.Line(line) : std::string_view(); }))
        results_.Add(std::move(r));
    std::size_t uses = 0;
    // Definitions are listed among the results but not counted: two definitions and five uses
    // report "5 uses".
    for (const TLibraryPlace& p : places) uses += p.Definition ? 0 : 1;
    panel_->SetFolder(FolderOf(index.Document()));
    // These results are complete at once, so the panel is never shown as running.
    panel_->SetRunning(false);
    panel_->Refresh();
    panel_->SetStatus(places.empty() ? Text("No uses of '" + MessageWord(word) + "' in the library.")
                                     : Text(results_.Title + ": " + Plural(uses, "use", "uses") + " in " +
                                            Plural(results_.FileCount(), "file", "files")));
    FilledResults();
}

void TLibraryCommands::FilledResults() {
    if (onResultsFilled_) onResultsFilled_();
}

// ---- Results ------------------------------------------------------------------------

void TLibraryCommands::NextResult() {
    const auto next = results_.Next();
    if (!next) {
        dialogs_.ShowMessage(kNoMoreResults);
        return;
    }
    GoToResult(*next);
}

void TLibraryCommands::PreviousResult() {
    const auto previous = results_.Previous();
    if (!previous) {
        dialogs_.ShowMessage(kNoMoreResults);
        return;
    }
    GoToResult(*previous);
}

void TLibraryCommands::GoToResult(std::size_t entry) {
    // An entry out of range is ignored.
    if (entry >= results_.Results().size()) return;
    // The entry becomes current so that F8 and Shift+F8 continue from it.
    results_.SetCurrent(entry);
    panel_->ShowEntry(entry);
    const TResult& r = results_.Results()[entry];
    GoTo({r.File, r.Line, r.Column}, r.Length);
}

// ---- Find in Files ----------------------------------------------------------------

void TLibraryCommands::FindInFiles() {
    // The last search's settings are the start, but the folder always follows the document: its
    // own folder, or the working directory while untitled.
    TFindInFiles start = lastFind_;
    const std::string document = DocumentFile();
    start.Folder = document.empty() ? std::filesystem::current_path().string() : FolderOf(LibraryPath(document));
    const std::string word = WordAtCaret();
    // The word at the caret replaces the last text only when there is one.
    if (!word.empty()) start.Text = word;
    TFindInFilesDialog dialog(start, dialogs_, store_, settingsFolder_, &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    lastFind_ = dialog.Settings();
    StartFind(lastFind_);
}

void TLibraryCommands::StopFind() {
    stopFind_ = true;
    // The flag is cleared only after the join, so the old thread sees it until it ends; on return
    // no search thread runs.
    if (findThread_.joinable()) findThread_.join();
    stopFind_ = false;
}

void TLibraryCommands::StartFind(const TFindInFiles& find) {
    StopFind();
    // Joining does not remove calls already posted, so each queued call compares its run with
    // findRun_ and drops itself when a newer search has started.
    const std::uint64_t run = ++findRun_;
    results_.Clear("'" + MessageWord(find.Text) + "' in files");
    panel_->SetFolder(LibraryPath(find.Folder));
    panel_->Refresh();
    panel_->SetStatus(Text("Searching for '" + MessageWord(find.Text) + "'..."));
    panel_->SetRunning(true);
    panel_->List()->setFocus();
    FilledResults();
    // Cleared before the thread starts, so FindRunning is true at once.
    findEnded_ = false;
    // The settings are captured by copy, so lastFind_ may change while the search runs.
    findThread_ = std::thread([this, find, run] {
        TStopFlag stop(stopFind_);
        TFindInFilesCounts counts;
        bool stopped = false;
        try {
            counts = find.Run(
                [this, run](TFileMatches&& file) {
                    // The matches move into a shared pointer, so the queued call carries them
                    // without copying each line's text.
                    auto matches = std::make_shared<TFileMatches>(std::move(file));
                    QMetaObject::invokeMethod(
                        this,
                        [this, run, matches] {
                            // results_ and the panel are touched only here and in FindDone, on the
                            // window's thread.
                            if (run != findRun_) return;
                            const bool first = results_.Results().empty();
                            for (TFileMatch& m : matches->Matches)
                                results_.Add({LibraryPath(matches->File), m.Line, m.Column, m.Length,
                                              std::move(m.LineText), false});
                            panel_->Refresh();
                            // Down and Enter choose from the results as they come.
                            if (first) panel_->List()->setCurrentItem(panel_->List()->topLevelItem(0));
                        },
                        Qt::QueuedConnection);
                },
                &stop);
        } catch (const EWorkCancelled&) {
            // Any failure counts as stopped: the matches already posted stay, and the status ends
            // in "(stopped)".
            stopped = true;
        } catch (...) {
            stopped = true;
        }
        // Set before the final post, so FindRunning turns false even before the window handles
        // FindDone.
        findEnded_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, run, counts, stopped] {
                // Only the current search reports; a replaced search's counts are dropped.
                if (run == findRun_) FindDone(counts, stopped);
            },
            Qt::QueuedConnection);
    });
}

void TLibraryCommands::FindDone(const TFindInFilesCounts& counts, bool stopped) {
    panel_->SetRunning(false);
    // With 12 matches in 3 files and 2 binary files: "'x' in files: 12 matches in 3 files; 2
    // binary files passed over".
    std::string status = results_.Title + ": " + Plural(std::size_t(results_.Results().size()), "match", "matches") +
                         " in " + Plural(results_.FileCount(), "file", "files");
    if (counts.BinaryFiles > 0) status += "; " + Plural(std::size_t(counts.BinaryFiles), "binary file", "binary files") + " passed over";
    if (counts.UnreadableFiles > 0)
        status += "; " + Plural(std::size_t(counts.UnreadableFiles), "file", "files") + " could not be read";
    if (stopped) status += " (stopped)";
    panel_->SetStatus(Text(status));
}

// ---- Definitions ----------------------------------------------------------------

bool TLibraryCommands::DefinitionsScopeIsLibrary() const {
    TRegistry reg(store_);
    // A missing key, or any value but "Library", means this file.
    if (!reg.OpenKey(kKey, false)) return false;
    return reg.ReadString(kDefinitionsScopeValue) == "Library";
}

void TLibraryCommands::KeepDefinitionsScope(bool library) {
    TRegistry reg(store_);
    // The key is created when missing; if it can't be opened, the choice is not kept.
    if (!reg.OpenKey(kKey, true)) return;
    reg.WriteString(kDefinitionsScopeValue, library ? "Library" : "This file");
}

void TLibraryCommands::Definitions() {
    TmwCustomEdit& core = editor_.Editor();
    std::vector<TDefinition> own;
    {
        // The source and its working notice end with this block, before the dialog opens.
        TEditorTokenSource source(core);
        const TEditorTokenSource::TWorking working(source, "Finding the definitions...");
        own = ListDefinitions(source);
    }
    bool library = false;
    // library stays false unless the read runs and finds "Library".
    Guarded([&] { library = DefinitionsScopeIsLibrary(); });
    TDefinitionsDialog dialog(std::move(own), &window_);
    // The library's definitions come from a callback, so the indexing waits happen only if the
    // dialog asks for them; a Cancel is swallowed and what was indexed by then is shown.
    dialog.SetLibrary(
        [this, &core] {
            // Stopped: what the index holds by then.
            try {
                indexer_->MakeCurrent(core.WorkProgress());
            } catch (const EWorkCancelled&) {
            }
            return indexer_->Index().AllDefinitions();
        },
        library, FolderOf(LibraryPath(DocumentFile())));
    const int result = dialog.exec();
    // The scope is written only when the user switched it, whether or not a definition was chosen.
    if (dialog.LibraryShown() != library) Guarded([&] { KeepDefinitionsScope(dialog.LibraryShown()); });
    if (result != QDialog::Accepted || !dialog.Chosen()) return;
    // GoTo sends a definition in another file to the opener.
    GoTo({dialog.ChosenFile(), dialog.Chosen()->Line, dialog.Chosen()->Column});
}

}  // namespace orbelin
