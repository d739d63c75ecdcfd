#include "wad/file_mapping.h"

#ifndef _WIN32
#include <atomic>
#include <csignal>
#include <cstdint>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zov {

#ifdef _WIN32

FileMapping::~FileMapping() = default;
bool FileMapping::map(int, std::int64_t, std::int64_t) {
    return false;
}
void FileMapping::unmap() {}
bool FileMapping::lost_bytes() const {
    return false;
}

#else

namespace {

// The mapped windows that a SIGBUS may come from. The handler reads the table, so its
// fields are lock-free atomics; only one thread maps files.
struct GuardedWindow {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> lost{false};
    bool claimed = false;
};
constexpr int window_slots = 8;
GuardedWindow guarded[window_slots];
struct sigaction previous_action;
std::uintptr_t page_bytes = 0;

// When at lies in a guarded window, replaces the pages from its page to the end of the
// window by zero pages and marks the window: its file no longer holds them.
bool zero_lost_pages(std::uintptr_t at) {
    for (GuardedWindow& window : guarded) {
        const std::uintptr_t begin = window.begin.load(std::memory_order_relaxed);
        const std::uintptr_t end = window.end.load(std::memory_order_relaxed);
        if (at < begin || at >= end)
            continue;
        const std::uintptr_t page = at - at % page_bytes;
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED)
            return false;
        window.lost.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

// A read of a page past the end of its file: the page and the rest of its window read
// as zeros, and the read is made again. A SIGBUS from anywhere else is none of ours: it
// is raised again for the action before ours.
void on_bus_error(int, siginfo_t* info, void*) {
    // A signal sent with kill() or raise() is no fault, and has no fault address.
    if (info->si_code > 0 && zero_lost_pages(reinterpret_cast<std::uintptr_t>(info->si_addr)))
        return;
    ::sigaction(SIGBUS, &previous_action, nullptr);
    ::raise(SIGBUS);
}

// Puts the handler in place the first time a window is mapped.
bool install_guard() {
    static const bool installed = [] {
        page_bytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        if (page_bytes == 0 || page_bytes > (1u << 30))
            return false;
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previous_action) == 0;
    }();
    return installed;
}

int claim_slot() {
    for (int slot = 0; slot < window_slots; ++slot) {
        if (!guarded[slot].claimed) {
            guarded[slot].claimed = true;
            guarded[slot].lost.store(false, std::memory_order_relaxed);
            return slot;
        }
    }
    return -1;
}

void release_slot(int slot) {
    guarded[slot].begin.store(0, std::memory_order_relaxed);
    guarded[slot].end.store(0, std::memory_order_relaxed);
    guarded[slot].claimed = false;
}

} // namespace

FileMapping::~FileMapping() {
    unmap();
}

bool FileMapping::map(int fd, std::int64_t off, std::int64_t n) {
    unmap();
    if (off < 0 || n <= 0 || !install_guard())
        return false;
    const auto page = static_cast<std::int64_t>(page_bytes);
    const std::int64_t start = off - off % page;
    if (n > std::numeric_limits<std::int64_t>::max() - 2 * page)
        return false;
    const std::int64_t span = off - start + n;
    const std::int64_t rounded = (span + page - 1) / page * page;
    if (static_cast<std::uint64_t>(rounded) > std::numeric_limits<std::size_t>::max())
        return false;
    const int slot = claim_slot();
    if (slot < 0)
        return false;
    void* base = ::mmap(nullptr, static_cast<std::size_t>(span), PROT_READ, MAP_PRIVATE, fd,
                        static_cast<off_t>(start));
    if (base == MAP_FAILED) {
        release_slot(slot);
        return false;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(base);
    guarded[slot].begin.store(begin, std::memory_order_relaxed);
    guarded[slot].end.store(begin + static_cast<std::uintptr_t>(rounded),
                            std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    base_ = base;
    length_ = static_cast<std::size_t>(span);
    data_ = static_cast<const std::uint8_t*>(base) + (off - start);
    slot_ = slot;
    return true;
}

void FileMapping::unmap() {
    if (base_ == nullptr)
        return;
    lost_ = lost_bytes();
    release_slot(slot_);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ::munmap(base_, length_);
    base_ = nullptr;
    data_ = nullptr;
    length_ = 0;
    slot_ = -1;
}

bool FileMapping::lost_bytes() const {
    return lost_ || (slot_ >= 0 && guarded[slot_].lost.load(std::memory_order_relaxed));
}

#endif

} // namespace zov
