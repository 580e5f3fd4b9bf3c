/*
 * Sets SIGXFSZ to be ignored, with an empty mask and no flags, discarding the previous
 * disposition.
 */
#include "common/ProgramSignals.h"

#include <signal.h>

namespace orbelin {

void SetProgramSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace orbelin
