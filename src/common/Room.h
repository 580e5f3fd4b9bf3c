#pragma once
// Making room before a change, so that the change itself cannot fail for want
// of memory.

#include <algorithm>
#include <cstddef>

namespace orbelin {

// Room in a vector for one more element. Grows as push_back would (doubling),
// never one element at a time, so that a long run of calls stays linear.
template <class TVector>
void ReserveOneMore(TVector& v) {
    if (v.size() < v.capacity()) return;
    v.reserve(std::max<std::size_t>(8, v.capacity() * 2));
}

}  // namespace orbelin
