#pragma once
// How a widget (search, completion) runs a handler that may fail. The program
// passes its own Guarded(), which hands the error to the standard error box and
// goes on; tests record the error instead. Without a guard, the handler runs
// plainly and its error travels on to the caller.

#include <functional>

namespace orbelin {

using TGuard = std::function<void(const std::function<void()>&)>;

inline void RunGuarded(const TGuard& guard, const std::function<void()>& handler) {
    if (guard) {
        guard(handler);
    } else {
        handler();
    }
}

}  // namespace orbelin
