// A buffer of plain values that grows without setting them: scratch space that each use
// writes before it reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace zov {

// std::vector::resize sets every new value and copies the old ones along: for a decoder
// that sizes its buffer ahead of each picture, then writes what it reads, both are work
// for nothing. The values of a grown buffer are unset until written.
template <typename T> class ScratchBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    std::size_t size() const { return size_; }
    T* data() { return values_.get(); }
    const T* data() const { return values_.get(); }
    T& operator[](std::size_t i) { return values_.get()[i]; }
    const T& operator[](std::size_t i) const { return values_.get()[i]; }

    // At least size values, none of them kept: for a buffer about to be written anew.
    void make_room(std::size_t size) {
        if (size > size_)
            replace(size, 0);
    }

    // At least size values, the ones before kept.
    void grow_keeping(std::size_t size) {
        if (size > size_)
            replace(size, size_);
    }

  private:
    struct Free {
        void operator()(T* values) const { ::operator delete(values); }
    };
    // A new buffer of size values (twice the size before at least, as a vector grows),
    // the first kept of the old copied. Apart from the callers, which stay small where
    // a decoder sizes its buffers ahead of each picture.
    [[gnu::noinline]] void replace(std::size_t size, std::size_t kept) {
        size = std::max(size, 2 * size_);
        std::unique_ptr<T[], Free> grown(allocate(size));
        if (kept > 0)
            std::memcpy(grown.get(), values_.get(), kept * sizeof(T));
        values_ = std::move(grown);
        size_ = size;
    }
    // Plain values come to life in memory from operator new as it is written.
    static T* allocate(std::size_t size) {
        return static_cast<T*>(::operator new(size * sizeof(T)));
    }
    std::unique_ptr<T[], Free> values_;
    std::size_t size_ = 0;
};

} // namespace zov
