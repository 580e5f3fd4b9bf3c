#include "app/TDocument.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <utility>

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QTimer>

#include "app/DocumentFile.h"
#include "app/FileNames.h"
#include "app/TApplication.h"
#include "app/TDialogs.h"
#include "app/TDocumentJournal.h"
#include "editor/EditorBytes.h"
#include "editor/TmwCustomEdit.h"
#include "recovery/JournalReplay.h"
#include "recovery/RecoveryFolder.h"

namespace orbelin {

namespace {

std::string Name(const TFileName& fileName) { return fileName.Display(); }

// The journal's key for a file: its absolute path as the file system has it.
std::string JournalKey(const TFileName& fileName) { return fileName.Absolute().Bytes(); }

std::string LocalTime(std::int64_t ns) {
    return QDateTime::fromMSecsSinceEpoch(ns / 1000000).toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

std::string SizeText(std::uint64_t bytes) {
    if (bytes < 10 * 1024) return std::to_string(bytes) + " bytes";
    if (bytes < 10 * 1024 * 1024) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

// Holds CheckDisk off while the document's file is read or written: a progress
// box lets the watcher's and the window's events through, and a question (or a
// reload) about a file half written or half read must not come in between.
class THoldDiskChecks {
public:
    explicit THoldDiskChecks(bool& checking) : checking_(checking), was_(checking) { checking_ = true; }
    ~THoldDiskChecks() { checking_ = was_; }
    THoldDiskChecks(const THoldDiskChecks&) = delete;
    THoldDiskChecks& operator=(const THoldDiskChecks&) = delete;

private:
    bool& checking_;
    bool was_;
};

}  // namespace

TDocument::TDocument(TmwCustomEdit& editor, TDialogs& dialogs, TCaptionSetter setCaption)
    : editor_(editor), dialogs_(dialogs), setCaption_(std::move(setCaption)) {}

TDocument::~TDocument() = default;

std::string TDocument::RecoverText(const TFileName& fileName, const std::string& when, bool changedSince) {
    std::string text = "Unsaved changes to " + Name(fileName) + " from " + when + " were found.";
    if (changedSince) text += " " + Name(fileName) + " has changed on disk since.";
    return text + " Recover them?";
}

std::string TDocument::DamagedText(const TFileName& fileName) {
    return "The recovery file of " + Name(fileName) +
           " was damaged: the changes up to the damaged part were recovered, the rest was lost.";
}

std::string TDocument::CannotApplyText(const TFileName& fileName, const std::string& when, const std::string& keptIn) {
    return "Unsaved changes to " + Name(fileName) + " from " + when + " were found, but " + Name(fileName) +
           " has changed on disk since and they cannot be applied to it. They were kept in " + keptIn + ".";
}

std::string TDocument::OtherWindowText(const TFileName& fileName, std::int64_t processId) {
    return Name(fileName) + " is being edited in another Orbelin window (process " + std::to_string(processId) +
           "). Open it anyway?";
}

std::string TDocument::ChangedText(const TFileName& fileName) {
    return Name(fileName) + " was changed by another program. Reload it?";
}

std::string TDocument::ChangedModifiedText(const TFileName& fileName) {
    return Name(fileName) +
           " was changed by another program, and you have unsaved changes. Reload it and lose your changes?";
}

std::string TDocument::SaveChangedText(const TFileName& fileName) {
    return Name(fileName) +
           " was changed by another program since you opened it. Save anyway and replace those changes?";
}

std::string TDocument::DeletedText(const TFileName& fileName) {
    return Name(fileName) + " was deleted or moved by another program. Save writes it again.";
}

void TDocument::SetJournal(TDocumentJournal* journal) {
    journal_ = journal;
    if (journal_) StartJournal(ContentDigest(editor_.SaveToBytes()));
}

void TDocument::FormCreate() {
    fileName_ = {};
    identity_ = {};
    if (journal_) StartJournal(ContentDigest({}));
}

bool TDocument::AskToSave() {
    if (!editor_.Modified()) return true;
    switch (dialogs_.AskYesNoCancel(kAskText, kAskCaption)) {
        case TAnswer::Yes:
            // Going on after a save that did not happen would throw away the very
            // text the user just asked to keep.
            return Save();
        case TAnswer::No:
            return true;
        case TAnswer::Cancel:
            break;
    }
    return false;
}

void TDocument::New() {
    if (!AskToSave()) return;
    editor_.Clear();
    fileName_ = {};
    identity_ = {};
    askedAbout_.reset();
    Watch();
    StartJournal(ContentDigest({}));
    loadedAs_.reset();
    setCaption_(kNewCaption);
}

std::string TDocument::NulWarning(const TFileName& fileName) {
    return "File " + fileName.Display() +
           " contains a NUL byte; the text after it was not loaded.";
}

std::string TDocument::ReadingText(const TFileName& fileName) {
    return "Reading " + fileName.Display() + "...";
}

std::string TDocument::SavingText(const TFileName& fileName) {
    return "Saving " + fileName.Display() + "...";
}

std::string TDocument::UnrepresentableText(const TFileName& fileName) {
    return "The file dialog cannot show the real name of this file, which is not UTF-8 (" +
           fileName.Display() +
           "); open it from the command line, from Recent Files or by dropping it on the window";
}

void TDocument::CheckDialogName(const TFileName& fileName) {
    std::error_code ec;
    if (MayBeMisrepresented(fileName) && !std::filesystem::exists(fileName.Path(), ec))
        throw EUnrepresentableName(UnrepresentableText(fileName));
}

void TDocument::Open() {
    if (!AskToSave()) return;
    const auto chosen = dialogs_.OpenFileName(kOpenTitle, fileName_);
    if (!chosen) return;
    CheckDialogName(*chosen);
    Load(*chosen);
}

void TDocument::OpenFile(const TFileName& fileName) {
    if (!AskToSave()) return;
    Load(fileName);
}

void TDocument::StartWith(const TFileName& fileName) {
    const TFileName absolute = fileName.Absolute();
    std::error_code ec;
    if (std::filesystem::exists(absolute.Path(), ec)) {
        Load(absolute);
        return;
    }
    // A file still to be made may have unsaved work from an earlier run too.
    if (AskAboutJournals(absolute) != TJournalStep::GoOn) return;
    editor_.Clear();
    fileName_ = absolute;
    identity_ = {};
    askedAbout_.reset();
    loadedAs_.reset();
    editor_.SetModified(false);
    StartJournal(ContentDigest({}));
    Watch();
    UpdateCaption();
}

void TDocument::Load(const TFileName& fileName) {
    if (AskAboutJournals(fileName) != TJournalStep::GoOn) return;
    ReadFile(fileName, false);
}

void TDocument::ReadFile(const TFileName& fileName, bool keepCaretLine) {
    // Read first and take the name only when that worked, so that a later Save
    // can never write the old text over the file that failed to open.
    //
    // A long file's box covers every step until the text is in the editor:
    // reading, its digest and the split into lines, a third of the bar each;
    // Cancel works until the end of the split and leaves everything as it was.
    std::unique_ptr<TProgress> progress;
    bool reporting = false;
    constexpr std::uint64_t kPart = 1u << 20;
    auto step = [&](std::uint64_t part, std::uint64_t done, std::uint64_t total) {
        if (!reporting) {
            reporting = true;
            progress = dialogs_.ShowProgress(ReadingText(fileName));
        }
        const auto within = total ? static_cast<std::uint64_t>(static_cast<double>(std::min(done, total)) /
                                                               static_cast<double>(total) * kPart)
                                  : kPart;
        return !progress || progress->Step(part * kPart + within, 3 * kPart);
    };
    const THoldDiskChecks hold(checking_);
    // The identity before the read: a change while it reads is a change
    // after it, and is asked about.
    const TFileStamp identity = StatIdentity(fileName.Bytes());
    std::optional<TDocumentText> text = ReadDocumentFile(
        fileName, [&](std::uint64_t done, std::uint64_t total) { return step(0, done, total); }, ProgressFrom);
    if (!text) return;  // cancelled: nothing has changed
    const bool cutAtNul = text->cutAtNul;
    const std::string& bytes = text->bytes;
    reporting = reporting || bytes.size() >= ProgressFrom;
    TContentDigest digesting(bytes.size());
    constexpr std::size_t kDigestPiece = 16u << 20;
    for (std::size_t at = 0; at < bytes.size(); at += kDigestPiece) {
        digesting.Add(std::string_view(bytes).substr(at, kDigestPiece));
        if (reporting && !step(1, std::min(bytes.size(), at + kDigestPiece), bytes.size())) return;
    }
    const std::uint64_t digest = digesting.Value();
    // A reload keeps the view where it was and the caret where it stood,
    // on the same line while the text still has it.
    const TPoint caret = editor_.CaretXY();
    const int topLine = editor_.TopLine();
    TSplitProgress splitting;
    if (reporting) splitting = [&](std::uint64_t done, std::uint64_t total) { return step(2, done, total); };
    if (!editor_.LoadFromOwnedBytes(std::move(text->bytes), splitting)) return;
    progress.reset();
    if (keepCaretLine) {
        TmwCustomEdit::TEditGroup group(editor_);
        editor_.SetTopLine(std::min(topLine, editor_.LineCount()));
        editor_.SetCaretXY({caret.x, std::min(caret.y, editor_.LineCount())});
        editor_.EnsureCursorPosVisible();
    }
    fileName_ = fileName;
    identity_ = identity;
    askedAbout_.reset();
    loadedAs_ = FileIdentity(fileName);
    editor_.SetModified(false);
    StartJournal(digest);
    Watch();
    UpdateCaption();
    FileUsed();
    if (cutAtNul) {
        // The text on screen is not the file any more; keep it marked so that
        // nothing replaces the file without a question.
        editor_.SetModified(true);
        dialogs_.ShowMessage(NulWarning(fileName_));
    }
}

bool TDocument::Save() {
    if (fileName_.Empty()) return SaveAs();
    if (!MaySaveOnto(fileName_)) return false;
    // A file another program deleted or moved meanwhile comes back as it was.
    if (!WriteTo(fileName_, loadedAs_)) return false;
    loadedAs_ = FileIdentity(fileName_);
    editor_.SetModified(false);
    StartJournal(digest_);
    Watch();
    FileUsed();
    return true;
}

bool TDocument::SaveAs() {
    const auto chosen = dialogs_.SaveFileName(kSaveTitle, saveDialogFileName_, true);
    if (!chosen) return false;
    CheckDialogName(*chosen);
    saveDialogFileName_ = *chosen;
    if (JournalKey(*chosen) == JournalKey(fileName_) && !MaySaveOnto(*chosen)) return false;
    if (!WriteTo(*chosen)) return false;
    fileName_ = *chosen;
    loadedAs_ = FileIdentity(fileName_);
    editor_.SetModified(false);
    StartJournal(digest_);
    Watch();
    UpdateCaption();
    FileUsed();
    return true;
}

bool TDocument::CloseQuery() {
    bool canClose = true;
    if (editor_.Modified()) canClose = AskToSave();
    return canClose;
}

void TDocument::Closed() {
    if (journal_) journal_->Remove();
}

void TDocument::UpdateCaption() { setCaption_(DisplayFileName(fileName_)); }

void TDocument::FileUsed() {
    if (onFileUsed_) onFileUsed_(fileName_.Absolute());
}

bool TDocument::WriteTo(const TFileName& fileName, const std::optional<TFileIdentity>& recreate) {
    // Written from the lines as they stand, digested on the way.
    TEditorBytes lines(editor_);
    TDigestingSource bytes(lines);
    std::unique_ptr<TProgress> progress;
    bool asked = false;          // whether a box was asked for (dialogs may show none)
    bool boxMayCancel = false;   // whether the box asked for has a Cancel
    const auto started = std::chrono::steady_clock::now();
    auto step = [&](std::uint64_t done, std::uint64_t total, bool mayCancel) {
        if (!asked) {
            if (total < SaveProgressFrom && std::chrono::steady_clock::now() - started < std::chrono::seconds(1))
                return true;
        } else if (boxMayCancel == mayCancel) {
            return !progress || progress->Step(done, total);
        }
        // The first box, or one with (or without) Cancel now that the writer
        // has turned to writing in place.
        progress.reset();
        progress = dialogs_.ShowProgress(SavingText(fileName), mayCancel);
        asked = true;
        boxMayCancel = mayCancel;
        return !progress || progress->Step(done, total);
    };
    const THoldDiskChecks hold(checking_);
    const bool written = WriteDocumentFile(fileName, bytes, recreate, step);
    progress.reset();
    if (!written) return false;
    // The program's own save is no outside change: the file as written is
    // the new base.
    identity_ = StatIdentity(fileName.Bytes());
    askedAbout_.reset();
    digest_ = bytes.Digest();
    return true;
}

// ---- Journals -----------------------------------------------------------------

void TDocument::StartJournal(std::uint64_t digest) {
    digest_ = digest;
    if (journal_) journal_->Start(fileName_.Absolute(), identity_, digest);
}

TDocument::TJournalStep TDocument::AskAboutJournals(const TFileName& fileName) {
    if (!journal_) return TJournalStep::GoOn;
    const std::string key = JournalKey(fileName);
    const std::vector<TJournalInfo> orphans = journal_->Folder().OrphansOf(key);
    if (!orphans.empty()) {
        const TJournalStep step = Recover(orphans.front(), fileName, true);
        if (step != TJournalStep::GoOn) return step;
    }
    const std::vector<TJournalInfo> live = journal_->Folder().LiveOf(key);
    if (!live.empty() && !dialogs_.AskYesNo(OtherWindowText(fileName, live.front().Header.ProcessId)))
        return TJournalStep::Stop;
    return TJournalStep::GoOn;
}

TDocument::TJournalStep TDocument::Recover(const TJournalInfo& journal, const TFileName& fileName, bool ask) {
    const TJournalContents contents = ReadJournal(TRecoveryFolder::ReadAll(journal.File));
    if (!contents.Header) return TJournalStep::GoOn;
    const TJournalHeader& header = *contents.Header;
    const std::string when = LocalTime(journal.WrittenNs);
    const TFileName shown = fileName.Empty() ? TFileName(kUntitled) : fileName;

    // The base: the file as it is now, if it is still the text the edits were
    // made on.
    TFileStamp now;
    std::string base;
    std::uint64_t baseDigest = ContentDigest({});
    bool changedSince = false;
    if (!header.FileName.empty()) {
        now = StatIdentity(header.FileName);
        if (now.Exists) {
            try {
                if (auto text = ReadDocumentFile(TFileName(header.FileName))) base = std::move(text->bytes);
            } catch (const std::exception&) {
                changedSince = true;
            }
        }
        baseDigest = ContentDigest(base);
        changedSince = changedSince || now.Exists != header.Base.Exists || baseDigest != header.BaseDigest;
    }
    const bool snapshot = HasSnapshot(contents);
    if (changedSince && !snapshot) {
        const time_t seconds = std::time(nullptr);
        journal_->Folder().SetAside(journal.File, seconds);
        dialogs_.ShowMessage(CannotApplyText(shown, when, journal.File.string() + ".discarded-..."));
        return TJournalStep::GoOn;
    }
    if (ask && !dialogs_.AskYesNo(RecoverText(shown, when, changedSince))) {
        journal_->Folder().SetAside(journal.File, std::time(nullptr));
        return TJournalStep::GoOn;
    }

    const std::uint64_t baseSize = base.size();
    ReplayJournal(contents, std::move(base), editor_);
    editor_.EnsureCursorPosVisible();
    fileName_ = TFileName(header.FileName);
    identity_ = now;
    askedAbout_.reset();
    digest_ = baseDigest;
    // The journal goes on where it stopped: its edits stay the record of the
    // text until the next save. Where it cannot be taken over, a new one
    // starts with the whole text.
    TJournalHeader mine = header;
    mine.ProcessId = ::getpid();
    journal_->Start(fileName_, identity_, digest_);
    if (changedSince || !journal_->Writer().Adopt(journal.File, contents.ValidBytes, mine, baseSize)) {
        journal_->Snapshot();
        journal_->FlushNow();
        std::error_code ec;
        std::filesystem::remove(journal.File, ec);
    }
    editor_.SetModified(true);
    Watch();
    if (fileName_.Empty()) {
        setCaption_(kNewCaption);
    } else {
        UpdateCaption();
        FileUsed();
    }
    if (contents.Damaged) dialogs_.ShowMessage(DamagedText(shown));
    return TJournalStep::Recovered;
}

void TDocument::OfferRecovery(bool atStartUp) {
    if (!journal_) return;
    const std::vector<TJournalInfo> orphans = journal_->Folder().Orphans();
    if (orphans.empty()) {
        if (!atStartUp) dialogs_.ShowMessage(kNothingToRecover);
        return;
    }
    std::vector<std::string> rows;
    for (const TJournalInfo& j : orphans) {
        const std::string name = j.Header.FileName.empty() ? kUntitled : TFileName(j.Header.FileName).Display();
        rows.push_back(name + "    " + LocalTime(j.WrittenNs) + "    " + SizeText(j.Size));
    }
    const auto chosen = dialogs_.ChooseRow(kRecoverTitle, "Unsaved work of programs that ended without saving it:",
                                           rows);
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(orphans.size())) return;
    if (!AskToSave()) return;
    const TJournalInfo& journal = orphans[static_cast<std::size_t>(*chosen)];
    Recover(journal, TFileName(journal.Header.FileName), false);
}

// ---- Changes on disk --------------------------------------------------------------

bool TDocument::SameTextOnDisk(const TFileStamp& now) const {
    if (!now.Exists || now.Size != identity_.Size) return false;
    try {
        // A long file is read under a box too; cancelled, it counts as changed
        // and the question that follows decides.
        std::unique_ptr<TProgress> progress;
        auto step = [&](std::uint64_t done, std::uint64_t total) {
            if (!progress) progress = dialogs_.ShowProgress(ReadingText(fileName_));
            return !progress || progress->Step(done, total);
        };
        const auto text = ReadDocumentFile(fileName_, step, ProgressFrom);
        return text && ContentDigest(text->bytes) == digest_;
    } catch (const std::exception&) {
        return false;
    }
}

void TDocument::CheckDisk() {
    if (fileName_.Empty() || checking_) return;
    // Long work in the editor lets events through with the text half changed:
    // a question (or a reload) about the file waits until it is done.
    if (editor_.Editing()) {
        if (!recheck_) {
            recheck_ = std::make_unique<QTimer>();
            recheck_->setSingleShot(true);
            QObject::connect(recheck_.get(), &QTimer::timeout, recheck_.get(), [this] { Guarded([this] { CheckDisk(); }); });
        }
        if (!recheck_->isActive()) recheck_->start(kRecheckWhileEditingMs);
        return;
    }
    const TFileStamp now = StatIdentity(fileName_.Bytes());
    Watch();
    if (now == identity_ || (askedAbout_ && *askedAbout_ == now)) return;
    // A question runs an event loop of its own, in which the watcher or an
    // activation may call again: one question at a time.
    checking_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{checking_};
    if (now.Exists && identity_.Exists && SameTextOnDisk(now)) {
        identity_ = now;  // touched, or the same text put back
        return;
    }
    askedAbout_ = now;
    if (!now.Exists) {
        if (!identity_.Exists) return;  // never written yet
        editor_.SetModified(true);
        if (journal_) journal_->Snapshot();  // the base is gone
        dialogs_.ShowNotice(DeletedText(fileName_));
        return;
    }
    // These come by themselves, while the user may be typing: no key typed
    // before the box showed answers it, and the one that loses work says No
    // to Enter.
    if (!editor_.Modified()) {
        if (dialogs_.AskFile(ChangedText(fileName_), TDefaultButton::Yes, TArrival::Unasked)) ReadFile(fileName_, true);
        return;
    }
    if (journal_) journal_->Snapshot();  // recovery must not need the old file
    if (dialogs_.AskFile(ChangedModifiedText(fileName_), TDefaultButton::No, TArrival::Unasked)) ReadFile(fileName_, true);
}

bool TDocument::MaySaveOnto(const TFileName& fileName) {
    const TFileStamp now = StatIdentity(fileName.Bytes());
    // Deleted meanwhile: Save writes it again. Unchanged: nothing to ask.
    if (!now.Exists || now == identity_) return true;
    if (identity_.Exists && SameTextOnDisk(now)) return true;
    // Yes replaces the other program's text: Enter says No.
    return dialogs_.AskFile(SaveChangedText(fileName), TDefaultButton::No, TArrival::Asked);
}

void TDocument::Watch() {
    if (!watcher_) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        const auto check = [this] { Guarded([this] { CheckDisk(); }); };
        QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, watcher_.get(), check);
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(), check);
    }
    // A file replaced by renaming another over it is no longer the one
    // watched: watch the name afresh.
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty()) watcher_->removePaths(watched);
    const TFileName target = fileName_.Absolute();
    std::error_code ec;
    if (target.Empty() || !std::filesystem::exists(target.Path(), ec)) return;
    // The watcher keeps its names as text, which carries UTF-8 names only:
    // another file is watched through its folder (files put there or taken
    // away; a change in place is seen when the window is activated).
    if (target.IsUtf8())
        watcher_->addPath(FileNameToQt(target));
    else if (target.Folder().IsUtf8())
        watcher_->addPath(FileNameToQt(target.Folder()));
}

}  // namespace orbelin
