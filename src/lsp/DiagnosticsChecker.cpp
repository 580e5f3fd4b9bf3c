/*
 * Runs structure checks on one worker thread that takes a pending request at a time, keyed by
 * document uri so that a newer text replaces one not yet checked. Request, Forget and the worker
 * share pending_, current_ and publishing_ under one mutex; stop_ is also polled by the running
 * check, so a newer text or a close cuts that check short and keeps its result from being
 * published.
 */
#include "lsp/DiagnosticsChecker.h"

#include <iostream>

#include "lsp/DocumentTokenSource.h"

namespace orbelin {

TDiagnosticsChecker::TDiagnosticsChecker(const TktRPLsyn& keywords, TPublish publish, bool ownThread)
    : publish_(std::move(publish)) {
    // The worker scans with its own copy of the keyword lists, so the caller's highlighter is
    // never shared with the thread.
    syn_.RplKeys() = keywords.RplKeys();
    syn_.AsmKeys() = keywords.AsmKeys();
    if (ownThread) thread_ = std::thread([this] { Run(); });
}

TDiagnosticsChecker::~TDiagnosticsChecker() {
    {
        // quit_ ends the worker's wait; stop_ cuts short a check under way so that join does not
        // wait for it to finish.
        std::lock_guard lock(mutex_);
        quit_ = true;
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::optional<TStructureReport> TDiagnosticsChecker::Check(const TDocumentText& text, TktRPLsyn& highlighter,
                                                           const std::atomic<bool>* stop) {
    TDocumentTokenSource source(text, highlighter, stop);
    TStructureReport report = CheckStructure(source);
    // A stopped scan leaves a partial report, which is dropped.
    if (source.Stopped()) return std::nullopt;
    return report;
}

void TDiagnosticsChecker::Request(TCheckRequest request) {
    // Without a worker the check runs here on the caller's thread, with nothing to stop it.
    if (!thread_.joinable()) {
        const auto report = Check(*request.Text, syn_, nullptr);
        publish_(request, report->Problem);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (current_ == request.Uri) stop_ = true;
        // The key is copied before request is moved into the map.
        const std::string uri = request.Uri;
        pending_[uri] = std::move(request);
    }
    wake_.notify_all();
}

void TDiagnosticsChecker::Forget(const std::string& uri) {
    std::unique_lock lock(mutex_);
    pending_.erase(uri);
    if (current_ == uri) stop_ = true;
    // The worker clears publishing_ and notifies after each publication, which ends this wait.
    wake_.wait(lock, [&] { return publishing_ != uri; });
}

void TDiagnosticsChecker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || !pending_.empty(); });
        if (quit_) return;
        // The map is ordered by uri, so pending documents are taken in byte order of their uri,
        // not in the order they came.
        TCheckRequest request = std::move(pending_.begin()->second);
        pending_.erase(pending_.begin());
        current_ = request.Uri;
        stop_ = false;
        // The lock is released during the check and the publication so that Request and Forget
        // never wait for either.
        lock.unlock();
        std::optional<TStructureReport> report;
        try {
            report = Check(*request.Text, syn_, &stop_);
        } catch (const std::exception& error) {
            std::cerr << "orbelin-lsp: the check of " << request.Uri << " failed: " << error.what() << '\n';
        }
        lock.lock();
        current_.clear();
        // A newer text (or a close) came meanwhile: this one is not sent.
        if (!report || stop_ || pending_.count(request.Uri) != 0) continue;
        // Setting publishing_ in the same lock hold as the test above means a Forget either sets
        // stop_ before that test or finds publishing_ set and waits.
        publishing_ = request.Uri;
        lock.unlock();
        try {
            publish_(request, report->Problem);
        } catch (const std::exception& error) {
            std::cerr << "orbelin-lsp: " << error.what() << '\n';
        }
        lock.lock();
        publishing_.clear();
        wake_.notify_all();
    }
}

}  // namespace orbelin
