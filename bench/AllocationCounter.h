// AllocationCounter: counts calls to the global operator new in a benchmark program, so it can
// show that a steady state never reaches the heap. The program links AllocationCounter.cpp,
// which replaces every form of the global operator new and delete for the whole program.
#pragma once

#include <cstdint>

namespace gym::bench {

// Calls to any global operator new since the program started.
uint64_t AllocationCount();

// While on, every allocation writes its call stack to standard error (raw frames, as
// "program(+offset)", for addr2line -fCi -e program offset): the way to find who allocates.
void TraceAllocations(bool on);

} // namespace gym::bench
