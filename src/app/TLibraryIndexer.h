#pragma once
// TLibraryIndexer: keeps the index of the open document's library up to date
// without ever making the window wait for it.
//
// Files are read by a worker thread of its own (TLibraryIndex::Update), asked
// for whenever the document gets a new name, and whenever the file watcher
// says that a file of the library, or one of its folders, changed; queries
// answer meanwhile from the shards held. The document's own text is read from
// the editor on the window's thread, a moment after typing stops (a large
// document only when a command asks), so that a change is in the index before
// the next command that reads it. A command that needs the whole library
// calls MakeCurrent, which waits for the worker, telling the work progress
// (a box after a second, with Cancel).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include "library/LibraryIndex.h"

namespace orbelin {

class TmwCustomEdit;
class TWorkProgress;

class TLibraryIndexer : public QObject {
public:
    // The editor must outlive the indexer; documentFile gives the document's
    // file name as bytes ("" while untitled), asked afresh each time.
    TLibraryIndexer(TmwCustomEdit& editor, std::function<std::string()> documentFile);
    ~TLibraryIndexer() override;

    const TLibraryIndex& Index() const { return index_; }
    // The document's file as the index names it ("" while untitled).
    std::string DocumentFile() const { return index_.Document(); }

    // The document's text and name into the index now, if they changed.
    void RefreshDocument();
    // The whole library up to date: the document, then every file, waiting for
    // the worker while telling progress; EWorkCancelled when it says stop.
    void MakeCurrent(TWorkProgress* progress);
    // Whether the worker is reading files now.
    bool Busy() const;

    // Called on the window's thread whenever the worker has read files.
    void SetOnIndexed(std::function<void()> onIndexed) { onIndexed_ = std::move(onIndexed); }

    // Texts up to this size are read from the editor as typing stops.
    static constexpr std::size_t kReadWhileTyping = 4u << 20;
    static constexpr int kTypingPauseMs = 250;

private:
    // Asks the worker for a whole Update (folders listed, every file looked
    // at), or to read again files the watcher says changed.
    void Request();
    void RequestFiles(const std::vector<std::string>& files);
    void Run();
    void Indexed();
    void WatchLibrary();

    TmwCustomEdit& editor_;
    std::function<std::string()> documentFile_;
    TLibraryIndex index_;
    bool documentDirty_ = true;
    std::atomic<bool> watched_{false};  // the watcher follows the files of this document's library
    QTimer typingPause_;
    QTimer changedOnDisk_;
    QFileSystemWatcher watcher_;
    std::set<std::string> changedFiles_;  // heard of since the changes settled
    bool changedDirectory_ = false;
    std::function<void()> onIndexed_;
    std::uint64_t editHandler_ = 0;

    // Shared with the worker.
    mutable std::mutex mutex_;
    std::condition_variable wake_;   // the worker waits for a request
    std::condition_variable idle_;   // commands wait for the worker
    bool requested_ = false;
    bool whole_ = false;                 // a whole Update is asked for
    std::vector<std::string> changed_;   // else these files
    bool busy_ = false;
    bool quitting_ = false;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::thread worker_;
};

}  // namespace orbelin
