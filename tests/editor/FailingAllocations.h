#pragma once
// Memory that runs out on demand: while a TFailingAllocations lives, the
// allocation it names (0 is the next one) throws std::bad_alloc, and so does
// every one after it (memory gone for good, as at a process's limit) or none
// (once: a large request refused, smaller ones still served). Every operator
// new of the test program that links FailingAllocations.cpp goes through this.

namespace orbelin::test {

class TFailingAllocations {
public:
    enum class TFailing { FromThenOn, Once };
    TFailingAllocations(long allowed, TFailing failing);
    ~TFailingAllocations();
    TFailingAllocations(const TFailingAllocations&) = delete;
    TFailingAllocations& operator=(const TFailingAllocations&) = delete;

    // Whether an allocation was refused.
    bool Refused() const;
};

}  // namespace orbelin::test
