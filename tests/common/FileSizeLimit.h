#pragma once
// A file-size limit for one test: every write in this process beyond the limit
// fails with EFBIG for as long as the object lives, as a full disk or an
// exhausted quota would. Works for root too, unlike a read-only folder.
// The signal the limit raises is left as the program sets it
// (SetProgramSignals): the test sees what a user of the program would.
// Header-only, Qt-free.

#include <sys/resource.h>

#include "common/ProgramSignals.h"

namespace orbelin {

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        SetProgramSignals();
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

}  // namespace orbelin
