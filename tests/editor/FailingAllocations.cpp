/*
 * Global operator new and new[] draw on one shared count set by a TFailingAllocations; at zero a
 * request throws std::bad_alloc, and in Once mode the count returns to unlimited after that one
 * refusal.
 */
#include "FailingAllocations.h"

#include <cstdlib>
#include <new>

namespace {

long allowed = -1;  // allocations still allowed; -1: any number
bool once = false;
bool refused = false;

void* Allocate(std::size_t size) {
    if (allowed == 0) {
        refused = true;
        if (once) allowed = -1;
        throw std::bad_alloc();
    }
    if (allowed > 0) --allowed;
    // malloc may return null for size 0, so a zero-size request asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace orbelin::test {

TFailingAllocations::TFailingAllocations(long n, TFailing failing) {
    allowed = n;
    once = failing == TFailing::Once;
    refused = false;
}

// Any number of allocations is allowed again.
TFailingAllocations::~TFailingAllocations() { allowed = -1; }

bool TFailingAllocations::Refused() const { return refused; }

}  // namespace orbelin::test
