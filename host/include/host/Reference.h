#pragma once
// The host's reference system. A maker holds references to targets in slots
// that the maker itself stores (NumRefs / GetReference / SetReference); the
// host keeps, for every target, the list of makers that refer to it (its
// dependents) and delivers change notices along those lists.
//
// Ownership: a target is deleted (DeleteThis) when its last reference is
// dropped through DeleteReference, ReplaceReference or DeleteAllRefsFromMe.
// A target that was never referenced belongs to whoever created it.
#include "host/PointerList.h"
#include "host/Types.h"

class Animatable;
class ReferenceMaker;
class ReferenceTarget;
class IParamBlock2;
class ISave;
class ILoad;
enum IOResult : int;
using RefTargetHandle = ReferenceTarget*;
using RefMakerHandle = ReferenceMaker*;
using BlockID = short;

using RefResult = int;
constexpr RefResult REF_FAIL = 0;
constexpr RefResult REF_SUCCEED = 1;
constexpr RefResult REF_DONTCARE = 2;
constexpr RefResult REF_STOP = 3;
constexpr RefResult REF_INVALID = 4;

// Notice codes.
using RefMessage = unsigned int;
constexpr RefMessage REFMSG_TARGET_DELETED = 0x20;
constexpr RefMessage REFMSG_CHANGE = 0x50;
constexpr RefMessage REFMSG_NODE_NAMECHANGE = 0xF7;
constexpr RefMessage REFMSG_GET_PARAM_NAME = 251;
constexpr RefMessage REFMSG_SUBANIM_STRUCTURE_CHANGED = 0x102;
constexpr RefMessage REFMSG_CONTROLLER_ADDED = 0x104;
// Codes from here up are free for plug-in families.
constexpr RefMessage REFMSG_USER = 0x10000;

// Which part of a target changed. Pointer-sized: the parameter-name request
// (REFMSG_GET_PARAM_NAME) passes a GetParamName* in it.
using PartID = ULONG_PTR;
constexpr PartID PART_ALL = 0x800037FF;
// Deliver a notice to dependents of every super class.
constexpr SClass_ID NOTIFY_ALL = 0xFFFFFFF0;

// The record behind the PartID of REFMSG_GET_PARAM_NAME: a dependent that
// knows a name for parameter `index` writes it into `name`.
class GetParamName {
public:
    CStr& name;
    int index;
    GetParamName(CStr& n, int i) : name(n), index(i) {}
};

// Something the host can animate, list in its track view and save.
class Animatable {
public:
    Animatable() = default;
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;
    virtual ~Animatable();

    virtual void GetClassName(CStr& s) { s = ""; }
    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual SClass_ID SuperClassID() { return 0; }
    // Frees the object; the host calls it when the last reference goes.
    virtual void DeleteThis() { delete this; }
    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int) { return nullptr; }
    virtual CStr SubAnimName(int) { return CStr(); }
    virtual int NumParamBlocks() { return 0; }
    virtual IParamBlock2* GetParamBlock(int) { return nullptr; }
    virtual IParamBlock2* GetParamBlockByID(BlockID) { return nullptr; }
    // Render-time notices; the answer is ignored by the host.
    virtual int RenderBegin(TimeValue, ULONG = 0) { return 0; }
    virtual int RenderEnd(TimeValue) { return 0; }
    virtual BOOL IsRefMaker() { return FALSE; }
    virtual BOOL IsRefTarget() { return FALSE; }

    // Track view: paints this animatable's own track into `hdc`. rcTrack is
    // the track's row, rcPaint the part of it to paint now (client
    // coordinates of the track view); pixel column x shows time
    // (x + scroll) / zoom ticks, zoom in pixels per tick. flags: 0 (none yet).
    // Answers TRACK_DONE when it painted the track, TRACK_DORESTOFTRACK to
    // leave the track to the track view's own painting.
    virtual int PaintTrack(HDC hdc, const RECT& rcTrack, const RECT& rcPaint, float zoom, int scroll,
                           DWORD flags);
};

constexpr int TRACK_DORESTOFTRACK = 0;
constexpr int TRACK_DONE = 1;

class ReferenceMaker : public Animatable {
public:
    ReferenceMaker() = default;
    // Drops whatever the host still records as held (targets left without
    // dependents are deleted); derived classes should DeleteAllRefsFromMe.
    ~ReferenceMaker() override;

    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    BOOL IsRefMaker() override { return TRUE; }

    virtual int NumRefs() { return 0; }
    virtual RefTargetHandle GetReference(int) { return nullptr; }
    // Stores a target in slot i; only the reference system calls this.
    virtual void SetReference(int, RefTargetHandle) {}
    virtual RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID& partID,
                                       RefMessage message) = 0;
    virtual IOResult Save(ISave* isave);
    virtual IOResult Load(ILoad* iload);

    // Makes `htarget` reference `which` without releasing what the slot held.
    // REF_FAIL when the reference would close a loop.
    RefResult MakeRefByID(Interval refInterval, int which, RefTargetHandle htarget);
    // Puts `newtarg` into slot `which` and releases the old target (deleted
    // when it has no dependents left and delOld is set).
    RefResult ReplaceReference(int which, RefTargetHandle newtarg, BOOL delOld = TRUE);
    RefResult DeleteReference(int which);
    RefResult DeleteAllRefsFromMe();

    // Targets this maker holds, as the host records them (one entry per reference).
    const PointerList<ReferenceTarget*>& HeldTargets() const { return held_; }

private:
    friend class ReferenceTarget;
    friend struct ReferenceSystem;
    PointerList<ReferenceTarget*> held_;
};

class RemapDir;

class ReferenceTarget : public ReferenceMaker {
public:
    ReferenceTarget() = default;
    // Clears every slot that still points here, so no dependent dangles.
    ~ReferenceTarget() override;

    BOOL IsRefTarget() override { return TRUE; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

    // Sends a notice to every dependent of class `sclass` (NOTIFY_ALL: all).
    // With propagate set, a dependent that is itself a target passes the notice
    // on to its own dependents unless it answered REF_STOP.
    RefResult NotifyDependents(Interval changeInt, PartID partID, RefMessage message,
                               SClass_ID sclass = NOTIFY_ALL, BOOL propagate = TRUE,
                               RefTargetHandle hTarg = nullptr);
    // Copy of the target; the default makes none.
    virtual RefTargetHandle Clone(RemapDir& remap);
    // Tells dependents the target goes (REFMSG_TARGET_DELETED), clears their
    // slots and deletes the target.
    void DeleteMe();

    int NumDependents() const { return int(dependents_.size()); }
    ReferenceMaker* GetDependent(int i) const { return dependents_[size_t(i)]; }

private:
    friend class ReferenceMaker;
    friend struct ReferenceSystem;
    PointerList<ReferenceMaker*> dependents_;
    bool deleting_ = false;
};

// Maps originals to their copies during a clone; the stand-in clones each
// target once per call of CloneRef.
class RemapDir {
public:
    virtual ~RemapDir() = default;
    virtual RefTargetHandle CloneRef(RefTargetHandle oldTarg) {
        return oldTarg ? oldTarg->Clone(*this) : nullptr;
    }
};
RemapDir& NoRemap();
