#pragma once
// The per-user stand-in for the registry: one file per root, named after the
// root ("HKEY_CURRENT_USER.reg"), in a settings folder (DefaultSettingsFolder()
// for the application). See RegistryHive.h for the text of a file and
// SettingsFile.h for how files are shared between running copies.
//
// Every change is written at once: Update() locks the root's file, reads it
// afresh, lets the caller change just what it means to change, and replaces the
// file when something did change. So two copies of the program writing at the
// same time keep each other's values. A file that is damaged is reported
// (ESettingsFileDamaged) and renamed aside, never overwritten.
//
// Several changes that belong together (everything a window keeps when it
// closes) can be made as one: see TBatch.
//
// GUI thread only; outside a batch the store holds no file open between calls.

#include <array>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "settings/RegistryHive.h"
#include "settings/RootKey.h"
#include "settings/SettingsFile.h"

namespace orbelin {

class TRegistryStore {
public:
    explicit TRegistryStore(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path FilePath(TRootKey root) const;

    // The root's keys as its file holds them now (empty when there is no file).
    // Throws ESettingsFileUnreadable or ESettingsFileDamaged.
    std::shared_ptr<const TRegistryHive> Current(TRootKey root);

    // `change` edits the freshly read hive and returns whether it changed
    // anything; only then is the file written. Throws ESettingsWriteError
    // (file untouched), ESettingsFileUnreadable or ESettingsFileDamaged.
    // `valueName` (8-bit) is the first value the change sets, if any: a batch
    // whose write fails names it (see TBatch).
    void Update(TRootKey root, const std::function<bool(TRegistryHive&)>& change,
                const std::string& valueName = {});

    // For tests of interrupted writes (see TSettingsFile).
    void SetBeforeRenameHook(std::function<void()> hook);
    // How long a write waits for another copy's lock (see TSettingsFile).
    void SetLockWait(std::chrono::milliseconds wait);
    std::chrono::milliseconds LockWait() const { return lockWait_; }
    // While it lives, writes through the store try the lock once and never
    // wait (for start-up, which must not freeze behind another program).
    class TNoWait {
    public:
        explicit TNoWait(TRegistryStore& store) : store_(store), saved_(store.LockWait()) {
            store_.SetLockWait(std::chrono::milliseconds(0));
        }
        ~TNoWait() { store_.SetLockWait(saved_); }
        TNoWait(const TNoWait&) = delete;
        TNoWait& operator=(const TNoWait&) = delete;

    private:
        TRegistryStore& store_;
        std::chrono::milliseconds saved_;
    };

    // While it lives, the changes made through the store go into one write per
    // root file. A root's first Update in the batch takes the file's lock and
    // reads the file afresh; that and every later Update change the one hive
    // kept here, and reads (Current) see it. Commit() writes each changed file
    // once and lets go of the locks; a file nothing changed is not written.
    // The lock is held from the first read to the write, so another copy's
    // values stay as they do for single updates.
    //
    // Errors: a failed lock or a damaged file throws from that Update as
    // outside a batch. A change that throws leaves its root out of the batch:
    // none of the batch's changes to that file are written, and its later
    // Updates in the batch throw the same error again at once (the caller
    // reports one of them). Commit() throws the first failed write (as
    // ERegistryException "Failed to set data for ..." naming the first value
    // the batch set in that file, the ESettingsWriteError nested; bare when it
    // only created keys); each file that failed stays as it was. A batch that
    // ends without Commit() (an exception on the way) writes nothing. Batches
    // do not nest.
    class TBatch {
    public:
        explicit TBatch(TRegistryStore& store);
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;
        void Commit();

    private:
        TRegistryStore& store_;
    };

private:
    struct TBatchRoot {
        std::unique_ptr<TSettingsFile::TLock> lock;
        std::optional<TSettingsFile::TStamp> stamp;  // of the file read under the lock
        std::optional<std::string> bytes;            // what was read
        std::shared_ptr<TRegistryHive> hive;         // with the batch's changes
        bool changed = false;
        std::string firstValue;      // the first value set, for the error
        std::exception_ptr failure;  // a change that threw: nothing is written
    };

    struct TRootState {
        std::unique_ptr<TSettingsFile> file;
        std::optional<std::string> bytes;  // what `hive` was read from
        // The file as it was just before `bytes` were read: while it stays the
        // same, reading needs neither the bytes nor a parse. Trusted only for a
        // file last changed well before it was read, since file times are
        // coarse: two changes within one tick could otherwise look alike.
        std::optional<TSettingsFile::TStamp> stamp;
        std::shared_ptr<const TRegistryHive> hive;
        std::unique_ptr<TBatchRoot> batch;  // while a batch has read this root
    };

    TRootState& State(TRootKey root);
    // Parses the bytes; damaged text is renamed aside (under the lock the caller
    // holds) and reported.
    std::shared_ptr<const TRegistryHive> Parse(TRootState& state, const std::optional<std::string>& bytes,
                                               TRootKey root);

    void UpdateInBatch(TRootState& state, TRootKey root, const std::function<bool(TRegistryHive&)>& change,
                       const std::string& valueName);
    void EndBatch(bool write);

    std::filesystem::path folder_;
    bool inBatch_ = false;
    std::array<TRootState, kRootKeyCount> roots_;
    std::function<void()> beforeRename_;
    std::chrono::milliseconds lockWait_ = TSettingsFile::kDefaultLockWait;
};

}  // namespace orbelin
