#pragma once
// A list of pointers in one word, which holds a single entry in place: the
// reference lists of every host object, where one entry is the common case
// (a knot's block, the curve that holds the knot), so most objects allocate
// nothing for them. Order is kept; erasing shifts what follows.
//
// The word is 0 for an empty list, the entry itself for one entry (objects
// are aligned, so bit 0 is clear), or the address of a block (a count, a
// capacity, the entries) with bit 0 set.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

template <class T> class PointerList {
    static_assert(sizeof(T) == sizeof(std::uintptr_t), "a list of pointers");

public:
    PointerList() = default;
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;
    ~PointerList() { clear(); }

    bool empty() const { return size() == 0; }
    std::size_t size() const { return Spilled() ? Header()->size : (bits_ != 0 ? 1 : 0); }
    T* begin() { return Spilled() ? Items() : &one_; }
    T* end() { return begin() + size(); }
    const T* begin() const { return Spilled() ? Items() : &one_; }
    const T* end() const { return begin() + size(); }
    T operator[](std::size_t i) const { return begin()[i]; }

    void push_back(T item) {
        if (bits_ == 0 && item && (std::uintptr_t(item) & 1) == 0) {
            one_ = item;
            return;
        }
        if (!Spilled() || Header()->size == Header()->capacity) Grow();
        Items()[Header()->size++] = item;
    }
    // Removes the entry at `at` (an iterator of this list).
    void erase(T* at) {
        if (!Spilled()) {
            bits_ = 0;
            return;
        }
        std::memmove(static_cast<void*>(at), at + 1, std::size_t(end() - at - 1) * sizeof(T));
        --Header()->size;
    }
    // Removes every entry equal to `item`.
    void erase_all(T item) {
        if (!Spilled()) {
            if (bits_ != 0 && one_ == item) bits_ = 0;
            return;
        }
        T* to = begin();
        for (T* from = begin(); from != end(); ++from)
            if (*from != item) *to++ = *from;
        Header()->size = std::uint32_t(to - begin());
    }
    // Empties the list and gives back what it allocated.
    void clear() {
        if (Spilled()) std::free(Header());
        bits_ = 0;
    }

private:
    struct Block {
        std::uint32_t size, capacity;
    };
    static_assert(sizeof(Block) == sizeof(T));
    bool Spilled() const { return (bits_ & 1) != 0; }
    Block* Header() const { return reinterpret_cast<Block*>(bits_ & ~std::uintptr_t(1)); }
    T* Items() const { return reinterpret_cast<T*>(Header() + 1); }
    void Grow() {
        const std::uint32_t size = std::uint32_t(this->size());
        const std::uint32_t capacity = size < 2 ? 4 : 2 * size;
        auto* grown = static_cast<Block*>(std::malloc(sizeof(Block) + capacity * sizeof(T)));
        if (!grown) throw std::bad_alloc();
        grown->size = size;
        grown->capacity = capacity;
        std::memcpy(static_cast<void*>(grown + 1), begin(), size * sizeof(T));
        clear();
        bits_ = std::uintptr_t(grown) | 1;
    }

    union {
        T one_;
        std::uintptr_t bits_ = 0;
    };
};
