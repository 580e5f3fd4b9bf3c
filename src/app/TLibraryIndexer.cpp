#include "app/TLibraryIndexer.h"

#include <chrono>
#include <set>

#include <QFile>
#include <QStringList>

#include "app/FileNames.h"
#include "app/TApplication.h"
#include "common/WorkProgress.h"
#include "editor/TmwCustomEdit.h"
#include "library/LibraryFiles.h"
#include "structure/EditorTokenSource.h"

namespace orbelin {

namespace {

QString FromBytes(const std::string& bytes) { return FileNameToQt(TFileName(bytes)); }

// What the worker tells of its reading: the bytes read so far, for a command
// that waits for it; and whether the program is ending.
class TWorkerProgress final : public TWorkProgress {
public:
    TWorkerProgress(std::atomic<std::uint64_t>& done, std::atomic<std::uint64_t>& total, const bool& quitting,
                    std::mutex& mutex)
        : done_(done), total_(total), quitting_(quitting), mutex_(mutex) {}
    void Begin(const std::string&) override {}
    bool Step(std::uint64_t done, std::uint64_t total) override {
        done_ = done;
        total_ = total;
        const std::lock_guard lock(mutex_);
        return !quitting_;
    }
    void End() noexcept override {}

private:
    std::atomic<std::uint64_t>& done_;
    std::atomic<std::uint64_t>& total_;
    const bool& quitting_;
    std::mutex& mutex_;
};

}  // namespace

TLibraryIndexer::TLibraryIndexer(TmwCustomEdit& editor, std::function<std::string()> documentFile)
    : editor_(editor), documentFile_(std::move(documentFile)) {
    typingPause_.setSingleShot(true);
    typingPause_.setInterval(kTypingPauseMs);
    connect(&typingPause_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            if (editor_.TextSize() <= kReadWhileTyping) RefreshDocument();
        });
    });
    // Saving a file touches it more than once: the library is looked at again
    // once the changes have settled.
    changedOnDisk_.setSingleShot(true);
    changedOnDisk_.setInterval(50);
    connect(&changedOnDisk_, &QTimer::timeout, this, [this] {
        if (changedDirectory_)
            Request();
        else
            RequestFiles(std::vector<std::string>(changedFiles_.begin(), changedFiles_.end()));
        changedDirectory_ = false;
        changedFiles_.clear();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        changedFiles_.insert(LibraryPath(FileNameFromQt(path).Bytes()));
        changedOnDisk_.start();
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        changedDirectory_ = true;
        changedOnDisk_.start();
    });
    editHandler_ = editor_.AddChangeHandler([this](const TEditorChange& change) {
        if (!(change.What & (TEditorChange::chText | TEditorChange::chLineCount))) return;
        documentDirty_ = true;
        typingPause_.start();
    });
    worker_ = std::thread([this] { Run(); });
    // The first look at the library, once the window has its document.
    QTimer::singleShot(0, this, [this] { Guarded([this] { RefreshDocument(); }); });
}

TLibraryIndexer::~TLibraryIndexer() {
    editor_.RemoveChangeHandler(editHandler_);
    {
        const std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

bool TLibraryIndexer::Busy() const {
    const std::lock_guard lock(mutex_);
    return busy_ || requested_;
}

void TLibraryIndexer::RefreshDocument() {
    const std::string file = documentFile_();
    if (LibraryPath(file) != index_.Document()) {
        watched_ = false;
        index_.SetDocument(file);
        documentDirty_ = true;
    }
    if (documentDirty_) {
        typingPause_.stop();
        TEditorTokenSource source(editor_);
        std::shared_ptr<const TFileShard> shard;
        {
            const TEditorTokenSource::TWorking working(source, "Reading the document...");
            shard = BuildShard(source);
        }
        index_.SetDocumentShard(std::move(shard));
        documentDirty_ = false;
        // A new INCLUDE line can bring files in: the worker looks (a stat of
        // each file when nothing else changed).
        Request();
    }
}

void TLibraryIndexer::Request() {
    {
        const std::lock_guard lock(mutex_);
        requested_ = true;
        whole_ = true;
    }
    wake_.notify_all();
}

void TLibraryIndexer::RequestFiles(const std::vector<std::string>& files) {
    if (files.empty()) return;
    {
        const std::lock_guard lock(mutex_);
        requested_ = true;
        changed_.insert(changed_.end(), files.begin(), files.end());
    }
    wake_.notify_all();
}

void TLibraryIndexer::Run() {
    TWorkerProgress progress(done_, total_, quitting_, mutex_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return requested_ || quitting_; });
        if (quitting_) return;
        requested_ = false;
        busy_ = true;
        const bool whole = whole_;
        std::vector<std::string> changed = std::move(changed_);
        whole_ = false;
        changed_.clear();
        lock.unlock();
        const std::uint64_t before = index_.Generation();
        try {
            if (whole)
                index_.Update(&progress);
            else
                index_.UpdateFiles(changed, &progress);
        } catch (...) {
            // Stopped because the program ends, or out of memory: what was read stays.
        }
        lock.lock();
        busy_ = false;
        idle_.notify_all();
        // The window learns of what changed on its own thread.
        if (index_.Generation() != before || !watched_)
            QMetaObject::invokeMethod(this, [this] { Guarded([this] { Indexed(); }); }, Qt::QueuedConnection);
    }
}

void TLibraryIndexer::Indexed() {
    watched_ = true;
    WatchLibrary();
    if (onIndexed_) onIndexed_();
}

void TLibraryIndexer::WatchLibrary() {
    // The library's files and their folders (a file added, removed or renamed
    // changes its folder).
    std::set<QString> wanted;
    for (const std::string& file : index_.Files()) {
        if (file.empty()) continue;
        wanted.insert(FromBytes(file));
        wanted.insert(FromBytes(FolderOf(file)));
    }
    const std::string document = index_.Document();
    if (!document.empty()) wanted.insert(FromBytes(FolderOf(document)));
    QStringList gone;
    for (const QString& path : watcher_.files() + watcher_.directories())
        if (!wanted.erase(path)) gone.push_back(path);
    if (!gone.isEmpty()) watcher_.removePaths(gone);
    if (wanted.empty()) return;
    watcher_.addPaths(QStringList(wanted.begin(), wanted.end()));
    // What changed between the worker's look and the watch is looked for once more.
    Request();
}

void TLibraryIndexer::MakeCurrent(TWorkProgress* progress) {
    RefreshDocument();
    TWork work(progress, "Indexing the library...");
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!busy_ && !requested_) {
            lock.unlock();
            if (index_.Stale().empty()) return;
            Request();
            lock.lock();
        }
        idle_.wait_for(lock, std::chrono::milliseconds(20));
        const std::uint64_t total = total_;
        lock.unlock();
        work.Step(std::min<std::uint64_t>(done_, total), std::max<std::uint64_t>(total, 1));
        lock.lock();
    }
}

}  // namespace orbelin
