#pragma once
// TBuildCommands: Tools > Build, Stop Build, Next Error, Previous Error, Build
// Settings and Build Output; the edit-build-fix loop of the main window.
//
// Build saves the document as Save does when it is untitled or modified (an
// untitled one through Save As; a failed or cancelled save builds nothing; an
// unmodified file is left untouched), then runs the build command of the
// document's folder (TBuildSettingsStore) in its working folder, its output in
// the Build Output panel below the editor. Next and Previous Error walk the
// errors of the last build in output order, opening another file through the
// document (so its unsaved-changes question comes first). The lines with errors
// are marked in the editor until the next build.
//
// The panel's visibility and height and the error list's width are kept in the
// settings store with the window's placement; the panel never takes more than
// half of the window's height. Messages and questions go through TDialogs.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <QObject>
#include <QString>
#include <QTimer>

#include "build/BuildOutput.h"

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QSplitter;

namespace orbelin {

class TBuildErrorList;
class TBuildOutputView;
class TBuildProcess;
class TBuildSettingsStore;
class TDialogs;
class TDocument;
class TErrorMarks;
class TLineMarkProvider;
class TRegistryStore;
class TmwEditView;

class TBuildCommands : public QObject {
public:
    static constexpr const char* kNoMoreErrors = "No more errors.";
    static constexpr const char* kStopAndExit = "A build is running. Stop it and exit?";
    static constexpr const char* kStopAndRestart = "A build is running. Stop it and start again?";
    static constexpr const char* kStoppedText = "Stopped";
    static constexpr int kDefaultPanelHeight = 160;
    // The least height of the output and the list, and the least width of the output.
    static constexpr int kMinimumRows = 24;

    // The window, editor, document, dialogs and store must outlive this.
    // innerMarks: the marks the editor showed so far, kept on top of the error marks.
    TBuildCommands(QMainWindow& window, TmwEditView& editor, TDocument& document, TDialogs& dialogs,
                   TRegistryStore& store, TLineMarkProvider* innerMarks);
    ~TBuildCommands() override;

    void Build();
    void StopBuild();
    void NextError();
    void PreviousError();
    void BuildSettings();
    void ToggleOutput();
    // Goes to an error of the last build, as Next Error does.
    void GoToError(std::size_t error);

    bool Running() const;
    // Whether the window may close: asks when a build runs, and stops it on Yes.
    bool CloseQuery();

    // The panel's visibility and height from and to the settings store (next
    // to the build settings); only a run that read them writes them.
    void RestorePanel();
    void SavePanel();

    // Where the checker of the default command is looked for first (the
    // running program's folder unless set).
    void SetProgramFolder(std::filesystem::path folder) { programFolder_ = std::move(folder); }

    const TBuildOutput& Output() const { return output_; }
    QDockWidget* Panel() const { return panel_; }
    TBuildOutputView* View() const { return view_; }
    TBuildErrorList* ErrorList() const { return errorList_; }
    QSplitter* Splitter() const { return split_; }
    TErrorMarks& Marks() { return *marks_; }
    TBuildSettingsStore& Settings() { return *settings_; }
    // Checked while the panel shows.
    void SetOutputAction(QAction* output);

private:
    void Start();
    void Finished(const std::string& status);
    void ShowPanel();
    // The panel's height: wanted, but at most half of the window's.
    int PanelHeightFor(int wanted) const;
    void KeepPanelWithinHalf();
    // The list as wide as kept from the last run.
    void SizeList();
    void ScheduleRefresh();
    void Refresh();
    void RefreshMarks();
    std::string FileOfDocument() const;
    // An untitled or modified document, or one whose file is not there.
    bool NeedsSave() const;

    QMainWindow& window_;
    TmwEditView& editor_;
    TDocument& document_;
    TDialogs& dialogs_;
    TRegistryStore& store_;
    std::unique_ptr<TBuildSettingsStore> settings_;
    std::unique_ptr<TErrorMarks> marks_;
    TBuildOutput output_;
    std::unique_ptr<TBuildProcess> process_;
    QDockWidget* panel_ = nullptr;
    TBuildOutputView* view_ = nullptr;
    TBuildErrorList* errorList_ = nullptr;
    QLabel* status_ = nullptr;
    QSplitter* split_ = nullptr;
    int listWidth_ = 0;  // 0: as the splitter shares it out
    QAction* outputAction_ = nullptr;
    QTimer refreshTimer_;
    std::chrono::steady_clock::time_point started_;
    std::filesystem::path programFolder_;
    bool restartPending_ = false;
    int panelHeight_ = kDefaultPanelHeight;
    bool panelSized_ = false;
    bool panelRestored_ = false;
};

// "exit status N", with what 126 and 127 mean.
std::string ExitStatusText(int exitStatus);
// "Finished with exit status N after T s".
std::string FinishedText(int exitStatus, std::chrono::steady_clock::duration took);
// The shell ended, processes it started run on.
std::string ShellEndedText(int exitStatus, std::size_t running);

struct TSettingsOrigin;
// Where the settings shown in Build Settings come from, in words.
QString OriginText(const TSettingsOrigin& origin);

}  // namespace orbelin
