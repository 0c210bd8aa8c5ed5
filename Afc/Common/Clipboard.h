#pragma once
// A process-wide clipboard that owns one copy of a host object (a curve, a
// gradient or a controller). Copy replaces the copy it holds, deleting the
// previous one; the module's start-up object empties every clipboard when the
// module unloads (ClearClipboards in Library.cpp).
//
// The slot has a constant initialiser and no destructor of its own, so it is
// ready before any static constructor runs and nothing depends on the order
// in which static destructors run: only the explicit Clear at unload frees
// what it holds. Used from the user-interface thread only, like the editors.
template <class T> class Clipboard {
public:
    constexpr Clipboard() = default;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Null while empty.
    T* Get() const { return held_; }
    // Takes `copy` and deletes what was held before (after taking it, so a
    // copy made from the held object stays valid).
    void Replace(T* copy) {
        T* old = held_;
        held_ = copy;
        if (old && old != copy) old->DeleteThis();
    }
    void Clear() { Replace(nullptr); }
    // The held object is being deleted by someone else: forget it.
    void Forget(const T* dying) {
        if (held_ == dying) held_ = nullptr;
    }

private:
    T* held_ = nullptr;
};
