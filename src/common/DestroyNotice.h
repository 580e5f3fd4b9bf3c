#pragma once
// How an object without Qt tells whoever keeps a pointer to it that it goes,
// as QObject::destroyed does for Qt's objects (which holders follow with a
// QPointer or a connection).
//
// The object holds a TDestroyNotice and calls Announce() at the start of its
// destructor. A holder adds a handler that lets go of its pointer; it removes
// the handler when it lets go first (another object, or its own end). A
// handler runs once, from inside the destructor: it may only forget the
// object, never call it, and it may remove handlers (its own included).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace orbelin {

class TDestroyNotice {
public:
    using TId = std::uint64_t;

    TDestroyNotice() = default;
    TDestroyNotice(const TDestroyNotice&) = delete;
    TDestroyNotice& operator=(const TDestroyNotice&) = delete;
    ~TDestroyNotice() { Announce(); }

    // Returns an id for Remove; never 0, so 0 can mean "none".
    TId Add(std::function<void()> handler) {
        handlers_.emplace_back(nextId_, std::move(handler));
        return nextId_++;
    }
    void Remove(TId id) {
        std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
    }
    // Runs every handler once and forgets them all.
    void Announce() {
        const auto handlers = std::exchange(handlers_, {});
        for (const auto& entry : handlers)
            if (entry.second) entry.second();
    }

private:
    std::vector<std::pair<TId, std::function<void()>>> handlers_;
    TId nextId_ = 1;
};

}  // namespace orbelin
