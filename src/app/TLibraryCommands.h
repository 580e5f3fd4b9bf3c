#pragma once
// TLibraryCommands: the main window's commands over the document's library
// (library/LibraryIndex.h): Go to Definition and Find Uses across its files,
// Search > Find in Files, the definitions list of this file or the library,
// the Results panel and its entries for F8 and Shift+F8, and Back and Forward
// through the places the window jumped from and to.
//
// A place in this document is shown here; a place in another file goes to
// the opener the window gives (SetOpenElsewhere: a window of its own), so the
// document here is never replaced. Find in Files runs on a thread of its own,
// its results arriving in the panel as each file is searched; Stop (or a new
// search) ends it.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QObject>

#include "library/FindInFiles.h"
#include "library/JumpHistory.h"
#include "library/ResultList.h"

class QMainWindow;

namespace orbelin {

class TDialogs;
class TDocument;
class TLibraryIndexer;
class TRegistryStore;
class TResultsPanel;
class TmwCustomEdit;
class TmwEditView;

class TLibraryCommands : public QObject {
public:
    static constexpr const char* kNoMoreResults = "No more results.";
    // Where the Definitions dialog's choice is kept, and its value.
    static constexpr const char* kKey = "Software\\Fenmarch\\Orbelin 1.0\\Library";
    static constexpr const char* kDefinitionsScopeValue = "DefinitionsScope";

    using TOpenElsewhere = std::function<void(const TPlace&)>;

    // Everything given must outlive the commands.
    TLibraryCommands(QMainWindow& window, TmwEditView& editor, TDocument& document, TDialogs& dialogs,
                     TRegistryStore& store, std::filesystem::path settingsFolder);
    ~TLibraryCommands() override;

    // Tools > Go to Definition (F12): the INCLUDE file at the caret, or the
    // definition of the word at the caret anywhere in the library (a list to
    // choose from when there are several).
    void GoToDefinition();
    // Tools > Find Uses (Shift+F12): every use of the word at the caret in the
    // library, its definitions first, into the Results panel.
    void FindUses();
    // Search > Find in Files (Ctrl+Shift+F).
    void FindInFiles();
    // Tools > Definitions (Ctrl+Shift+O): this file's or the library's.
    void Definitions();
    // F8 and Shift+F8 when the results were filled last.
    void NextResult();
    void PreviousResult();
    void GoToResult(std::size_t entry);
    // Tools > Back (Alt+Left) and Forward (Alt+Right).
    void Back();
    void Forward();
    // Runs a command that may move the caret far (Go to Line, Find, Next
    // Error, a bookmark) and remembers the jump for Back.
    void Jumping(const std::function<void()>& command);
    // Shows a place of this document, or has the opener show another file's.
    void GoTo(const TPlace& place, int length = 0);
    // Caret to (column, line) of this document (length bytes selected from
    // there), the line shown as Go to Line shows it; no jump to go back from.
    void ShowHere(int line, int column, int length = 0);

    void SetOpenElsewhere(TOpenElsewhere open) { openElsewhere_ = std::move(open); }
    // Called whenever the Results panel is filled anew (F8 then walks it).
    void SetOnResultsFilled(std::function<void()> filled) { onResultsFilled_ = std::move(filled); }

    TLibraryIndexer& Indexer() { return *indexer_; }
    TResultList& Results() { return results_; }
    TResultsPanel* Panel() const { return panel_; }
    TJumpHistory& History() { return history_; }
    bool FindRunning() const { return findThread_.joinable() && !findEnded_; }
    void StopFind();
    // The caret's place now.
    TPlace Here() const;

private:
    std::string WordAtCaret() const;
    std::string DocumentFile() const;
    bool InThisDocument(const std::string& file) const;
    void FilledResults();
    void StartFind(const TFindInFiles& find);
    void FindDone(const TFindInFilesCounts& counts, bool stopped);
    bool DefinitionsScopeIsLibrary() const;
    void KeepDefinitionsScope(bool library);

    QMainWindow& window_;
    TmwEditView& editor_;
    TDocument& document_;
    TDialogs& dialogs_;
    TRegistryStore& store_;
    std::filesystem::path settingsFolder_;
    std::unique_ptr<TLibraryIndexer> indexer_;
    TResultList results_;
    TResultsPanel* panel_ = nullptr;
    TJumpHistory history_;
    TOpenElsewhere openElsewhere_;
    std::function<void()> onResultsFilled_;
    TFindInFiles lastFind_;
    std::thread findThread_;
    std::atomic<bool> stopFind_{false};
    std::atomic<bool> findEnded_{true};
    std::uint64_t findRun_ = 0;  // which search the arriving results belong to
};

}  // namespace orbelin
