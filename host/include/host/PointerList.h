#pragma once
// A list of pointers in 16 bytes that holds its first pointer in place: the
// reference lists of every host object, where one entry is the common case
// (a knot's block, the curve that holds the knot), so most objects allocate
// nothing for them. Order is kept; erasing shifts what follows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

template <class T> class PointerList {
    static_assert(sizeof(T) == sizeof(void*), "a list of pointers");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    PointerList() = default;
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;
    ~PointerList() { Release(); }

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    T* begin() { return Data(); }
    T* end() { return Data() + size_; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + size_; }
    T operator[](std::size_t i) const { return Data()[i]; }

    void push_back(T item) {
        if (size_ == capacity_) Grow();
        Data()[size_++] = item;
    }
    // Removes the entry at `at` (an iterator of this list).
    void erase(T* at) {
        T* last = end();
        std::memmove(static_cast<void*>(at), at + 1, std::size_t(last - at - 1) * sizeof(T));
        --size_;
    }
    // Removes every entry equal to `item`.
    void erase_all(T item) {
        T* to = begin();
        for (T* from = begin(); from != end(); ++from)
            if (*from != item) *to++ = *from;
        size_ = std::uint32_t(to - begin());
    }
    // Empties the list and gives back what it allocated.
    void clear() {
        Release();
        size_ = 0;
    }

private:
    T* Data() { return capacity_ == 1 ? &one_ : many_; }
    const T* Data() const { return capacity_ == 1 ? &one_ : many_; }
    void Grow() {
        const std::uint32_t capacity = capacity_ * 2;
        T* grown = static_cast<T*>(std::malloc(capacity * sizeof(T)));
        if (!grown) throw std::bad_alloc();
        std::memcpy(static_cast<void*>(grown), Data(), size_ * sizeof(T));
        Release();
        many_ = grown;
        capacity_ = capacity;
    }
    void Release() {
        if (capacity_ > 1) std::free(many_);
        capacity_ = 1;
        one_ = nullptr;
    }

    union {
        T one_ = nullptr;
        T* many_;
    };
    std::uint32_t size_ = 0, capacity_ = 1;
};
