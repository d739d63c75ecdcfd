// An array of zero-filled trivial values from calloc, for large tables that start empty.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace zov {

// Memory fresh from the system is zero already, and calloc does not clear it again
// where std::vector::assign writes every byte (a lump index of 40,000 names: 0.5 MB of
// slots).
template <typename T> class ZeroedArray {
    static_assert(std::is_trivial_v<T>);

  public:
    ZeroedArray() = default;

    // size values, each zero. Throws std::bad_alloc when the memory can't be had.
    explicit ZeroedArray(std::size_t size)
        : data_(static_cast<T*>(std::calloc(size, sizeof(T)))), size_(size) {
        if (data_ == nullptr && size != 0)
            throw std::bad_alloc();
    }

    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_.get()[i]; }
    const T& operator[](std::size_t i) const { return data_.get()[i]; }

  private:
    struct Free {
        void operator()(T* values) const { std::free(values); }
    };
    std::unique_ptr<T, Free> data_;
    std::size_t size_ = 0;
};

} // namespace zov
