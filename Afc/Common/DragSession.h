#pragma once
// The copy an editor takes when a drag starts, so that a cancel (the right
// button during the drag) can put the object back as it was.
//
//   Begin(object)   copy the object (a previous copy is dropped)
//   Cancel(object)  restore the object from the copy, drop the copy
//   End()           the drag is kept: drop the copy
//
// T is a host object with a copy constructor from a pointer, RestoreFromSaved
// and DeleteThis (AFCCtl, GradCtl).
template <class T> class DragSession {
public:
    DragSession() = default;
    DragSession(const DragSession&) = delete;
    DragSession& operator=(const DragSession&) = delete;
    ~DragSession() { Drop(); }

    void Begin(T* object) {
        Drop();
        copy_ = new T(object);
    }
    bool Active() const { return copy_ != nullptr; }
    void Cancel(T* object) {
        if (copy_ && object) object->RestoreFromSaved(copy_);
        Drop();
    }
    void End() { Drop(); }

private:
    void Drop() {
        T* copy = copy_;
        copy_ = nullptr;
        if (copy) copy->DeleteThis();
    }
    T* copy_ = nullptr;
};
