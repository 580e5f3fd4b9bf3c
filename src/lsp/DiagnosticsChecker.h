#pragma once
// The structure check of each open document, run where it never holds up the
// client's messages: on a thread of its own, over a snapshot of the text.
// At most one check runs at a time; a newer text of the same document stops
// the check of the older one at its next line and is checked instead, so the
// newest text always wins and nothing is published for a text already gone.
//
// Without a thread (for the fuzz target), Request checks at once.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "highlighter/TktRPLsyn.h"
#include "lsp/DocumentText.h"
#include "structure/StructureCheck.h"

namespace orbelin {

struct TCheckRequest {
    std::string Uri;
    std::int64_t Version = 0;
    std::shared_ptr<const TDocumentText> Text;
};

class TDiagnosticsChecker {
public:
    // Called with each finished check (on the checker's thread): the request
    // and the problem found, if any.
    using TPublish = std::function<void(const TCheckRequest&, const std::optional<TStructureProblem>&)>;

    // keywords: the lists the checks scan with (copied).
    TDiagnosticsChecker(const TktRPLsyn& keywords, TPublish publish, bool ownThread);
    ~TDiagnosticsChecker();
    TDiagnosticsChecker(const TDiagnosticsChecker&) = delete;
    TDiagnosticsChecker& operator=(const TDiagnosticsChecker&) = delete;

    // Checks request's text soon; replaces a request for the same document
    // that has not been published yet. Never waits for a check.
    void Request(TCheckRequest request);
    // Once this returns, nothing more is published for uri until the next
    // Request for it (waits only for a publication under way).
    void Forget(const std::string& uri);

    // The structure check of a text, over the given highlighter; none when
    // stop was set meanwhile.
    static std::optional<TStructureReport> Check(const TDocumentText& text, TktRPLsyn& highlighter,
                                                 const std::atomic<bool>* stop);

private:
    void Run();

    TktRPLsyn syn_;
    TPublish publish_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, TCheckRequest> pending_;
    std::string current_;     // the document being checked
    std::string publishing_;  // the document whose problem is being sent
    std::atomic<bool> stop_{false};
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace orbelin
