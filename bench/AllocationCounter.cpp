/*
 * Routes the global allocation operators through two helpers that bump one shared counter,
 * optionally write the call stack, and then take memory from the C heap. The throwing forms pass
 * the result through a null check, while the nothrow forms hand a null back to the caller. The
 * delete forms all end in free, so both helpers must keep returning memory that free accepts.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

namespace {

std::atomic<uint64_t> g_allocations{0};
std::atomic<bool>     g_trace{false};
// Per thread, so an allocation made while writing a trace doesn't recurse, yet other threads still
// trace theirs.
thread_local bool     t_inTrace = false;

void Trace() {
    if (!g_trace.load(std::memory_order_relaxed) || t_inTrace) return;
    t_inTrace = true;
    void*                 frames[32];
    const int             n         = backtrace(frames, 32);
    static constexpr char kHeader[] = "allocation:\n";
    (void)!write(STDERR_FILENO, kHeader, sizeof kHeader - 1);
    // Writes straight to the descriptor; backtrace_symbols would malloc its result.
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    t_inTrace = false;
}

void* Allocate(std::size_t size) {
    // Counted before the heap is asked, so a request that fails counts too.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    // malloc(0) may return null, which OrThrow would take for exhaustion.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    // Size 40 at alignment 32 becomes 64; size 0 rounds to 0 and gets one full 32-byte unit.
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

void* OrThrow(void* memory) {
    if (!memory) throw std::bad_alloc();
    return memory;
}

} // namespace

namespace gym::bench {

uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void TraceAllocations(bool on) {
    if (on) {
        void* frame[1];
        backtrace(frame, 1); // the unwinder loads on its first use, which allocates
    }
    // Stored after the warm-up, so switching on from off doesn't trace the unwinder's own loading.
    g_trace.store(on, std::memory_order_relaxed);
}

} // namespace gym::bench

void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
// No OrThrow here: an exception leaving a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return OrThrow(AllocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return OrThrow(AllocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, a);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// Memory from aligned_alloc is released by plain free, so the alignment goes unused.
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
