#pragma once
// The keys of a curve or gradient as its references: key i is reference i
// (0 <= i < count), and the controller, when there is one, is the reference
// just past the last key, so it moves with the count. The table works on the
// owner's own fields (slots, count, selection, controller), which clients
// read by their names; it only writes them through the owner's reference
// operations, so the host sees every key come and go.
//
// Key is AFCKnot or GradKey (each caches its position in `x`); Controller is
// AFCControl. Indexes are the callers' to check unless said otherwise.
#include <vector>
#include "host/Reference.h"
#include "host/Types.h"

template <class Key, class Controller> class KeyTable {
public:
    struct Fields {
        int& count;
        Key** slots;
        BitArray& selection;
        int& hasController;
        Controller*& controller;
    };
    KeyTable(ReferenceMaker& owner, Fields fields) : owner_(owner), f_(fields) {}
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;

    // --- References ---------------------------------------------------------
    int NumRefs() const { return f_.count + (f_.hasController ? 1 : 0); }
    RefTargetHandle Get(int i) const {
        if (i >= 0 && i < f_.count) return f_.slots[i];
        if (i == f_.count && f_.hasController) return f_.controller;
        return nullptr;
    }
    enum class Slot { KeySlot, ControllerSlot, NoSlot };
    // Stores `target` in the slot `i` addresses. A slot takes only what
    // belongs there; anything else (a damaged scene) leaves it empty.
    Slot Set(int i, RefTargetHandle target) {
        if (i >= 0 && i < f_.count) {
            f_.slots[i] = dynamic_cast<Key*>(target);
            return Slot::KeySlot;
        }
        if (i == f_.count && f_.hasController) {
            f_.controller = dynamic_cast<Controller*>(target);
            return Slot::ControllerSlot;
        }
        return Slot::NoSlot;
    }

    // --- Positions ----------------------------------------------------------
    // How many keys from key 1 on, in table order, lie below x (or at x too,
    // with `orAt`), counting up to the first that does not: a new key goes
    // after key 0 and after those.
    int CountLeading(float x, bool orAt) const {
        int n = 0;
        for (int i = 1; i < f_.count; ++i) {
            const Key* k = f_.slots[i];
            if (!k || !(k->x < x || (orAt && k->x == x))) break;
            ++n;
        }
        return n;
    }

    // --- Changes ------------------------------------------------------------
    // Opens slot `at` (0 < at <= count) for `key`; the selection is resized
    // and cleared.
    void Insert(int at, Key* key) {
        for (int j = f_.count; j > at; --j) f_.slots[j] = f_.slots[j - 1];
        f_.slots[at] = nullptr;
        ++f_.count;
        f_.selection.SetSize(f_.count, 1);
        f_.selection.ClearAll();
        owner_.MakeRefByID(FOREVER, at, key);
    }
    // Drops key i; the keys and selection bits after it move down one.
    void Remove(int i) {
        if (f_.slots[i]) owner_.DeleteReference(i);
        for (int j = i; j < f_.count - 1; ++j) f_.slots[j] = f_.slots[j + 1];
        f_.slots[f_.count - 1] = nullptr;
        f_.selection.Shift(LEFT_BITSHIFT, 1, i + 1);
        --f_.count;
        f_.selection.SetSize(f_.count, 1);
    }
    // Drops every selected key but the two end keys; the others keep their
    // order and their selection bits. Answers how many went.
    int RemoveSelectedInterior() {
        int removed = 0;
        for (int i = f_.count - 2; i >= 1; --i) {
            if (!f_.selection[i]) continue;
            Remove(i);
            ++removed;
        }
        return removed;
    }
    // Drops every key but the two end keys.
    void RemoveInterior() {
        for (int i = f_.count - 2; i >= 1; --i) Remove(i);
    }
    // Drops every key; the count becomes 0 (the controller, if any, is then
    // reference 0 until keys come back).
    void Clear() {
        for (int i = f_.count - 1; i >= 0; --i) {
            if (f_.slots[i]) owner_.DeleteReference(i);
            f_.slots[i] = nullptr;
        }
        f_.count = 0;
    }
    // Replaces every key by `fresh`, in order; the selection is resized and
    // cleared.
    void Assign(const std::vector<Key*>& fresh) {
        Clear();
        f_.count = int(fresh.size());
        for (int i = 0; i < f_.count; ++i) owner_.MakeRefByID(FOREVER, i, fresh[size_t(i)]);
        f_.selection.SetSize(f_.count);
    }
    // An empty table of `n` slots that the host fills while loading a scene.
    void MakeEmpty(int n) {
        Clear();
        f_.count = n;
        f_.selection.SetSize(n);
    }

    // --- Controller ---------------------------------------------------------
    // Makes `c` the controller (reference count).
    void AttachController(Controller* c) {
        f_.hasController = 1;
        f_.controller = nullptr;
        owner_.MakeRefByID(FOREVER, f_.count, c);
        if (!f_.controller) f_.hasController = 0;
    }
    // Drops the controller reference.
    void DetachController() {
        if (f_.hasController && f_.controller) owner_.DeleteReference(f_.count);
        f_.controller = nullptr;
        f_.hasController = 0;
    }

private:
    ReferenceMaker& owner_;
    Fields f_;
};
