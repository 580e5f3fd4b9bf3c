/*
 * Keeps one cached hive per root, read from that root's settings file, and writes changes back
 * under the file's lock. Current() serves the cached hive while the file's stamp or bytes still
 * match what it was parsed from, and parses afresh otherwise. Update() locks, rereads, applies the
 * caller's change and replaces the file only when the change reports one. In a batch,
 * UpdateInBatch() takes each root's lock once and keeps the edited hive in the root's batch state
 * until EndBatch() writes or drops it.
 */
#include "settings/RegistryStore.h"

#include <ctime>
#include <stdexcept>

#include "settings/SettingsErrors.h"
#include "settings/TextEncoding.h"

namespace orbelin {

namespace {

// A missing file (no bytes) gives an empty hive for the root; otherwise the text goes through
// FileTextToUtf8 before parsing, and ETextError propagates to the caller.
std::unique_ptr<TRegistryHive> ParseOrThrow(const std::optional<std::string>& bytes, TRootKey root) {
    if (!bytes) return std::make_unique<TRegistryHive>(root);
    return std::make_unique<TRegistryHive>(TRegistryHive::FromText(FileTextToUtf8(*bytes), root));
}

// The file stays where it is, and so it blocks every write until it is repaired.
[[noreturn]] void ReportDamageInPlace(const TSettingsFile& file, const TRegistryHive::ETextError& e,
                                      const ESettingsWriteError& w) {
    throw ESettingsError("The settings file '" + file.Path().string() + "' is damaged (line " +
                         std::to_string(e.Line()) + ": " + e.what() + ") and could not be moved aside: " +
                         w.Reason());
}

// Renames the damaged file aside and reports it; the caller holds the lock.
[[noreturn]] void KeepAsideAndReport(TSettingsFile& file, const TRegistryHive::ETextError& e) {
    // Filled only when KeepAside() succeeds; a failed rename reports the damage with the file left
    // in place.
    std::filesystem::path keptAs;
    try {
        keptAs = file.KeepAside();
    } catch (const ESettingsWriteError& w) {
        ReportDamageInPlace(file, e, w);
    }
    throw ESettingsFileDamaged(file.Path(), e.Line(), e.what(), keptAs);
}

// A stamp taken now of a file changed in the last moments may equal that of a
// later change within the same tick of the file system's clock.
std::optional<TSettingsFile::TStamp> Settled(std::optional<TSettingsFile::TStamp> stamp) {
    // A stamp whose modification is under 2 seconds old is dropped: with the clock at 1000 and
    // modifiedSec 999 the difference is 1, so nullopt is kept, and the next Current() compares
    // bytes instead of trusting the stamp.
    if (stamp && std::time(nullptr) - stamp->modifiedSec < 2) return std::nullopt;
    return stamp;
}

}  // namespace

TRegistryStore::TRegistryStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path TRegistryStore::FilePath(TRootKey root) const {
    // For hkCurrentUser this gives folder_/HKEY_CURRENT_USER.reg; an ordinal outside the
    // enumeration throws from RootKeyName().
    return folder_ / (RootKeyName(root) + ".reg");
}

TRegistryStore::TRootState& TRegistryStore::State(TRootKey root) {
    // at() throws std::out_of_range for an ordinal of kRootKeyCount or more. The file object is
    // made on first use and given the hook and wait set so far; the setters below pass later
    // changes to files already made.
    TRootState& state = roots_.at(root);
    if (!state.file) {
        state.file = std::make_unique<TSettingsFile>(FilePath(root));
        state.file->SetBeforeRenameHook(beforeRename_);
        state.file->SetLockWait(lockWait_);
    }
    return state;
}

void TRegistryStore::SetBeforeRenameHook(std::function<void()> hook) {
    beforeRename_ = std::move(hook);
    for (auto& state : roots_)
        if (state.file) state.file->SetBeforeRenameHook(beforeRename_);
}

void TRegistryStore::SetLockWait(std::chrono::milliseconds wait) {
    lockWait_ = wait;
    for (auto& state : roots_)
        if (state.file) state.file->SetLockWait(lockWait_);
}

std::shared_ptr<const TRegistryHive> TRegistryStore::Current(TRootKey root) {
    TRootState& state = State(root);
    // The batch's changes, not yet written, are what the caller has made.
    if (state.batch && !state.batch->failure) return state.batch->hive;
    // Taken before reading: a change after it gives another stamp next time.
    std::optional<TSettingsFile::TStamp> stamp = state.file->Stamp();
    // The fast path: the stamp equals the one taken before the cached bytes were read, so neither
    // a read nor a parse is needed.
    if (state.hive && stamp && stamp == state.stamp) return state.hive;
    stamp = Settled(stamp);
    std::optional<std::string> bytes = state.file->Read();
    // Same bytes as cached: the same hive object is returned and only the stamp is refreshed.
    if (state.hive && bytes == state.bytes) {
        state.stamp = stamp;
        return state.hive;
    }
    // Cleared first so that a failed parse leaves no stamp that would match the old hive.
    state.stamp.reset();
    try {
        state.hive = ParseOrThrow(bytes, root);
        state.bytes = std::move(bytes);
        state.stamp = stamp;
        return state.hive;
    } catch (const TRegistryHive::ETextError& first) {
        // Look again under the lock: a writer may have replaced the file meanwhile,
        // and only the copy that is still damaged must be moved aside.
        std::optional<TSettingsFile::TLock> lock;
        try {
            lock.emplace(*state.file);
        } catch (const ESettingsWriteError& w) {
            // Without the lock the damaged file cannot be moved aside safely, so it is reported
            // where it is and the cached hive is dropped.
            state.hive.reset();
            ReportDamageInPlace(*state.file, first, w);
        }
        bytes = state.file->Read();
        try {
            state.hive = ParseOrThrow(bytes, root);
            state.bytes = std::move(bytes);
            // The stamp stays cleared here, so the next Current() rereads and compares the bytes.
            return state.hive;
        } catch (const TRegistryHive::ETextError& e) {
            state.hive.reset();
            // Still damaged: renamed aside while the lock is held; the lock is released as the
            // exception unwinds.
            KeepAsideAndReport(*state.file, e);
        }
    }
}

void TRegistryStore::Update(TRootKey root, const std::function<bool(TRegistryHive&)>& change,
                            const std::string& valueName) {
    TRootState& state = State(root);
    if (inBatch_) {
        UpdateInBatch(state, root, change, valueName);
        return;
    }
    // Held from the read to Replace(), so another copy cannot write between them and lose its
    // values.
    TSettingsFile::TLock lock(*state.file);
    state.stamp.reset();
    std::optional<TSettingsFile::TStamp> stamp = Settled(state.file->Stamp());
    std::optional<std::string> bytes = state.file->Read();
    std::unique_ptr<TRegistryHive> hive;
    try {
        hive = ParseOrThrow(bytes, root);
    } catch (const TRegistryHive::ETextError& e) {
        state.hive.reset();
        KeepAsideAndReport(*state.file, e);
    }
    // When the change returns false the file is untouched, but the freshly read bytes and hive
    // still become the cache; a throwing change leaves the old cache with the stamp cleared.
    if (change(*hive)) {
        std::string text = hive->ToText();
        state.file->Replace(text);
        bytes = std::move(text);
        stamp = Settled(state.file->Stamp());  // still under the lock: the file just written
    }
    state.stamp = stamp;
    state.bytes = std::move(bytes);
    state.hive = std::move(hive);
}

void TRegistryStore::UpdateInBatch(TRootState& state, TRootKey root,
                                   const std::function<bool(TRegistryHive&)>& change, const std::string& valueName) {
    if (!state.batch) {
        auto batch = std::make_unique<TBatchRoot>();
        // This lock lives in the batch until EndBatch(); if parsing fails below, the local batch
        // and its lock are released as the exception leaves.
        batch->lock = std::make_unique<TSettingsFile::TLock>(*state.file);
        state.stamp.reset();
        batch->stamp = Settled(state.file->Stamp());
        batch->bytes = state.file->Read();
        try {
            batch->hive = ParseOrThrow(batch->bytes, root);
        } catch (const TRegistryHive::ETextError& e) {
            state.hive.reset();
            KeepAsideAndReport(*state.file, e);
        }
        state.batch = std::move(batch);
    }
    TBatchRoot& batch = *state.batch;
    // A root whose change threw once rethrows that same error for every later Update in the batch.
    if (batch.failure) std::rethrow_exception(batch.failure);
    // A reader may still hold the hive that Current() gave; it keeps what it saw.
    if (batch.hive.use_count() > 1)
        batch.hive = ParseOrThrow(batch.hive->ToText(), root);
    try {
        if (change(*batch.hive)) {
            batch.changed = true;
            // Taken from the first changing Update that names a value; an empty valueName leaves
            // it for a later one.
            if (batch.firstValue.empty()) batch.firstValue = valueName;
        }
    } catch (...) {
        // Recorded so that EndBatch() skips this root's write.
        batch.failure = std::current_exception();
        throw;
    }
}

void TRegistryStore::EndBatch(bool write) {
    // Cleared first, so the Commit() and destructor checks of TBatch end the batch only once.
    inBatch_ = false;
    std::exception_ptr firstFailure;
    for (TRootState& state : roots_) {
        if (!state.batch) continue;
        // Lets go of the lock whatever happens below.
        const std::unique_ptr<TBatchRoot> batch = std::move(state.batch);
        // Discarded batches leave the cache as before; its stamp was cleared when the batch began,
        // so the next Current() compares bytes.
        if (!write || batch->failure) continue;
        try {
            if (batch->changed) {
                std::string text = batch->hive->ToText();
                state.file->Replace(text);
                state.stamp = Settled(state.file->Stamp());  // still under the lock
                state.bytes = std::move(text);
            } else {
                // Unchanged root: the bytes and stamp read under the batch's lock become the
                // cache, with no write.
                state.stamp = batch->stamp;
                state.bytes = std::move(batch->bytes);
            }
            state.hive = std::move(batch->hive);
        } catch (const ESettingsWriteError& e) {
            // Only the first failure is reported; every later failed file simply stays as it was.
            if (firstFailure) continue;
            if (batch->firstValue.empty()) {
                firstFailure = std::current_exception();
                continue;
            }
            try {
                // The thrown object is both an ERegistryException and a std::nested_exception
                // holding e; catching it at once keeps it for rethrowing.
                std::throw_with_nested(ERegistryException::FailedToSetData(batch->firstValue, e));
            } catch (...) {
                firstFailure = std::current_exception();
            }
        } catch (...) {
            if (!firstFailure) firstFailure = std::current_exception();
        }
    }
    // Thrown only after every root's batch, and so every lock, has been released.
    if (firstFailure) std::rethrow_exception(firstFailure);
}

TRegistryStore::TBatch::TBatch(TRegistryStore& store) : store_(store) {
    // Batches do not nest; the open batch is left as it is.
    if (store_.inBatch_) throw std::logic_error("a settings batch is already open");
    store_.inBatch_ = true;
}

TRegistryStore::TBatch::~TBatch() {
    // Without Commit() the batch ends unwritten; after Commit() inBatch_ is false and nothing
    // happens.
    if (store_.inBatch_) store_.EndBatch(false);
}

void TRegistryStore::TBatch::Commit() {
    if (store_.inBatch_) store_.EndBatch(true);
}

}  // namespace orbelin
