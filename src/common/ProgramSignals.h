#pragma once
// The signal dispositions every program of ours sets first thing in main.
//
// SIGXFSZ is ignored: a write past the file-size limit (ulimit -f) then fails
// with EFBIG and takes the ordinary error path (old bytes kept, the reason
// shown), where the signal's default would kill the program with the user's
// text in it.

namespace orbelin {

void SetProgramSignals();

}  // namespace orbelin
