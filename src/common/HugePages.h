#pragma once
// A large buffer about to be written from start to end (a file read into
// memory, the references of its lines) asks the system for huge pages, where
// the system gives them on request: one page fault per 2 MB instead of one per
// 4 KB. Only a hint; nothing changes when it is refused.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace orbelin {

inline void AdviseHugePages(const void* data, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (size < 4 * kHuge) return;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace orbelin
