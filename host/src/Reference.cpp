// The reference system: dependents lists, notices and release on last reference.
#include "host/Reference.h"
#include <algorithm>
#include "host/SceneIO.h"
#include "ReferenceInternal.h"

struct ReferenceSystem {
    template <typename List, typename Item> static void EraseOne(List& list, Item* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it != list.end()) list.erase(it);
    }
    static void Link(ReferenceMaker* m, ReferenceTarget* t) {
        m->held_.push_back(t);
        t->dependents_.push_back(m);
    }
    static void Unlink(ReferenceMaker* m, ReferenceTarget* t) {
        auto it = std::find(m->held_.begin(), m->held_.end(), t);
        if (it == m->held_.end()) return; // the host never linked them
        m->held_.erase(it);
        EraseOne(t->dependents_, m);
    }
    // A target left without dependents goes, unless it is being deleted
    // already. Deleting one target may release the next (a long chain of
    // references): those wait in a list that the outermost release works
    // through, so the depth of a chain never becomes the depth of the stack.
    static void Release(ReferenceTarget* t) {
        if (!t->dependents_.empty() || t->deleting_) return;
        t->deleting_ = true;
        // The list lives on the outermost release's stack; only a plain
        // pointer is thread-local, so releases made while static objects are
        // destroyed at exit never touch a list that is already gone.
        thread_local std::vector<ReferenceTarget*>* active = nullptr;
        if (active) {
            active->push_back(t);
            return;
        }
        std::vector<ReferenceTarget*> pending{t};
        active = &pending;
        while (!pending.empty()) {
            ReferenceTarget* next = pending.back();
            pending.pop_back();
            if (!next->dependents_.empty()) { // referenced again meanwhile
                next->deleting_ = false;
                continue;
            }
            next->DeleteThis();
        }
        active = nullptr;
    }
    // Would m -> t close a loop, i.e. does t (through what it holds) reach m?
    static bool ReachesMaker(ReferenceTarget* t, ReferenceMaker* m) {
        std::vector<ReferenceMaker*> stack{t};
        std::vector<ReferenceMaker*> seen;
        while (!stack.empty()) {
            ReferenceMaker* cur = stack.back();
            stack.pop_back();
            if (cur == m) return true;
            if (std::find(seen.begin(), seen.end(), cur) != seen.end()) continue;
            seen.push_back(cur);
            for (ReferenceTarget* h : cur->held_) stack.push_back(h);
        }
        return false;
    }
};

Animatable::~Animatable() = default;

int Animatable::PaintTrack(HDC, const RECT&, const RECT&, float, int, DWORD) {
    return TRACK_DORESTOFTRACK;
}

IOResult ReferenceMaker::Save(ISave*) {
    return IO_OK;
}
IOResult ReferenceMaker::Load(ILoad*) {
    return IO_OK;
}

ReferenceMaker::~ReferenceMaker() {
    std::vector<ReferenceTarget*> held(held_.begin(), held_.end());
    held_.clear();
    for (ReferenceTarget* t : held) ReferenceSystem::EraseOne(t->dependents_, this);
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    for (ReferenceTarget* t : held) ReferenceSystem::Release(t);
}

RefResult ReferenceMaker::MakeRefByID(Interval, int which, RefTargetHandle htarget) {
    if (!htarget) {
        SetReference(which, nullptr);
        return REF_SUCCEED;
    }
    if (ReferenceSystem::ReachesMaker(htarget, this)) return REF_FAIL;
    ReferenceSystem::Link(this, htarget);
    SetReference(which, htarget);
    return REF_SUCCEED;
}

RefResult ReferenceMaker::ReplaceReference(int which, RefTargetHandle newtarg, BOOL delOld) {
    if (newtarg && ReferenceSystem::ReachesMaker(newtarg, this)) return REF_FAIL;
    ReferenceTarget* old = GetReference(which);
    if (newtarg) ReferenceSystem::Link(this, newtarg);
    SetReference(which, newtarg);
    if (old) {
        ReferenceSystem::Unlink(this, old);
        if (delOld) ReferenceSystem::Release(old);
    }
    return REF_SUCCEED;
}

RefResult ReplaceReferenceTrusted(ReferenceMaker* maker, int which, ReferenceTarget* target) {
    ReferenceTarget* old = maker->GetReference(which);
    if (target) ReferenceSystem::Link(maker, target);
    maker->SetReference(which, target);
    if (old) {
        ReferenceSystem::Unlink(maker, old);
        ReferenceSystem::Release(old);
    }
    return REF_SUCCEED;
}

RefResult ReferenceMaker::DeleteReference(int which) {
    return ReplaceReference(which, nullptr, TRUE);
}

RefResult ReferenceMaker::DeleteAllRefsFromMe() {
    for (int i = 0; i < NumRefs(); ++i)
        if (GetReference(i)) DeleteReference(i);
    return REF_SUCCEED;
}

ReferenceTarget::~ReferenceTarget() {
    std::vector<ReferenceMaker*> deps(dependents_.begin(), dependents_.end());
    dependents_.clear();
    std::sort(deps.begin(), deps.end());
    deps.erase(std::unique(deps.begin(), deps.end()), deps.end());
    for (ReferenceMaker* m : deps) {
        m->held_.erase_all(this);
        for (int i = 0; i < m->NumRefs(); ++i)
            if (m->GetReference(i) == this) m->SetReference(i, nullptr);
    }
}

RefResult ReferenceTarget::NotifyDependents(Interval changeInt, PartID partID, RefMessage message,
                                            SClass_ID sclass, BOOL propagate, RefTargetHandle hTarg) {
    if (!hTarg) hTarg = this;
    // Dependents may come and go while they are told; each is told at most once
    // per call and only while it still depends on us.
    std::vector<ReferenceMaker*> deps(dependents_.begin(), dependents_.end());
    std::vector<ReferenceMaker*> told;
    for (ReferenceMaker* m : deps) {
        if (std::find(dependents_.begin(), dependents_.end(), m) == dependents_.end()) continue;
        if (std::find(told.begin(), told.end(), m) != told.end()) continue;
        told.push_back(m);
        if (sclass != NOTIFY_ALL && m->SuperClassID() != sclass) continue;
        PartID part = partID;
        RefResult r = m->NotifyRefChanged(changeInt, hTarg, part, message);
        if (r == REF_STOP || !propagate || !m->IsRefTarget()) continue;
        static_cast<ReferenceTarget*>(m)->NotifyDependents(changeInt, part, message, sclass, propagate,
                                                           nullptr);
    }
    return REF_SUCCEED;
}

RefTargetHandle ReferenceTarget::Clone(RemapDir&) {
    return nullptr;
}

void ReferenceTarget::DeleteMe() {
    if (deleting_) return;
    deleting_ = true;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_TARGET_DELETED, NOTIFY_ALL, FALSE);
    DeleteThis(); // the destructor clears the slots that still point here
}

RemapDir& NoRemap() {
    static RemapDir remap;
    return remap;
}
