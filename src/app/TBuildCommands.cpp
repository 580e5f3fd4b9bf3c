/*
 * Runs the document's build command and shows how it went: a bottom dock with the output, a list
 * of its errors and a status line; error marks in the editor's margin; and jumps to error lines.
 * Build saves the document when it needs to, then starts TBuildProcess. Output chunks are appended
 * to output_ and trigger a throttled Refresh. When the process ends, Finished reports the error
 * count, redraws the marks and starts any restart that is waiting. Settings are looked up per
 * folder. The panel's visibility, height and list width are read by RestorePanel and written by
 * SavePanel.
 */
#include "app/TBuildCommands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/FileNames.h"
#include "app/TApplication.h"
#include "app/TDialogs.h"
#include "app/TDocument.h"
#include "app/FileNames.h"
#include "build/BuildCommand.h"
#include "build/BuildErrorList.h"
#include "build/BuildOutputView.h"
#include "build/BuildProcess.h"
#include "build/BuildSettings.h"
#include "build/BuildSettingsDialog.h"
#include "build/ErrorMarks.h"
#include "common/JumpPlacement.h"
#include "editview/TmwEditView.h"
#include "settings/Registry.h"

namespace orbelin {

namespace {

// Output that keeps arriving redraws the views at most once per this many milliseconds.
constexpr int kRefreshMs = 100;
// Beside the build settings, apart from the window's own values.
constexpr const char* kPanelVisibleValue = "OutputVisible";
constexpr const char* kPanelHeightValue = "OutputHeight";
constexpr const char* kListWidthValue = "ErrorListWidth";

// The folder of the running program, its bytes as the system has them (Qt's
// own answer is text, which cannot carry a folder whose name is not UTF-8).
std::filesystem::path RunningProgramFolder() {
    std::error_code error;
    // /proc/self/exe links to the running executable. If it cannot be read, the folder Qt reports
    // is converted back to bytes with FileNameFromQt.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return program.parent_path();
    return FileNameFromQt(QCoreApplication::applicationDirPath()).Path();
}

// Watches the panel's size while it shows, so that the height kept is the one
// the user gave it.
class TPanelSizeWatch : public QObject {
public:
    // height_ refers to TBuildCommands' panelHeight_. The filter is a child of that object, so it
    // is destroyed with it.
    TPanelSizeWatch(QObject* parent, int& height) : QObject(parent), height_(height) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize) {
            auto* panel = static_cast<QWidget*>(watched);
            // Resizes that happen while the panel is hidden, or that leave it zero high, are
            // ignored, so hiding the panel does not overwrite the height it is remembered by.
            if (panel->isVisible() && panel->height() > 0) height_ = panel->height();
        }
        // Returning false lets the event reach the widget as usual.
        return false;
    }

private:
    int& height_;
};

// Calls back when the watched widget has been resized.
class TResizeWatch : public QObject {
public:
    TResizeWatch(QObject* parent, std::function<void()> resized) : QObject(parent), resized_(std::move(resized)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) resized_();
        return false;
    }

private:
    std::function<void()> resized_;
};

}  // namespace

std::string ExitStatusText(int exitStatus) {
    // For example, 127 gives "exit status 127 (command not found)".
    std::string text = "exit status " + std::to_string(exitStatus);
    // What the shell's own statuses mean.
    if (exitStatus == 127) text += " (command not found)";
    if (exitStatus == 126) text += " (not executable)";
    return text;
}

std::string FinishedText(int exitStatus, std::chrono::steady_clock::duration took) {
    const double seconds = std::chrono::duration<double>(took).count();
    char text[32];
    // For example, 3.04 seconds gives " after 3.0 s".
    std::snprintf(text, sizeof text, " after %.1f s", seconds);
    return "Finished with " + ExitStatusText(exitStatus) + text;
}

std::string ShellEndedText(int exitStatus, std::size_t running) {
    // For example, running 2 gives "... but 2 processes it started still run (Stop Build ends
    // them)".
    return "The command ended with " + ExitStatusText(exitStatus) + ", but " + std::to_string(running) +
           (running == 1 ? " process it started still runs" : " processes it started still run") +
           " (Stop Build ends them)";
}

TBuildCommands::TBuildCommands(QMainWindow& window, TmwEditView& editor, TDocument& document, TDialogs& dialogs,
                               TRegistryStore& store, TLineMarkProvider* innerMarks)
    : window_(window),
      editor_(editor),
      document_(document),
      dialogs_(dialogs),
      store_(store),
      settings_(std::make_unique<TBuildSettingsStore>(store)),
      marks_(std::make_unique<TErrorMarks>(editor.Editor(), innerMarks)),
      programFolder_(RunningProgramFolder()) {
    // Cleared again in the destructor, before marks_ is freed.
    editor_.SetMarkProvider(marks_.get());
    // Another file in the editor: its error lines once its name is known.
    marks_->SetOnNewText([this] { QTimer::singleShot(0, this, [this] { Guarded([this] { RefreshMarks(); }); }); });

    process_ = std::make_unique<TBuildProcess>(
        [this](std::string_view bytes, bool standardError) {
            output_.Append(bytes, standardError);
            ScheduleRefresh();
        },
        [this](const TBuildProcess::TEnd& end) {
            // Three kinds of end: the command never started, the user stopped it, or it ran to its
            // exit status, timed from started_.
            if (!end.Started)
                Finished("Could not start: " + end.Reason);
            else if (end.Stopped)
                Finished(kStoppedText);
            else
                Finished(FinishedText(end.ExitStatus, std::chrono::steady_clock::now() - started_));
        });
    process_->SetOnShellEnded([this](const TBuildProcess::TEnd& end, std::size_t running) {
        // Shows the latest output first, then puts the surviving-process notice in the status
        // line.
        Refresh();
        status_->setText(QString::fromStdString(ShellEndedText(end.ExitStatus, running)));
    });

    panel_ = new QDockWidget("Build Output", &window_);
    panel_->setObjectName("BuildOutputPanel");
    // The dock can be closed but not floated or moved, and it stays at the bottom.
    panel_->setFeatures(QDockWidget::DockWidgetClosable);
    panel_->setAllowedAreas(Qt::BottomDockWidgetArea);
    auto* body = new QWidget(panel_);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    status_ = new QLabel(body);
    status_->setObjectName("BuildStatus");
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);
    // The output, and beside it the list of its errors.
    auto* split = new QSplitter(Qt::Horizontal, body);
    // Kept so that SizeList can share its room between the output and the list.
    split_ = split;
    split->setObjectName("BuildSplitter");
    split->setChildrenCollapsible(false);
    view_ = new TBuildOutputView(output_, split);
    view_->setObjectName("BuildOutputView");
    view_->SetOnErrorChosen([this](std::size_t error) { Guarded([&] { GoToError(error); }); });
    errorList_ = new TBuildErrorList(output_, split);
    errorList_->setObjectName("BuildErrors");
    errorList_->SetOnErrorChosen([this](std::size_t error) { Guarded([&] { GoToError(error); }); });
    split->addWidget(view_);
    split->addWidget(errorList_);
    // The output gets three parts of the splitter's width and the error list two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // Small windows: the panel can give the editor back its room.
    view_->setMinimumHeight(kMinimumRows);
    errorList_->setMinimumHeight(kMinimumRows);
    layout->addWidget(split);
    panel_->setWidget(body);
    window_.addDockWidget(Qt::BottomDockWidgetArea, panel_);
    panel_->hide();
    panel_->installEventFilter(new TPanelSizeWatch(this, panelHeight_));
    // Whenever the main window is resized, the panel is held to at most half of its height.
    window_.installEventFilter(new TResizeWatch(this, [this] { KeepPanelWithinHalf(); }));
    // The menu check follows the dock, including when the user closes it with its own button.
    connect(panel_, &QDockWidget::visibilityChanged, this, [this](bool) {
        if (outputAction_ != nullptr) outputAction_->setChecked(!panel_->isHidden());
    });

    // Single shot, so that a burst of output calls Refresh only once, when the interval ends.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { Refresh(); });
}

TBuildCommands::~TBuildCommands() {
    editor_.SetMarkProvider(nullptr);
    // The process goes first: its last output must not reach a half-gone window.
    process_.reset();
}

void TBuildCommands::SetOutputAction(QAction* output) {
    outputAction_ = output;
    outputAction_->setCheckable(true);
    outputAction_->setChecked(!panel_->isHidden());
}

bool TBuildCommands::Running() const { return process_->Running(); }

std::string TBuildCommands::FileOfDocument() const { return document_.FileName().Bytes(); }

void TBuildCommands::Build() {
    // One question covers a running build and one waiting to restart; No leaves both as they are.
    if (Running() || restartPending_) {
        if (!dialogs_.AskYesNo(kStopAndRestart, TApplication::Title)) return;
    }
    // Exactly as Save: an untitled document goes through Save As; a failed
    // save throws and a cancelled one returns false, and neither builds. A
    // file whose text is on disk as it stands is left alone (bytes and time).
    if (NeedsSave() && !document_.Save()) return;
    // The running build is stopped and marked for restart; Finished starts the new build once the
    // old one has actually ended.
    if (Running()) {
        restartPending_ = true;
        process_->Stop();
        return;
    }
    if (restartPending_) return;  // the stopped build has not ended yet
    Start();
}

bool TBuildCommands::NeedsSave() const {
    // Untitled or edited documents must be saved before building.
    if (document_.FileName().Empty() || editor_.Editor().Modified()) return true;
    // A name given on the command line for a file not made yet.
    std::error_code error;
    // If the check fails (the error is set), the file counts as missing and is saved.
    return !std::filesystem::exists(FileOfDocument(), error);
}

void TBuildCommands::Start() {
    const std::string file = FileOfDocument();
    const std::string folder = std::filesystem::path(file).parent_path().string();
    // Settings come from the file's folder, or from the nearest folder above it, as the settings
    // store decides.
    const TBuildSettings settings = settings_->For(folder);
    const TErrorPattern pattern(settings.ErrorPattern);
    const std::filesystem::path working = BuildWorkingFolder(settings, file);
    const std::string command = ResolveChecker(ExpandPlaceholders(settings.Command), programFolder_);

    // The old build's marks, output and list are cleared before the new build produces anything.
    marks_->Clear();
    output_.Begin(command, pattern, working);
    errorList_->Reset();
    ShowPanel();
    status_->setText("Building...");
    Refresh();
    // Set just before the start so that FinishedText measures the process's own run.
    started_ = std::chrono::steady_clock::now();
    process_->Start(command, working.string(), PlaceholderEnvironment(file));
}

void TBuildCommands::Finished(const std::string& status) {
    output_.End(status);
    // Errors that did not get into the list still count towards the total.
    const std::size_t errors = output_.Errors().size() + output_.ErrorsNotListed();
    // For example: "Finished with exit status 2 after 3.0 s - 1 error". The status passes through
    // DisplayFileName, so any byte that is not UTF-8 is shown escaped.
    status_->setText(QString("%1 - %2 error%3")
                         .arg(DisplayFileName(TFileName(status)))
                         .arg(errors)
                         .arg(errors == 1 ? "" : "s"));
    Refresh();
    RefreshMarks();
    if (restartPending_) {
        restartPending_ = false;
        // Finished runs from the process's callback, so an exception from the restart goes to the
        // error box here.
        Guarded([this] { Start(); });
    }
}

void TBuildCommands::StopBuild() {
    // Clearing the flag means the end of a build the user stopped does not restart it.
    restartPending_ = false;
    process_->Stop();
}

bool TBuildCommands::CloseQuery() {
    if (!Running()) return true;
    if (!dialogs_.AskYesNo(kStopAndExit, TApplication::Title)) return false;
    restartPending_ = false;
    process_->Stop();
    return true;
}

void TBuildCommands::ScheduleRefresh() {
    // Calling start on an active timer would push its timeout back, so steady output could
    // postpone every redraw; starting the timer only when it is idle keeps redraws no more than
    // kRefreshMs apart.
    if (!refreshTimer_.isActive()) refreshTimer_.start();
}

void TBuildCommands::Refresh() {
    // A direct call makes any pending timed refresh unnecessary.
    refreshTimer_.stop();
    view_->Refresh();
    errorList_->Refresh();
    // Only while the build runs; Finished and the shell-ended callback set their own status texts.
    if (Running()) {
        const std::size_t errors = output_.Errors().size() + output_.ErrorsNotListed();
        status_->setText(QString("Building... %1 error%2 so far").arg(errors).arg(errors == 1 ? "" : "s"));
    }
}

void TBuildCommands::RefreshMarks() {
    marks_->Clear();
    const std::string file = FileOfDocument();
    if (file.empty() || output_.Errors().empty()) {
        // The viewport is still repainted, so marks that were just cleared disappear.
        editor_.viewport()->update();
        return;
    }
    // Normalised, so that "dir/./a.s" and "dir/a.s" compare equal without asking the file system.
    const std::filesystem::path document = std::filesystem::path(file).lexically_normal();
    // Each named file is compared once, by identity when its name differs.
    std::unordered_map<std::string, bool> same;
    std::vector<int> lines;
    for (const TErrorEntry& entry : output_.Errors()) {
        // Each distinct path is checked once; later errors in the same file reuse the answer.
        auto [it, added] = same.try_emplace(entry.Path.string(), false);
        if (added) {
            std::error_code error;
            // A path that cannot be checked, such as a missing file, sets error and counts as a
            // different file.
            it->second = entry.Path == document || std::filesystem::equivalent(entry.Path, document, error);
        }
        if (it->second) lines.push_back(entry.Error.Line);
    }
    marks_->SetLines(lines);
    editor_.viewport()->update();
}

void TBuildCommands::NextError() {
    const auto next = output_.Next();
    if (!next) {
        dialogs_.ShowMessage(kNoMoreErrors);
        return;
    }
    GoToError(*next);
}

void TBuildCommands::PreviousError() {
    const auto previous = output_.Previous();
    if (!previous) {
        dialogs_.ShowMessage(kNoMoreErrors);
        return;
    }
    GoToError(*previous);
}

void TBuildCommands::GoToError(std::size_t index) {
    // An index beyond the list, for example from a list that has since been reset, is ignored.
    if (index >= output_.Errors().size()) return;
    output_.SetCurrent(index);
    view_->ShowError(index);
    errorList_->ShowError(index);
    const TErrorEntry& entry = output_.Errors()[index];
    std::error_code error;
    if (!std::filesystem::is_regular_file(entry.Path, error)) {
        dialogs_.ShowMessage("File " + TFileName(entry.Error.File).Display() + " named by the build output was not found.");
        return;
    }
    const std::string file = FileOfDocument();
    // An error in another file opens that file in place of the document; OpenFile may ask about
    // unsaved changes first.
    if (file.empty() || !std::filesystem::equivalent(entry.Path, file, error)) {
        document_.OpenFile(TFileName(entry.Path));
        // Cancelled at the unsaved-changes question, or the file could not be read.
        if (!std::filesystem::equivalent(entry.Path, FileOfDocument(), error)) return;
        RefreshMarks();
    }
    TmwCustomEdit& core = editor_.Editor();
    // A line past the end lands on the last line, and a missing or zero column becomes column 1.
    // The whole line is selected and the caret is placed at the column.
    const int line = std::min(entry.Error.Line, core.LineCount());
    const int column = std::max(entry.Error.Column, 1);
    core.SetBlockBegin({1, line});
    core.SetBlockEnd({core.LineEndColumn(line), line});
    core.SetCaretXY({column, line});
    ShowJumpTarget(core);
    editor_.setFocus();
}

QString OriginText(const TSettingsOrigin& origin) {
    switch (origin.Kind) {
    case TSettingsOrigin::TKind::Own: return "These are this folder's own settings.";
    case TSettingsOrigin::TKind::Above:
        return QString("These are the settings of %1, the nearest folder above with settings of its own; "
                       "OK gives this folder settings of its own.")
            .arg(DisplayFileName(TFileName(origin.Folder)));
    case TSettingsOrigin::TKind::Default:
        return "No folder here or above has settings of its own: these are the default settings; "
               "OK gives this folder settings of its own.";
    // Builtin falls through to the text after the switch.
    case TSettingsOrigin::TKind::Builtin: break;
    }
    return "No folder here or above has settings of its own and no default is set: these are the settings "
           "of a fresh install; OK gives this folder settings of its own.";
}

void TBuildCommands::BuildSettings() {
    const std::string file = FileOfDocument();
    // An untitled document is built from where Save As puts it; until then
    // its settings are those of the current folder.
    const std::string folder = file.empty() ? std::filesystem::current_path().string()
                                            : std::filesystem::path(file).parent_path().string();
    TSettingsOrigin origin;
    const TBuildSettings shown = settings_->For(folder, &origin);
    // The folder is passed both as a string and as a name for display; the origin text says where
    // the shown values came from.
    TBuildSettingsDialog dialog(shown, folder, DisplayFileName(TFileName(folder)), OriginText(origin), &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    const TBuildSettings chosen = dialog.Settings();
    settings_->SaveFor(folder, chosen);
    // The same settings can also become the default for folders that have none of their own.
    if (dialog.AlsoDefault()) settings_->SaveDefault(chosen);
}

// For example, in a 600-pixel window a wanted 400 becomes 300; the result is never below 1.
int TBuildCommands::PanelHeightFor(int wanted) const { return std::max(std::min(wanted, window_.height() / 2), 1); }

void TBuildCommands::KeepPanelWithinHalf() {
    // A quick check, so that most resizes queue nothing.
    if (panel_->isHidden() || panel_->height() <= window_.height() / 2) return;
    // Not while the window is laid out: once it is done.
    QTimer::singleShot(0, this, [this] {
        // Checked again, because by now the panel or the window may have changed.
        if (!panel_->isHidden() && panel_->height() > window_.height() / 2)
            window_.resizeDocks({panel_}, {PanelHeightFor(panel_->height())}, Qt::Vertical);
    });
}

void TBuildCommands::SizeList() {
    // What the two share, without the handle between them.
    const QList<int> sizes = split_->sizes();
    // Only with exactly two panes is there a total to share.
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    if (listWidth_ <= 0 || total <= 0) return;
    // The list gets its remembered width, capped so that the output keeps at least kMinimumRows,
    // and gets at least 1.
    const int list = std::min(listWidth_, std::max(total - kMinimumRows, 1));
    split_->setSizes({total - list, list});
}

void TBuildCommands::ShowPanel() {
    panel_->show();
    // Only the first showing applies the remembered height and list width; later showings keep
    // whatever size the dock had.
    if (!panelSized_) {
        panelSized_ = true;
        window_.resizeDocks({panel_}, {PanelHeightFor(panelHeight_)}, Qt::Vertical);
        SizeList();
        // Before the window's first layout the size does not hold yet.
        QTimer::singleShot(0, this, [this] {
            window_.resizeDocks({panel_}, {PanelHeightFor(panelHeight_)}, Qt::Vertical);
            SizeList();
        });
    }
}

void TBuildCommands::ToggleOutput() {
    if (panel_->isHidden())
        ShowPanel();
    else
        panel_->hide();
    // The check is set here too, in case the dock's visibility signal does not follow.
    if (outputAction_ != nullptr) outputAction_->setChecked(!panel_->isHidden());
}

void TBuildCommands::RestorePanel() {
    // Marks that the values were read, which allows SavePanel to write them.
    panelRestored_ = true;
    TRegistry reg(store_);
    if (!reg.OpenKey(TBuildSettingsStore::kKey, false)) return;
    bool ok = false;
    // A value that is missing, not a number, or not positive leaves the current height in place;
    // the list width is handled the same way.
    const int height = QString::fromStdString(reg.ReadString(kPanelHeightValue)).toInt(&ok);
    if (ok && height > 0) panelHeight_ = height;
    const int width = QString::fromStdString(reg.ReadString(kListWidthValue)).toInt(&ok);
    if (ok && width > 0) listWidth_ = width;
    // Only the stored text "1" shows the panel.
    if (reg.ReadString(kPanelVisibleValue) == "1") ShowPanel();
    if (outputAction_ != nullptr) outputAction_->setChecked(!panel_->isHidden());
}

void TBuildCommands::SavePanel() {
    // As the window's placement: only a run that read the values writes them.
    if (!panelRestored_) return;
    // While the panel is hidden, the last height seen while it showed is written.
    if (!panel_->isHidden() && panel_->height() > 0) panelHeight_ = panel_->height();
    if (!panel_->isHidden() && errorList_->width() > 0) listWidth_ = errorList_->width();
    TRegistry reg(store_);
    if (!reg.OpenKey(TBuildSettingsStore::kKey, true)) return;
    std::vector<std::pair<std::string, std::string>> values{{kPanelVisibleValue, panel_->isHidden() ? "0" : "1"},
                                                            {kPanelHeightValue, std::to_string(panelHeight_)}};
    // The list width is written only once it is known.
    if (listWidth_ > 0) values.emplace_back(kListWidthValue, std::to_string(listWidth_));
    reg.WriteStrings(values);
}

}  // namespace orbelin
